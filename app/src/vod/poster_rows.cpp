/*
 * Serves the poster grid one row at a time. A requested row becomes a range of flat card
 * positions, and each position is either the sponsored card or a title, whose record comes from a
 * page of titles read by id. Pages are read on first use and kept in order of use, so even const
 * reads change that cache and may query the library. Selection and progress are laid over the
 * record when its card is made.
 */
#include "vod/poster_rows.h"

#include <algorithm>

#include "images/logos.h"
#include "playback/status_text.h"
#include "spine/qt_text.h"
#include "vod/vod_texts.h"

namespace kr {

namespace {

std::optional<QImage> cached_poster(ImageCache* posters, const std::optional<std::string>& url) {
  if (!posters || !url || url->empty()) return std::nullopt;
  return posters->get(*url);
}

}  // namespace

PosterCard title_card(const VodTitle& title, ImageCache* posters, float progress, bool selected) {
  PosterCard card;
  card.title = to_qstring(title.name);
  card.meta_line = to_qstring(vod_meta_line(title));
  card.initials = to_qstring(channel_initials(title.name));
  if (auto picture = cached_poster(posters, title.poster)) {
    card.poster_image = *picture;
    card.has_poster = true;
  }
  card.progress = progress;
  card.selected = selected;
  return card;
}

// At least one column is kept, because rowCount and row_of_title divide by it.
PosterRows::PosterRows(PosterRowsSetup setup)
    : db_(std::move(setup.db)),
      series_(setup.series),
      ids_(std::move(setup.ids)),
      sponsored_(std::move(setup.sponsored)),
      progress_(std::move(setup.progress)),
      posters_(std::move(setup.posters)),
      columns_(std::max<uint32_t>(1, setup.columns)),
      selection_(setup.selection) {}

int PosterRows::rowCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  // Rounds up, so a partly filled last row counts: 13 cards in 6 columns give (13 + 5) / 6 = 3
  // rows.
  return static_cast<int>((total_cards() + columns_ - 1) / columns_);
}

QVariant PosterRows::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || role != kRowRole || index.row() < 0) return {};
  return QVariant::fromValue(row(static_cast<size_t>(index.row())));
}

const std::vector<VodTitle>* PosterRows::page(size_t number) const {
  for (auto it = pages_.begin(); it != pages_.end(); ++it) {
    if (it->first != number) continue;
    // splice moves the node without copying its titles. The pointer handed out stays good only
    // until a later call drops that page.
    pages_.splice(pages_.begin(), pages_, it);
    return &pages_.front().second;
  }
  const size_t first = number * kPageSize;
  if (first >= ids_.size() || !db_) return nullptr;
  // The last page may be short: with 150 ids, page 2 starts at 128 and asks for 22.
  const size_t n = std::min(kPageSize, ids_.size() - first);
  auto titles = fetch_vod_titles_by_ids(*db_, series_ ? VodKind::Series : VodKind::Movie,
                                        std::span<const int64_t>(ids_.data() + first, n));
  // A failed read shows empty cards for this page; it is read again next time.
  if (!titles) return nullptr;
  pages_.emplace_front(number, std::move(*titles));
  if (pages_.size() > kPagesKept) pages_.pop_back();
  return &pages_.front().second;
}

std::optional<VodItem> PosterRows::item(size_t index) const {
  if (index >= ids_.size()) return std::nullopt;
  const std::vector<VodTitle>* titles = page(index / kPageSize);
  if (!titles) return std::nullopt;
  // Relies on the fetch answering one record for each id, in the order asked: index 130 is record
  // 2 of page 2.
  const VodTitle& t = (*titles)[index % kPageSize];
  // A record with no playlist and no key stands for a row that has gone. It holds its place so
  // that later titles keep their offsets.
  if (t.playlist_id == 0 && t.source_key.empty()) return std::nullopt;
  return VodItem{t, series_};
}

size_t PosterRows::row_of_title(size_t index) const {
  // With the sponsored card at 4 and 5 columns, title 3 stays in row 0 while title 4 moves to
  // position 5, in row 1.
  const size_t flat = index + (sponsored_ && sponsored_->position <= index ? 1 : 0);
  return flat / columns_;
}

void PosterRows::notify_row(size_t r) {
  if (r >= static_cast<size_t>(rowCount())) return;
  const QModelIndex at = this->index(static_cast<int>(r));
  emit dataChanged(at, at, {kRowRole});
}

std::vector<std::pair<size_t, VodItem>> PosterRows::held_items() const {
  std::vector<std::pair<size_t, VodItem>> out;
  for (const auto& [number, titles] : pages_)
    for (size_t i = 0; i < titles.size(); ++i) out.emplace_back(number * kPageSize + i, VodItem{titles[i], series_});
  // pages_ is in order of use, so the titles are put back in grid order.
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return out;
}

std::vector<PosterCard> PosterRows::cards(size_t first, size_t end, int* sponsored_column) const {
  std::vector<PosterCard> out;
  end = std::min(end, total_cards());
  for (size_t n = first; n < end; ++n) {
    if (sponsored_ && n == sponsored_->position) {
      if (sponsored_column) *sponsored_column = static_cast<int>(n - first);
      ad_hooks().note_sponsored_card_shown();
      PosterCard card;
      card.title = to_qstring(sponsored_->headline);
      card.meta_line = to_qstring(sponsored_->caption);
      card.initials = QStringLiteral("AD");
      if (auto picture = cached_poster(posters_.get(), sponsored_->picture_url)) {
        card.poster_image = *picture;
        card.has_poster = true;
      }
      out.push_back(std::move(card));
      continue;
    }
    // Positions after the sponsored card are one ahead of their title.
    const size_t t = n - (sponsored_ && sponsored_->position < n ? 1 : 0);
    const auto it = item(t);
    if (!it) {
      // An empty card keeps the titles after it in their columns.
      out.emplace_back();
      continue;
    }
    const auto progress = progress_.find(it->reference());
    out.push_back(
        title_card(it->title, posters_.get(), progress == progress_.end() ? 0.0f : progress->second, selection_ == t));
  }
  return out;
}

PosterGridRow PosterRows::row(size_t r) const {
  PosterGridRow out;
  const size_t first = r * columns_;
  for (PosterCard& card : cards(first, first + columns_, &out.sponsored_column))
    out.cards.push_back(QVariant::fromValue(std::move(card)));
  return out;
}

std::vector<PosterCard> build_poster_rows(const std::vector<VodItem>& items, ImageCache* posters) {
  std::vector<PosterCard> out;
  out.reserve(items.size());
  for (const VodItem& it : items) out.push_back(title_card(it.title, posters, 0.0f, false));
  return out;
}

// `chosen` is a position in the list, not a season number: with seasons 1 and 3, a choice of 1
// marks Season 3.
std::vector<ListEntryData> build_season_labels(const std::vector<uint32_t>& seasons, uint32_t chosen) {
  std::vector<ListEntryData> out;
  for (size_t i = 0; i < seasons.size(); ++i)
    out.push_back({QString(), QStringLiteral("Season %1").arg(seasons[i]), i == chosen});
  return out;
}

}  // namespace kr
