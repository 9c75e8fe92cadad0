/*
 * Builds a row record from the shared channel list each time the view asks for one, adding marks,
 * locks, logo and guide details from the sets, cache and database handed over at creation. Two
 * numberings run through the code: positions count channels only, while model rows also count the
 * sponsored card when it is shown. The playing and selected marks are kept as positions, so a read
 * goes through position_of_row and a notice through row_of_position. Changed marks or logos only
 * emit notices, and the view then calls data again for fresh records.
 */
#include "live/channel_model.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "db/guide.h"
#include "guide/programme_times.h"
#include "images/logos.h"
#include "names/names.h"
#include "playback/ad_hooks.h"
#include "playback/status_text.h"
#include "spine/qt_text.h"

namespace kr {

std::shared_ptr<ChannelModel> new_channel_model(SharedChannels channels, std::unordered_set<std::string> favourites,
                                                std::unordered_set<std::string> locked_channels,
                                                std::unordered_set<std::string> locked_groups, bool show_group,
                                                bool tidy_prefixes, bool tidy_suffixes,
                                                std::optional<uint32_t> current_row,
                                                std::shared_ptr<ImageCache> logo_cache, std::shared_ptr<Db> guide_db) {
  // The constructor is private, so std::make_shared could not call it; this function can as a
  // friend.
  std::shared_ptr<ChannelModel> model(new ChannelModel());
  model->current_row_ = current_row;
  model->selected_row_ = current_row;
  // A null list leaves the empty one from the member's initialiser in place: channels_ is
  // dereferenced without a check throughout the class.
  if (channels) model->channels_ = std::move(channels);
  model->logo_cache_ = std::move(logo_cache);
  model->guide_db_ = std::move(guide_db);
  model->favourites_ = std::move(favourites);
  model->locked_channels_ = std::move(locked_channels);
  model->locked_groups_ = std::move(locked_groups);
  model->show_group_ = show_group;
  model->tidy_prefixes_ = tidy_prefixes;
  model->tidy_suffixes_ = tidy_suffixes;
  // One channel with a guide id turns the lookups on; with none, channel_row never asks the
  // database.
  model->has_guide_ = std::any_of(model->channels_->begin(), model->channels_->end(),
                                  [](const Channel& c) { return c.epg_id.has_value(); });
  return model;
}

int ChannelModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  return static_cast<int>(channels_->size() + (card_shown_ ? 1 : 0));
}

QHash<int, QByteArray> ChannelModel::roleNames() const { return {{kRowRole, "row"}}; }

QVariant ChannelModel::data(const QModelIndex& index, int role) const {
  // A negative row is turned away here because the casts below would make it a huge unsigned
  // number.
  if (!index.isValid() || role != kRowRole || index.row() < 0) return {};
  // The list builds the sponsored row: its view is counted once per pick, after this call.
  if (card_shown_ && static_cast<uint32_t>(index.row()) == card_row_) ad_hooks().channel_card_shown();
  auto row = row_at(static_cast<size_t>(index.row()));
  if (!row) return {};
  return QVariant::fromValue(*row);
}

std::optional<size_t> ChannelModel::position_of_row(size_t row) const {
  size_t position = row;
  if (card_shown_) {
    // With the card at row 3, rows 0 to 2 are positions 0 to 2, row 3 has no position, and row 4
    // is position 3.
    if (row == card_row_) return std::nullopt;
    if (row > card_row_) position = row - 1;
  }
  if (position >= channels_->size()) return std::nullopt;
  return position;
}

size_t ChannelModel::row_of_position(size_t position) const {
  // The channel at the card's own index moves down too, hence >=: position 2 stays row 2, position
  // 3 becomes row 4.
  return card_shown_ && position >= card_row_ ? position + 1 : position;
}

std::optional<ChannelRow> ChannelModel::row_at(size_t row) const {
  // The card's row is a blank placeholder: what it shows comes from the ad side.
  if (card_shown_ && row == card_row_) return ChannelRow{};
  auto position = position_of_row(row);
  if (!position) return std::nullopt;
  return channel_row(*position);
}

