#pragma once
// The list model behind the TV guide page: one line per channel of the shown channel list, built when a
// view asks for it, with the programmes of the three-hour window read once per row and window.

#include <QAbstractListModel>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "db/database.h"
#include "db/guide.h"
#include "guide/guide_rows.h"
#include "guide_records.h"
#include "images/logos.h"
#include "spine/channel_views.h"

namespace kr {

class GuideModel : public QAbstractListModel {
  Q_OBJECT

 public:
  static constexpr int kRowRole = Qt::UserRole + 1;

  GuideModel(SharedChannels channels, std::shared_ptr<ImageCache> logos, std::shared_ptr<Db> db, int64_t window_start,
             bool tidy_prefixes, bool tidy_suffixes, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  // Role `row` gives the row's GuideRow. The model is read-only.
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  // None past the last row.
  std::optional<GuideRow> row_data(size_t row) const;
  // The row's programmes in the current window, read from the library once per window.
  std::vector<Programme> programmes_for_row(size_t row) const;

  const SharedChannels& channels() const { return channels_; }
  int64_t window_start() const { return window_start_; }
  const std::optional<GuideSelection>& selected_programme() const { return selected_; }
  // The caller reports the change with mark_all_rows_changed.
  void set_selected_programme(std::optional<GuideSelection> selection) { selected_ = selection; }

 private:
  friend void set_guide_window_start(GuideModel&, int64_t);
  friend void mark_all_rows_changed(GuideModel&);
  friend void refresh_guide_rows_with_logo(GuideModel&, std::string_view);

  SharedChannels channels_;
  std::shared_ptr<ImageCache> logos_;
  std::shared_ptr<Db> db_;
  int64_t window_start_ = 0;
  std::optional<GuideSelection> selected_;
  mutable std::map<size_t, std::vector<Programme>> programme_cache_;
  bool tidy_prefixes_ = false;
  bool tidy_suffixes_ = false;
};

std::shared_ptr<GuideModel> new_guide_model(SharedChannels channels, std::shared_ptr<ImageCache> logos,
                                            std::shared_ptr<Db> db, int64_t window_start, bool tidy_prefixes,
                                            bool tidy_suffixes);

// Moves the window: the programme cache is emptied and every view reads all rows again.
void set_guide_window_start(GuideModel& model, int64_t window_start);
// Every row changed (new time, reminders, selection); the cached programmes are kept.
void mark_all_rows_changed(GuideModel& model);
// The rows of the channels whose logo address is exactly `url` changed.
void refresh_guide_rows_with_logo(GuideModel& model, std::string_view url);

// The programme on air on a channel now, with what follows it.
struct OnNow {
  struct Following {
    std::string start;  // clock text
    std::string title;
    bool operator==(const Following&) const = default;
  };
  std::string title;
  std::string times;  // "HH:MM – HH:MM"
  std::optional<std::string> description;
  std::string time_left;
  std::vector<Following> following;  // at most three
  float progress = 0;
  bool operator==(const OnNow&) const = default;
};

// None without a matched guide id, without a programme on air, or when the read fails.
std::optional<OnNow> programme_on_now(Db& db, const Channel& channel);

}  // namespace kr
