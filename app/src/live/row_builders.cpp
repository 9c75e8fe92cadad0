/*
 * Turns database records and list entries into the display rows of the group, playlist,
 * hidden-item and channel picker lists. Playlist rows combine channel counts, the age of the last
 * update and one problem text, chosen by urgency. The check for missing secrets feeds that text
 * and can also be asked with a given password. Ages are later refreshed in place by finding and
 * replacing the tail of the detail text, so building and ageing must agree on its wording and on
 * the row order.
 */
#include "live/row_builders.h"

#include "backup/export.h"
#include "base/text.h"
#include "jobs/link_parts.h"
#include "jobs/playlist_job.h"
#include "names/names.h"
#include "playback/status_text.h"
#include "providers/provider.h"
#include "spine/password_store.h"
#include "spine/qt_text.h"

namespace kr {

std::vector<ListEntryData> build_group_rows(std::span<const GroupEntry> entries, int64_t first_number,
                                            int64_t current_number) {
  std::vector<ListEntryData> rows;
  rows.reserve(entries.size());
  int64_t number = first_number;
  for (const GroupEntry& e : entries) {
    // Entries are numbered consecutively from `first_number`: with 10 and three entries, a current
    // number of 11 marks the second row, and one outside 10 to 12 marks none. An unknown count
    // shows as blank, not as zero.
    rows.push_back(
        {e.count ? to_qstring(jobs::format_count(*e.count)) : QString(), to_qstring(e.name), number == current_number});
    ++number;
  }
  return rows;
}

std::vector<ListEntryData> build_choice_rows(std::span<const CategoryEntry> entries, int64_t first_number,
                                             int64_t current_number) {
  std::vector<ListEntryData> rows;
  rows.reserve(entries.size());
  int64_t number = first_number;
  for (const CategoryEntry& e : entries) {
    rows.push_back({to_qstring(e.count_text), to_qstring(e.label), number == current_number});
    ++number;
  }
  return rows;
}

std::string playlist_kind_label(PlaylistKind kind) { return std::string(provider(kind).label); }

std::optional<std::string> secret_to_type_text(const Playlist& playlist) {
  const Provider& kind = provider(playlist.kind);
  // Only link passwords go through lacks_secret; the other kinds are judged here by their username
  // alone. The "-" merely fills the password's place in the link for that test and is not kept.
  if (kind.secret == SecretKind::LinkPassword) {
    // Until the store has answered, the link is taken to have its password: it is asked for only when missing.
    const std::optional<std::string> held =
        playlist_password_known_missing(playlist.id) ? std::nullopt : std::optional<std::string>("-");
    if (lacks_secret(playlist, held)) return std::string(kind.type_in_options);
  } else if (trim(playlist.username.value_or("")).empty()) {
    return std::string(kind.type_in_options);
  }
  return std::nullopt;
}

bool lacks_secret(const Playlist& playlist, const std::optional<std::string>& secret) {
  // An empty stored secret counts the same as none at all.
  const bool no_secret = !secret || secret->empty();
  switch (provider(playlist.kind).secret) {
    case SecretKind::AccountPassword:
      return !playlist.username || playlist.username->empty() || no_secret;
    case SecretKind::DeviceRecord:
      // The device record is optional: the portal may know the box by its MAC address alone.
      return trim(playlist.username.value_or("")).empty();
    case SecretKind::LinkPassword: {
      // The link as it is fetched: a "***" the saved password does not fill is what a backup left out.
      const std::string fetched = no_secret ? playlist.url : jobs::add_link_password(playlist.url, *secret);
      // Two gaps count: a mask still in the address, and an account link from which no password
      // can be read. An ordinary link without a mask lacks nothing, even with no saved password.
      return is_masked_address(fetched) || (jobs::is_account_link(fetched) && !jobs::link_password(fetched));
    }
  }
  return false;
}

std::string playlist_row_error_text(const Playlist& playlist) {
  // The gap comes first: until it is filled every update fails for it.
  if (std::optional<std::string> to_type = secret_to_type_text(playlist)) return *to_type;
  if (playlist.last_error) return "Last update failed: " + *playlist.last_error;
  if (playlist.guide_link_error && !playlist.guide_link_error->empty()) {
    // Read on after the colon; a sentence that starts with a name keeps its capital.
    std::string why = *playlist.guide_link_error;
    // Two capitals in a row are left alone: "No answer" becomes "no answer", while "HTTP 404"
    // stays as it is. The length test guards the look at the second character.
    if (why.size() > 1 && why[0] >= 'A' && why[0] <= 'Z' && !(why[1] >= 'A' && why[1] <= 'Z'))
      why[0] = static_cast<char>(why[0] - 'A' + 'a');
    return "The TV guide link did not load: " + why + ".";
  }
  // An empty text means that the row has no problem to show.
  return {};
}

std::vector<PlaylistRowData> build_playlist_rows(std::span<const Playlist> playlists, Db& db) {
  std::vector<PlaylistRowData> rows;
  rows.reserve(playlists.size());
  for (const Playlist& p : playlists) {
    // A failed count shows as 0 and the row is still built, so row i keeps matching playlist i,
    // which age_playlist_rows relies on.
    const uint32_t channels = count_channels(db, p.id).value_or(0);
    const uint32_t groups = count_channel_groups(db, p.id).value_or(0);
    const std::string detail = jobs::format_channel_group_counts(channels, groups) + playlist_updated_text(p);
    rows.push_back({to_qstring(detail), to_qstring(playlist_row_error_text(p)), to_qstring(playlist_kind_label(p.kind)),
                    to_qstring(p.name)});
  }
  return rows;
}

std::string playlist_updated_text(const Playlist& playlist) {
  // The wording before the time must stay identical to `kUpdated` in age_playlist_rows; otherwise
  // the old age would not be found and a second one would be appended.
  return playlist.last_updated ? " · updated " + format_time_ago(*playlist.last_updated) : std::string();
}

bool age_playlist_rows(RecordListModel<PlaylistRowData>& rows, std::span<const Playlist> playlists) {
  // Rows and playlists are paired by index. A different count is refused, but a different order is
  // not noticed, so the caller must keep the order the rows were built in.
  if (rows.rows().size() != playlists.size()) return false;
  static const QString kUpdated = QStringLiteral(" · updated ");
  bool changed = false;
  for (size_t i = 0; i < playlists.size(); ++i) {
    PlaylistRowData row = rows.rows()[i];
    // Everything from the last marker on is replaced and the counts before it are kept. A row
    // built before the first update has no marker and gets the text appended.
    const qsizetype at = row.detail.lastIndexOf(kUpdated);
    const QString aged = (at < 0 ? row.detail : row.detail.left(at)) + to_qstring(playlist_updated_text(playlists[i]));
    // Rows whose text has not changed are not set again, and the result is true only if at least
    // one was.
    if (aged == row.detail) continue;
    row.detail = aged;
    rows.set_row(i, std::move(row));
    changed = true;
  }
  return changed;
}

std::vector<HiddenRowData> build_hidden_item_rows(std::span<const HiddenItem> items) {
  std::vector<HiddenRowData> rows;
  rows.reserve(items.size());
  for (const HiddenItem& item : items) {
    const bool group = item.kind == kMarkGroup;
    rows.push_back({group ? QStringLiteral("Group") : QStringLiteral("Channel"), to_qstring(item.name),
                    to_qstring(item.ref), group});
  }
  return rows;
}

std::vector<PickerRowData> build_picker_rows(std::span<const Channel> channels, bool tidy_prefixes,
                                             bool tidy_suffixes) {
  std::vector<PickerRowData> rows;
  rows.reserve(channels.size());
  for (size_t p = 0; p < channels.size(); ++p) {
    const Channel& c = channels[p];
    // A channel without a number shows its place counted from 1, so the one at position 4 reads 5.
    // That can coincide with another channel's own number.
    const std::string number = c.number ? std::to_string(*c.number) : std::to_string(p + 1);
    rows.push_back({to_qstring(c.group_name.value_or("")),
                    to_qstring(tidy_channel_name(c.name, tidy_prefixes, tidy_suffixes)), to_qstring(number)});
  }
  return rows;
}

}  // namespace kr
