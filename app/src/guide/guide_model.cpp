#include "guide/guide_model.h"

#include "base/clock.h"
#include "guide/programme_times.h"
#include "names/names.h"
#include "playback/status_text.h"

namespace kr {

namespace {

constexpr int64_t kOnNowReachMs = 43'200'000;  // twelve hours
constexpr size_t kMaxFollowing = 3;

}  // namespace

GuideModel::GuideModel(SharedChannels channels, std::shared_ptr<ImageCache> logos, std::shared_ptr<Db> db,
                       int64_t window_start, bool tidy_prefixes, bool tidy_suffixes, QObject* parent)
    : QAbstractListModel(parent),
      channels_(channels ? std::move(channels) : std::make_shared<const ChannelList>()),
      logos_(std::move(logos)),
      db_(std::move(db)),
      window_start_(window_start),
      tidy_prefixes_(tidy_prefixes),
      tidy_suffixes_(tidy_suffixes) {}

int GuideModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(channels_->size());
}

QVariant GuideModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || role != kRowRole || index.row() < 0) return {};
  auto row = row_data(static_cast<size_t>(index.row()));
  if (!row) return {};
  return QVariant::fromValue(*row);
}

QHash<int, QByteArray> GuideModel::roleNames() const { return {{kRowRole, "row"}}; }

std::optional<GuideRow> GuideModel::row_data(size_t i) const {
  if (i >= channels_->size()) return std::nullopt;
  const Channel& channel = (*channels_)[i];
  GuideRow row;
  row.number = QString::number(channel.number ? static_cast<qulonglong>(*channel.number) : qulonglong{i} + 1);
  const std::string name = tidy_channel_name(channel.name, tidy_prefixes_, tidy_suffixes_);
  row.name = QString::fromStdString(name);
  row.initials = QString::fromStdString(channel_initials(name));
  // The stored name, so that the tidy switches change the shown name but not the colour.
  row.colour = placeholder_colour(channel.name);
  if (channel.logo && logos_) {
    if (auto picture = logos_->get(*channel.logo); picture && !picture->isNull()) {
      row.logo = *picture;
      row.has_logo = true;
    }
  }
  const int64_t now = now_ms();
  const std::vector<Programme> programmes = programmes_for_row(i);
  std::vector<GuideProgrammeRow> blocks;
  if (db_) {
    blocks = build_guide_programme_rows(programmes, i, window_start_, now, selected_, *channels_, *db_);
  }
  row.has_programmes = !blocks.empty();
  row.programme_rows = std::make_shared<GuideProgrammeModel>(std::move(blocks));
  return row;
}

std::vector<Programme> GuideModel::programmes_for_row(size_t i) const {
  if (auto cached = programme_cache_.find(i); cached != programme_cache_.end()) return cached->second;
  std::vector<Programme> programmes;
  if (i < channels_->size() && db_) {
    const Channel& channel = (*channels_)[i];
    if (channel.epg_id) {
      // A failed read shows no programmes for the rest of this window.
      auto read = list_programmes_between(*db_, channel.playlist_id, *channel.epg_id, window_start_,
                                          window_start_ + kGuideWindowMs);
      if (read) programmes = std::move(*read);
    }
  }
  programme_cache_[i] = programmes;
  return programmes;
}

std::shared_ptr<GuideModel> new_guide_model(SharedChannels channels, std::shared_ptr<ImageCache> logos,
                                            std::shared_ptr<Db> db, int64_t window_start, bool tidy_prefixes,
                                            bool tidy_suffixes) {
  return std::make_shared<GuideModel>(std::move(channels), std::move(logos), std::move(db), window_start, tidy_prefixes,
                                      tidy_suffixes);
}

void set_guide_window_start(GuideModel& model, int64_t window_start) {
  model.beginResetModel();
  model.window_start_ = window_start;
  model.programme_cache_.clear();
  model.endResetModel();
}

void mark_all_rows_changed(GuideModel& model) {
  // One notice for the whole range: a view handles each notice on its own, and a pick would send thousands.
  const int count = model.rowCount();
  if (count > 0) emit model.dataChanged(model.index(0), model.index(count - 1), {GuideModel::kRowRole});
}

void refresh_guide_rows_with_logo(GuideModel& model, std::string_view url) {
  const ChannelList& channels = *model.channels_;
  for (size_t i = 0; i < channels.size(); ++i) {
    if (!channels[i].logo || *channels[i].logo != url) continue;
    const QModelIndex at = model.index(static_cast<int>(i));
    emit model.dataChanged(at, at, {GuideModel::kRowRole});
  }
}

std::optional<OnNow> programme_on_now(Db& db, const Channel& channel) {
  if (!channel.epg_id) return std::nullopt;
  const int64_t now = now_ms();
  auto read = list_programmes_between(db, channel.playlist_id, *channel.epg_id, now, now + kOnNowReachMs);
  if (!read) return std::nullopt;
  const std::vector<Programme>& programmes = *read;
  const Programme* current = nullptr;
  for (const Programme& p : programmes) {
    if (p.start <= now && now < p.stop) {
      current = &p;
      break;
    }
  }
  if (!current) return std::nullopt;

  OnNow on_now;
  on_now.title = current->title;
  on_now.times = format_clock_time(current->start) + " – " + format_clock_time(current->stop);
  on_now.description = current->description;
  on_now.time_left = time_left_text(*current, now);
  on_now.progress = programme_progress(*current, now);
  for (const Programme& p : programmes) {
    if (on_now.following.size() == kMaxFollowing) break;
    if (p.start >= current->stop) on_now.following.push_back({format_clock_time(p.start), p.title});
  }
  return on_now;
}

}  // namespace kr
