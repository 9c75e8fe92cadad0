#pragma once
// The poster grid's list model. It keeps the grid's titles as ordered row ids and builds a row's cards when
// the view asks for it, from a few pages of title records read by id; a catalogue of 150,000 titles costs
// one id list, not 150,000 records.

#include <QAbstractListModel>
#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "component_records.h"
#include "db/database.h"
#include "playback/ad_hooks.h"
#include "spine/vod_state.h"

namespace kr {

class ImageCache;

struct PosterRowsSetup {
  std::shared_ptr<Db> db;  // the row models' connection (UI thread)
  bool series = false;
  std::vector<int64_t> ids;
  std::optional<SponsoredPoster> sponsored;
  std::unordered_map<std::string, float> progress;  // watched fraction by title reference
  std::shared_ptr<ImageCache> posters;
  uint32_t columns = 1;
  std::optional<size_t> selection;
};

class PosterRows : public QAbstractListModel {
 public:
  static constexpr int kRowRole = Qt::UserRole + 1;
  static constexpr size_t kPageSize = 64;
  static constexpr size_t kPagesKept = 8;

  explicit PosterRows(PosterRowsSetup setup);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override { return {{kRowRole, "row"}}; }

  size_t title_count() const { return ids_.size(); }
  const std::vector<int64_t>& ids() const { return ids_; }
  bool series() const { return series_; }
  uint32_t columns() const { return columns_; }
  const std::optional<SponsoredPoster>& sponsored() const { return sponsored_; }
  std::optional<size_t> selection() const { return selection_; }
  void set_selection(std::optional<size_t> index) { selection_ = index; }

  // The title at a grid index; none past the end or when its row has gone from the library.
  std::optional<VodItem> item(size_t index) const;
  // The grid row that shows title `index`.
  size_t row_of_title(size_t index) const;
  // Tells the views that a row changed; rows past the end are ignored.
  void notify_row(size_t row);
  // The titles whose records are held now (the rows the view has read lately), with their indexes.
  std::vector<std::pair<size_t, VodItem>> held_items() const;

  // The cards of flat positions [first, end); `sponsored_column` gets the card's column from `first`.
  std::vector<PosterCard> cards(size_t first, size_t end, int* sponsored_column) const;
  PosterGridRow row(size_t r) const;

 private:
  size_t total_cards() const { return ids_.size() + (sponsored_ ? 1 : 0); }
  const std::vector<VodTitle>* page(size_t number) const;

  std::shared_ptr<Db> db_;
  bool series_;
  std::vector<int64_t> ids_;
  std::optional<SponsoredPoster> sponsored_;
  std::unordered_map<std::string, float> progress_;
  std::shared_ptr<ImageCache> posters_;
  uint32_t columns_;
  std::optional<size_t> selection_;
  // Most recently used first.
  mutable std::list<std::pair<size_t, std::vector<VodTitle>>> pages_;
};

// "More like this" cards: no progress, never selected.
std::vector<PosterCard> build_poster_rows(const std::vector<VodItem>& items, ImageCache* posters);
// "Season 1", "Season 2" …, the chosen one selected.
std::vector<ListEntryData> build_season_labels(const std::vector<uint32_t>& seasons, uint32_t chosen);
// A title's card (the grid's and the strip's).
PosterCard title_card(const VodTitle& title, ImageCache* posters, float progress, bool selected);

}  // namespace kr