ChannelRow ChannelModel::channel_row(size_t position) const {
  // The position is not checked here; row_at passes only what position_of_row has found to be
  // inside the list.
  const Channel& c = (*channels_)[position];
  const std::string ref = channel_ref(c);
  const std::string name = tidy_channel_name(c.name, tidy_prefixes_, tidy_suffixes_);
  ChannelRow row;
  // A channel without a number of its own shows its position counted from 1, so the first one
  // shows 1.
  row.number = QString::number(c.number ? static_cast<uint64_t>(*c.number) : static_cast<uint64_t>(position) + 1);
  row.name = to_qstring(name);
  row.initials = to_qstring(channel_initials(name));
  // Taken from the untidied name, so that turning a tidy switch over does not change the channel's
  // colour.
  row.colour = placeholder_colour(c.name);
  if (show_group_ && c.group_name) row.subtitle = to_qstring(*c.group_name);
  row.favourite = favourites_.contains(ref);
  row.playing = current_row_ && *current_row_ == position;
  row.selected = selected_row_ && *selected_row_ == position;
  row.locked = locked_channels_.contains(ref) || (c.group_name && locked_groups_.contains(*c.group_name));
  // A cache miss leaves has_logo unset; once the image is there, refresh_rows_with_logo makes the
  // view ask for the row again.
  if (c.logo && logo_cache_) {
    if (auto image = logo_cache_->get(*c.logo)) {
      row.logo = *image;
      row.has_logo = true;
    }
  }
  if (has_guide_ && guide_db_) {
    // One clock reading serves the lookup, the progress and the time left, so the three agree.
    const int64_t now = now_ms();
    auto programmes = now_next_programmes(*guide_db_, c, now);
    if (programmes && programmes->first) {
      const Programme& on = *programmes->first;
      // Replaces the group name set above: a row with a programme on now shows its title there
      // instead.
      row.subtitle = to_qstring(on.title);
      row.progress = programme_progress(on, now);
      row.time_left = to_qstring(time_left_text(on, now));
      if (const auto& next = programmes->second)
        row.next_text = to_qstring("Next " + format_clock_time(next->start) + " " + next->title);
      row.has_programme = true;
    }
  }
  return row;
}

void ChannelModel::row_changed(size_t row) {
  const QModelIndex at = index(static_cast<int>(row));
  emit dataChanged(at, at, {kRowRole});
}

void ChannelModel::set_card_shown(bool shown) {
  // Inserting at row 3 needs rows 0 to 2 to exist. On a list of two channels a request to show the
  // card therefore counts as hiding it, which also removes a card already there.
  if (shown && channels_->size() < kCardRow) shown = false;
  if (shown == card_shown_) {
    if (shown) row_changed(card_row_);
    return;
  }
  const int row = static_cast<int>(card_row_);
  if (shown) {
    // rowCount follows card_shown_, so the flag has to change between the begin and end calls,
    // where Qt expects the count to change.
    beginInsertRows({}, row, row);
    card_shown_ = true;
    endInsertRows();
  } else {
    beginRemoveRows({}, row, row);
    card_shown_ = false;
    endRemoveRows();
  }
}

bool ChannelModel::take_rows_of(ChannelModel& fresh) {
  if (fresh.card_shown_ != card_shown_ || fresh.card_row_ != card_row_) return false;
  // Both counts are read before take runs, because it swaps the list of each model. The card
  // counts the same in both, so any difference comes from channels alone.
  const int before = rowCount();
  const int after = fresh.rowCount();
  const auto take = [&] {
    // The other model gets an empty list instead of a null pointer, so its own methods still work
    // afterwards.
    channels_ = std::exchange(fresh.channels_, std::make_shared<const ChannelList>());
    current_row_ = fresh.current_row_;
    selected_row_ = fresh.selected_row_;
    logo_cache_ = std::move(fresh.logo_cache_);
    guide_db_ = std::move(fresh.guide_db_);
    favourites_ = std::move(fresh.favourites_);
    locked_channels_ = std::move(fresh.locked_channels_);
    locked_groups_ = std::move(fresh.locked_groups_);
    show_group_ = fresh.show_group_;
    tidy_prefixes_ = fresh.tidy_prefixes_;
    tidy_suffixes_ = fresh.tidy_suffixes_;
    has_guide_ = fresh.has_guide_;
    shows_ = fresh.shows_;
  };
  take_rows_in_place(before, after, take);
  // One notice for the whole range: a view reads again only the rows it shows.
  if (const int kept = std::min(before, after); kept > 0) emit dataChanged(index(0), index(kept - 1), {kRowRole});
  return true;
}

void set_current_rows(ChannelModel& model, std::optional<uint32_t> current, std::optional<uint32_t> selected) {
  // Old and new marks are gathered before the old ones are overwritten. With the card shown, going
  // from 2 and 2 to current 5 and selected 2 gathers rows 2, 2, 6, 2, which sorting and unique
  // reduce to 2 and 6.
  std::vector<size_t> rows;
  for (const auto& p : {model.current_row_, model.selected_row_, current, selected})
    if (p) rows.push_back(model.row_of_position(*p));
  model.current_row_ = current;
  model.selected_row_ = selected;
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  // Marks are stored without a check against the list, so one past the end is kept but gets no
  // notice.
  const size_t count = static_cast<size_t>(model.rowCount());
  for (size_t row : rows)
    if (row < count) model.row_changed(row);
}

void refresh_rows_with_logo(ChannelModel& model, std::string_view url) {
  // The loop does not stop at the first match, since several channels can share one logo.
  const ChannelList& channels = *model.channels_;
  for (size_t p = 0; p < channels.size(); ++p)
    if (channels[p].logo && *channels[p].logo == url) model.row_changed(model.row_of_position(p));
}

void mark_all_rows_changed(ChannelModel& model) {
  const int count = model.rowCount();
  // With no rows the last index would be -1, which is no valid range for a notice.
  if (count == 0) return;
  emit model.dataChanged(model.index(0), model.index(count - 1), {ChannelModel::kRowRole});
}

}  // namespace kr
