#pragma once
// Row records of the group list, the settings lists and the multiview picker, built from the library's
// records. Builders only read; the output follows the order of the input.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "component_records.h"
#include "db/channels.h"
#include "db/database.h"
#include "db/marks.h"
#include "db/playlists.h"
#include "list_records.h"
#include "record_model.h"

namespace kr {

// One entry of the group list: a view or group name and, except for the history view, its channel count.
struct GroupEntry {
  std::string name;
  std::optional<uint64_t> count;
};
// One entry of a category list, its count already formatted.
struct CategoryEntry {
  std::string label;
  std::string count_text;
};

// Entries are numbered from `first_number` up; the one numbered `current_number` is selected.
std::vector<ListEntryData> build_group_rows(std::span<const GroupEntry> entries, int64_t first_number,
                                            int64_t current_number);
std::vector<ListEntryData> build_choice_rows(std::span<const CategoryEntry> entries, int64_t first_number,
                                             int64_t current_number);
// What a playlist cannot be updated or watched without and this computer does not hold, given the keyring's
// answer `secret`: an account's user name or password, a portal's MAC address, or the link of an M3U
// playlist that a backup holds masked or whose account password is not saved.
bool lacks_secret(const Playlist& playlist, const std::optional<std::string>& secret);
// What a playlist needs typed, and where ("Type the MAC address in Options"): a gap a restore without its
// passphrase left, or a link password the credential store has answered it does not hold (never while it has
// not answered). Nothing when the playlist has all it needs.
std::optional<std::string> secret_to_type_text(const Playlist& playlist);
// The red line of a playlist's row: what is to be typed, the last update's failure, or why the typed guide link
// did not load; empty when all is well.
std::string playlist_row_error_text(const Playlist& playlist);
// Counts that cannot be read count as 0.
std::vector<PlaylistRowData> build_playlist_rows(std::span<const Playlist> playlists, Db& db);
// The end of a playlist row's detail that tells its last update (" · updated 5 min ago"), or nothing.
std::string playlist_updated_text(const Playlist& playlist);
// Writes each row's update age again from the clock, without counting channels again; the rows follow the
// playlists' order. Rows of another number (new ones on their way) are left alone. True when a row changed.
bool age_playlist_rows(RecordListModel<PlaylistRowData>& rows, std::span<const Playlist> playlists);
std::vector<HiddenRowData> build_hidden_item_rows(std::span<const HiddenItem> items);
std::vector<PickerRowData> build_picker_rows(std::span<const Channel> channels, bool tidy_prefixes, bool tidy_suffixes);

// "M3U", "Xtream Codes" or "Stalker portal".
std::string playlist_kind_label(PlaylistKind kind);

}  // namespace kr
