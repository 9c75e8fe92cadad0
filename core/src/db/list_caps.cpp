/*
 * Counts what a list holds and decides whether one more entry fits. The CappedList value is the
 * index into both the table descriptions here and the caps in the header, and the room check
 * counts, compares and words the refusal in that order. Table names and conditions are spliced
 * into the SQL from constants, while the profile id is bound. Nothing is reserved, so an answer
 * holds only until the next write to the list.
 */
#include "db/list_caps.h"

#include "base/text.h"
#include "profile/profile.h"

namespace kr {

namespace {

struct ListTable {
  const char* table;
  const char* kind;  // the rows of the list, when the table holds more than one
  // An SQL expression for one row's bytes. The cast to BLOB makes LENGTH count bytes, not
  // characters: "é" counts 2 in UTF-8. Nullable columns need COALESCE, as one NULL would make the
  // row's whole sum NULL and SUM would skip it.
  const char* text_bytes;
};

// The rows stand in the order of CappedList, so a new list needs its row at the same place here
// and in kListCaps.
const ListTable& table_of(CappedList list) {
  static const ListTable kTables[] = {
      {"favorites", nullptr, "LENGTH(CAST(ref AS BLOB))"},
      {"history", nullptr, "LENGTH(CAST(ref AS BLOB)) + LENGTH(CAST(title AS BLOB))"},
      {"watch_later", nullptr,
       "LENGTH(CAST(channel_ref AS BLOB)) + LENGTH(CAST(title AS BLOB)) + LENGTH(CAST(channel_name AS BLOB)) + "
       "COALESCE(LENGTH(CAST(epg_id AS BLOB)), 0) + COALESCE(LENGTH(CAST(description AS BLOB)), 0)"},
      {"flags", "CHANNEL", "LENGTH(CAST(ref AS BLOB))"},
      {"flags", "GROUP", "LENGTH(CAST(ref AS BLOB))"},
  };
  return kTables[static_cast<size_t>(list)];
}

// Begins with AND, so it must follow a condition; the library-wide count has "WHERE 1" for that
// reason.
std::string where_kind(const ListTable& t) { return t.kind ? std::string(" AND kind = '") + t.kind + "'" : ""; }

// Every profile at its own cap fits in the library's.
static_assert([] {
  // Hidden channels are the tightest: 200,000 / 30,000 leaves room for six profiles, and a seventh
  // would stop the build.
  for (const ListCap& c : kListCaps)
    if (c.per_profile * kMaxProfiles > c.in_library) return false;
  return true;
}());

}  // namespace

Result<ListCount> count_list(Db& db, CappedList list, int64_t profile_id) {
  const ListTable& t = table_of(list);
  const std::string kind = where_kind(t);
  // One statement takes both counts, so they describe the same state of the database.
  KR_TRY_ASSIGN(auto st, db.prepare(std::string("SELECT (SELECT COUNT(*) FROM ") + t.table + " WHERE profile_id = ?1" +
                                    kind + "), (SELECT COUNT(*) FROM " + t.table + " WHERE 1" + kind + ")"));
  st.bind(1, profile_id);
  KR_TRY_ASSIGN(const bool row, st.step());
  if (!row) return ListCount{};
  KR_TRY_ASSIGN(const auto counts, (st.columns<int64_t, int64_t>()));
  return ListCount{std::get<0>(counts), std::get<1>(counts)};
}

Result<int64_t> count_list_bytes(Db& db, CappedList list, int64_t profile_id) {
  const ListTable& t = table_of(list);
  KR_TRY_ASSIGN(auto st, db.prepare(std::string("SELECT COALESCE(SUM(") + t.text_bytes + "), 0) FROM " + t.table +
                                    " WHERE profile_id = ?1" + where_kind(t)));
  st.bind(1, profile_id);
  return sql::scalar<int64_t>(st);
}

// The comparison is strict because it asks about one more entry: 9,999 favourites leave room,
// 10,000 do not.
bool has_room(CappedList list, const ListCount& count) {
  const ListCap& cap = list_cap(list);
  return count.in_profile < static_cast<int64_t>(cap.per_profile) &&
         count.in_library < static_cast<int64_t>(cap.in_library);
}

// Call it only when has_room is false: whatever is not the profile's cap is put down to the
// library's.
std::string no_room_text(CappedList list, const ListCount& count) {
  const ListCap& cap = list_cap(list);
  const std::string noun(cap.noun);
  if (count.in_profile >= static_cast<int64_t>(cap.per_profile))
    return "this profile already has " + format_count(cap.per_profile) + " " + noun + ", the most a profile keeps";
  return "the library already holds " + format_count(cap.in_library) + " " + noun +
         ", the most it keeps in all its profiles together";
}

Status check_room(Db& db, CappedList list, int64_t profile_id) {
  KR_TRY_ASSIGN(const ListCount count, count_list(db, list, profile_id));
  if (has_room(list, count)) return {};
  return fail(CoreError::message(no_room_text(list, count) + ". Remove one to make room."));
}

}  // namespace kr
