#pragma once
// How many entries each of a library's lists holds. Every door where entries come in (the window, a restore,
// a sync) keeps within these caps, and a backup lists at most a library's worth, so a library the program
// fills is always one its backup restores.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "db/database.h"

namespace kr {

enum class CappedList { Favourites, History, WatchLater, ChannelFlags, GroupFlags };

struct ListCap {
  std::string_view noun;  // "favourites"
  // The most a profile keeps: far more than a person makes by hand. The favourites, history and watch-later
  // lists travel by sync, which gives no one else a way past it.
  size_t per_profile;
  // The most the library keeps in all profiles together: what a backup lists at most. Every profile at its
  // own cap still fits; a restore may put a backup's whole list in one profile.
  size_t in_library;
  // A sync adds no entry that takes the texts of a profile's list past these bytes, so a device that sends
  // entries of the longest texts the readers allow stops long before the count; a person's list, of short
  // references and titles (a whole history of titles of a kilobyte), reaches the count first.
  size_t sync_bytes_per_profile;
};

inline constexpr ListCap kListCaps[] = {
    {"favourites", 10'000, 100'000, size_t{2} << 20},
    {"history entries", 20'000, 200'000, size_t{24} << 20},
    {"watch-later entries", 5'000, 100'000, size_t{8} << 20},
    {"hidden or locked channels", 30'000, 200'000, 0},
    // A backup names a group flag once for each playlist that has the group.
    {"hidden or locked groups", 1'000, 50'000, 0},
};

constexpr const ListCap& list_cap(CappedList list) { return kListCaps[static_cast<size_t>(list)]; }

// The entries a profile holds and the library holds, of one list.
struct ListCount {
  int64_t in_profile = 0;
  int64_t in_library = 0;
};

Result<ListCount> count_list(Db& db, CappedList list, int64_t profile_id);
// The bytes of the texts a profile's entries of the list hold: references, titles, names and descriptions.
Result<int64_t> count_list_bytes(Db& db, CappedList list, int64_t profile_id);
bool has_room(CappedList list, const ListCount& count);
// Why a list has no room: "this profile already has 10,000 favourites, the most a profile keeps", or the
// library's count in like words. Lower case, for the caller's sentence.
std::string no_room_text(CappedList list, const ListCount& count);
// Refuses with no_room_text, and what to do, when a new entry does not fit.
Status check_room(Db& db, CappedList list, int64_t profile_id);

}  // namespace kr
