#pragma once
// The model behind the live channel list: the channels shown become ChannelRow records on demand (role
// `row`), never cached, so every row is as fresh as the last row-changed notice. UI thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "component_records.h"
#include "db/database.h"
#include "rows_in_place_model.h"
#include "spine/channel_views.h"

namespace kr {

class ImageCache;

class ChannelModel : public RowsInPlaceModel {
  Q_OBJECT

 public:
  static constexpr int kRowRole = Qt::UserRole + 1;
  // The sponsored card, when shown, is always the fourth row.
  static constexpr uint32_t kCardRow = 3;

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  // The record of a model row, or none past the end.
  std::optional<ChannelRow> row_at(size_t row) const;
  // The list position a model row shows; none for the card row and past the end.
  std::optional<size_t> position_of_row(size_t row) const;
  // The model row of a list position (one further down from the card row on while the card is shown).
  size_t row_of_position(size_t position) const;

  bool has_guide() const { return has_guide_; }
  bool card_shown() const { return card_shown_; }
  std::optional<uint32_t> current_row() const { return current_row_; }
  std::optional<uint32_t> selected_row() const { return selected_row_; }
  const SharedChannels& channels() const { return channels_; }

  // The ad side's switch for the card row, with the row added, removed or changed notice. The card needs
  // at least three channels, so that its row always exists.
  void set_card_shown(bool shown);

  // The list the model was made for: its view, the finder's text and the sort.
  struct Shows {
    ChannelListView view;
    std::string query;
    uint8_t sort = 0;
    bool operator==(const Shows&) const = default;
  };
  const Shows& shows() const { return shows_; }
  void set_shows(Shows shows) { shows_ = std::move(shows); }
  // Takes the rows and marks of `fresh`, made anew for the same list (a playlist updated, a channel hidden), in
  // place of its own: one notice that every row it kept changed, and the rows the count gained or lost added or
  // removed at the end, so that a view keeps the rows it built and its place instead of building them again.
  // False, with nothing taken, where the sponsored card differs.
  bool take_rows_of(ChannelModel& fresh);

 private:
  friend std::shared_ptr<ChannelModel> new_channel_model(SharedChannels, std::unordered_set<std::string>,
                                                         std::unordered_set<std::string>,
                                                         std::unordered_set<std::string>, bool, bool, bool,
                                                         std::optional<uint32_t>, std::shared_ptr<ImageCache>,
                                                         std::shared_ptr<Db>);
  friend void set_current_rows(ChannelModel&, std::optional<uint32_t>, std::optional<uint32_t>);
  friend void refresh_rows_with_logo(ChannelModel&, std::string_view);
  friend void mark_all_rows_changed(ChannelModel&);

  ChannelModel() = default;
  ChannelRow channel_row(size_t position) const;
  void row_changed(size_t row);

  std::optional<uint32_t> current_row_;
  std::optional<uint32_t> selected_row_;
  bool card_shown_ = false;
  uint32_t card_row_ = kCardRow;
  SharedChannels channels_ = std::make_shared<const ChannelList>();
  std::shared_ptr<ImageCache> logo_cache_;
  std::shared_ptr<Db> guide_db_;
  std::unordered_set<std::string> favourites_;
  std::unordered_set<std::string> locked_channels_;
  std::unordered_set<std::string> locked_groups_;
  bool show_group_ = false;
  bool tidy_prefixes_ = false;
  bool tidy_suffixes_ = false;
  bool has_guide_ = false;
  Shows shows_;
};

// `current_row` is also the selected row. The card starts hidden until the ad side shows it.
std::shared_ptr<ChannelModel> new_channel_model(SharedChannels channels, std::unordered_set<std::string> favourites,
                                                std::unordered_set<std::string> locked_channels,
                                                std::unordered_set<std::string> locked_groups, bool show_group,
                                                bool tidy_prefixes, bool tidy_suffixes,
                                                std::optional<uint32_t> current_row,
                                                std::shared_ptr<ImageCache> logo_cache, std::shared_ptr<Db> guide_db);
// Replaces both marks; every row that showed or now shows one of them gets one notice, in row order.
void set_current_rows(ChannelModel& model, std::optional<uint32_t> current, std::optional<uint32_t> selected);
// A notice for each row whose channel's logo URL is exactly `url`.
void refresh_rows_with_logo(ChannelModel& model, std::string_view url);
void mark_all_rows_changed(ChannelModel& model);

}  // namespace kr
