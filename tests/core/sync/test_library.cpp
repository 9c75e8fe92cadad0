/*
 * Runs the library side of sync against a real test database: local rows go out as portable
 * entries, and a peer's entries come back in as rows. A test seeds the tables with exec, calls
 * export_sync_state or apply_sync_changes with the account maps of the fixture, then checks both
 * the returned counts and the rows left behind. Local references start with a playlist number and
 * portable ones with an account id, so the maps stand between the two in both directions. The
 * small builders fav, hist and later make well-formed entries, which a test then spoils, repeats
 * or sends as they are.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/field_caps.h"
#include "db/list_caps.h"
#include "support/db_fixture.h"
#include "sync/library.h"

namespace kr::sync {
namespace {

const std::string kA(24, 'a');
const std::string kB(24, 'b');

class SyncLibraryTest : public test::DbTest {
 protected:
  // Playlist 12 belongs to account kA and playlist 3 to kB, so the row reference "12:x" is kA +
  // ":x" on the wire. A reference to a playlist outside this table has no portable form.
  AccountMaps maps_ = build_account_maps({{kA, 12, Bytes(32, 1)}, {kB, 3, Bytes(32, 2)}});
};

TEST_F(SyncLibraryTest, ReferencesTranslateBothWays) {
  // Only the text before the first colon is translated; the rest, here "chan:1", keeps its own
  // colon.
  EXPECT_EQ(to_portable_ref(maps_.by_playlist, "12:chan:1"), kA + ":chan:1");
  EXPECT_EQ(to_portable_ref(maps_.by_playlist, "+12:x"), kA + ":x");
  // None of these has a playlist number the maps know: a leading space, no colon, the unknown
  // playlist 99, no digits, a sign alone, and a number of twenty digits that is too large for 64
  // bits.
  for (const char* ref : {" 12:x", "12", "99:x", ":x", "+:x", "99999999999999999999:x"})
    EXPECT_EQ(to_portable_ref(maps_.by_playlist, ref), std::nullopt) << ref;
  // Two playlists of one account must still give a single local number; from 9 and 7 the answer is
  // 7.
  const AccountMaps there = build_account_maps({{kA, 9, {}}, {kA, 7, {}}});
  EXPECT_EQ(to_local_ref(there.by_account, kA + ":chan:1"), "7:chan:1");
  EXPECT_EQ(to_local_ref(there.by_account, kB + ":x"), std::nullopt);
}

TEST_F(SyncLibraryTest, EmptyTablesGiveTheZeroFingerprint) {
  auto f = sync_fingerprint(db_);
  ASSERT_OK(f);
  EXPECT_EQ(*f, "0:0|0:0:0|0:0");
  // The columns are profile, kind, reference, position and time added. The favourites part of the
  // fingerprint then reads 1 row and time 50, while the history part also carries the playback
  // position, 5, after its time of 70.
  exec("INSERT INTO favorites VALUES (1, 'CHANNEL', '12:a', 0, 50)");
  exec("INSERT INTO history VALUES (1, 'MOVIE', '12:m', 'M', 70, 5, 9, 1)");
  EXPECT_EQ(*sync_fingerprint(db_), "1:50|1:70:5|0:0");
}

TEST_F(SyncLibraryTest, ExportsPortableEntriesAndNewerWinsWithinAName) {
  // Names are trimmed and put in lower case before they are compared, so this profile and profile
  // 1 both export as "main" and their entries are merged under that one name.
  exec("INSERT INTO profiles(id, name) VALUES (2, ' MAIN ')");
  exec("INSERT INTO profiles(id, name) VALUES (3, 'Kids')");
  exec("INSERT INTO favorites VALUES (1, 'CHANNEL', '12:a:b', 0, 50)");
  exec("INSERT INTO favorites VALUES (2, 'CHANNEL', '12:a:b', 0, 80)");
  exec("INSERT INTO favorites VALUES (1, 'CHANNEL', '44:x', 1, 50)");  // no shared account
  exec("INSERT INTO history VALUES (1, 'EPISODE', '3:e', 'E', 70, 5, 9, 11)");
  exec("INSERT INTO watch_later VALUES (3, '12:c', -5, 10, 'T', 'C', NULL, 'D', 60)");
  auto state = export_sync_state(db_, maps_);
  ASSERT_OK(state);
  EXPECT_EQ(state->profiles, (std::vector<std::string>{"kids", "main"}));
  // Five rows go in. The two favourites with the same reference become one, the row of playlist 44
  // is dropped for want of an account, and three entries remain.
  ASSERT_EQ(state->entries.size(), 3u);
  const SyncEntry& fav = state->entries.at("f|main|CHANNEL|" + kA + ":a:b");
  EXPECT_EQ(fav.ts, 80);
  const SyncEntry& hist = state->entries.at("h|main|EPISODE|" + kB + ":e");
  EXPECT_EQ(hist.h->total_watch_ms, 11);
  // The start time is part of a watch-later key, so two programmes on one channel stay separate
  // entries. A negative start is exported as it is.
  const SyncEntry& later = state->entries.at("w|kids|" + kA + ":c|-5");
  EXPECT_EQ(later.w->epg_id, std::nullopt);
  EXPECT_EQ(later.w->description, "D");
}

SyncEntry fav(const std::string& p, const std::string& ref, int64_t at) {
  SyncEntry e;
  e.p = p;
  e.ts = at;
  e.key = favourite_key(p, "CHANNEL", ref);
  e.f = WFav{"CHANNEL", ref, at};
  return e;
}

// Position 7 and duration 8 are fixed, so a test can tell a row written from this entry from the
// one it seeded itself.
SyncEntry hist(const std::string& p, const std::string& ref, int64_t at, int64_t total) {
  SyncEntry e;
  e.p = p;
  e.ts = at;
  e.key = history_key(p, "MOVIE", ref);
  e.h = WHist{"MOVIE", ref, "new title", at, 7, 8, total};
  return e;
}

// Seeds one row in each table, then sends entries that are newer, older, equally old or not
// addressed to this library, to show which side wins in each case.
TEST_F(SyncLibraryTest, AppliesUpsertsAndDeletesUnderTheMergeRules) {
  exec("INSERT INTO favorites VALUES (1, 'CHANNEL', '12:old', 0, 100)");
  exec("INSERT INTO history VALUES (1, 'MOVIE', '12:m', 'old title', 100, 1, 2, 500)");
  exec("INSERT INTO watch_later VALUES (1, '12:c', 5, 10, 'T', 'C', NULL, NULL, 999)");
  SyncChanges changes;
  // Of these five, ":new" is inserted, ":old" loses with time 1 against the local 100, and the
  // history entry wins at an equal time of 100. The last two match nothing here: "Main" is not the
  // lower-case form that profiles are matched by, and the account of 24 'c' has no playlist.
  changes.upserts = {fav("main", kA + ":new", 10), fav("main", kA + ":old", 1), hist("main", kA + ":m", 100, 20),
                     fav("Main", kA + ":skipped", 1), fav("main", std::string(24, 'c') + ":skipped", 1)};
  // Key and time are left unset on purpose: a watch-later row is found for deletion by profile,
  // reference and start.
  SyncEntry wl;
  wl.p = "main";
  wl.w = WLater{kA + ":c", 5, 10, "T", "C", {}, {}, 1};
  // A favourite is deleted only if the local row is not newer, so time 99 does not remove the row
  // of time 100. The watch-later row goes although it was added at 999 and the entry says 1.
  changes.deletes = {fav("main", kA + ":old", 99), wl};
  auto n = apply_sync_changes(db_, maps_, changes);
  ASSERT_OK(n);
  EXPECT_EQ(n->changed, 3u);  // new favourite, history replaced, watch later removed; the old favourite is newer
  // A new favourite is placed after the existing ones: the seeded row has position 0, so this one
  // gets 1.
  EXPECT_EQ(query_int("SELECT position FROM favorites WHERE ref = '12:new'"), 1);
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM favorites WHERE ref = '12:old'"), 1);
  // History merges field by field: the watched total stays at the larger value, 500 against 20,
  // while the position comes from the winning entry.
  EXPECT_EQ(query_int("SELECT total_watch_ms FROM history WHERE ref = '12:m'"), 500);
  EXPECT_EQ(query_int("SELECT position_ms FROM history WHERE ref = '12:m'"), 7);
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM watch_later"), 0);

  changes = {};
  // The larger total of 900 does not help: an entry older than the local row changes nothing at
  // all.
  changes.upserts = {hist("main", kA + ":m", 99, 900)};  // older than the local row
  EXPECT_EQ(apply_sync_changes(db_, maps_, changes)->changed, 0u);
}

SyncEntry later(const std::string& ref, int64_t start, int64_t end) {
  SyncEntry e;
  e.p = "main";
  e.ts = 1;
  e.key = watch_later_key("main", ref, start);
  e.w = WLater{ref, start, end, "T", "C", {}, {}, 1};
  return e;
}

// What a peer holding the key may store is what the program's own writers store: each entry below is one that
// none of them writes, and it is left out while the good one beside it is stored.
TEST_F(SyncLibraryTest, AnEntryNoWriterMakesIsLeftOut) {
  constexpr int64_t kFar = 4'102'444'800'001;  // past 2100
  const std::string ref = kA + ":x";
  // Each function spoils a favourite that would otherwise be stored. Those that turn it into
  // history clear `f` first, so that the record has one kind and fails for the stated reason
  // alone.
  const std::vector<std::pair<std::string, std::function<void(SyncEntry&)>>> cases = {
      {"a favourite kind no writer uses", [](SyncEntry& e) { e.f->kind = "EVIL"; }},
      {"a long kind", [](SyncEntry& e) { e.f->kind = std::string(1000, 'K'); }},
      {"a reference of a megabyte", [](SyncEntry& e) { e.f->ref = kA + ":" + std::string(1 << 20, 'r'); }},
      {"a time before 1970", [](SyncEntry& e) { e.f->added_at = -1; }},
      {"an entry time past 2100", [&](SyncEntry& e) { e.ts = kFar; }},
      {"a history kind no writer uses",
       [](SyncEntry& e) { e.f.reset(), e.h = WHist{"GROUP", kA + ":x", "T", 5, 0, 0, 0}; }},
      {"a position below zero", [](SyncEntry& e) { e.f.reset(), e.h = WHist{"MOVIE", kA + ":x", "T", 5, -5, 10, 0}; }},
      {"the longest duration",
       [](SyncEntry& e) { e.f.reset(), e.h = WHist{"MOVIE", kA + ":x", "T", 5, 0, INT64_MAX, 0}; }},
      {"a time watched below zero",
       [](SyncEntry& e) { e.f.reset(), e.h = WHist{"MOVIE", kA + ":x", "T", 5, 0, 0, -1}; }},
      {"a watch-later that ends before it starts", [&](SyncEntry& e) { e = later(ref, 500, 400); }},
      {"a watch-later of no length", [&](SyncEntry& e) { e = later(ref, 500, 500); }},
      {"a watch-later of a year", [&](SyncEntry& e) { e = later(ref, 0, 366LL * 86'400'000); }},
      {"a watch-later past 2100", [&](SyncEntry& e) { e = later(ref, kFar - 10, kFar); }},
      {"a record of none of the three kinds", [](SyncEntry& e) { e.f.reset(); }},
  };
  for (const auto& [what, spoil] : cases) {
    SCOPED_TRACE(what);
    // The cases share one database, so rows of the last case would upset the counts below.
    exec("DELETE FROM favorites; DELETE FROM history; DELETE FROM watch_later");
    SyncChanges changes;
    SyncEntry bad = fav("main", ref, 10);
    spoil(bad);
    changes.upserts = {bad, fav("main", kA + ":good", 10)};
    auto n = apply_sync_changes(db_, maps_, changes);
    ASSERT_OK(n);
    EXPECT_EQ(n->changed, 1u);
    // The key is reported as the peer sent it and not rebuilt from the record: a favourite whose
    // kind became "EVIL" is still named by its CHANNEL key.
    EXPECT_EQ(n->left_out, std::vector<std::string>{bad.key});
    EXPECT_EQ(n->unfit, 1u);
    // The good favourite counts twice, by its reference and in the table total, so 2 means it is
    // there and nothing else is. A bad row beside it would give 3, and a bad row in its place 1.
    EXPECT_EQ(query_int("SELECT (SELECT COUNT(*) FROM favorites WHERE ref = '12:good') + (SELECT COUNT(*) FROM "
                        "favorites) + (SELECT COUNT(*) FROM history) + (SELECT COUNT(*) FROM watch_later)"),
              2);
  }
}

// The texts of a peer's entry are cut at the caps the library's texts have everywhere else.
TEST_F(SyncLibraryTest, APeersTextsAreCutAtTheLibrarysCaps) {
  const std::string huge(1 << 20, 'x');
  SyncChanges changes;
  SyncEntry h = hist("main", kA + ":m", 100, 20);
  h.h->title = huge;
  SyncEntry w = later(kA + ":c", 5, 10);
  w.w->title = w.w->channel_name = huge;
  w.w->description = huge;
  w.w->epg_id = huge;
  changes.upserts = {h, w};
  auto n = apply_sync_changes(db_, maps_, changes);
  ASSERT_OK(n);
  EXPECT_EQ(n->changed, 2u);
  // The cast makes LENGTH count bytes; on text it counts characters, and the caps are in bytes.
  EXPECT_EQ(query_int("SELECT LENGTH(CAST(title AS BLOB)) FROM history"), int64_t{kMaxTitleBytes});
  EXPECT_EQ(query_int("SELECT MAX(LENGTH(CAST(title AS BLOB)), LENGTH(CAST(channel_name AS BLOB))) FROM watch_later"),
            int64_t{kMaxTitleBytes});
  EXPECT_EQ(query_int("SELECT LENGTH(CAST(description AS BLOB)) FROM watch_later"), int64_t{kMaxPlotBytes});
  // A guide id past its cap is stored as NULL and not cut, and the rest of the entry is kept.
  EXPECT_EQ(query_int("SELECT epg_id IS NULL FROM watch_later"), 1);
}

// Each synced list keeps to its caps whatever a device sends: the profile's count, the library's count, and
// the bytes of text a sync may bring a profile. What does not fit is left out, named by key and counted.
TEST_F(SyncLibraryTest, EachSyncedListKeepsToItsCapsAndSaysWhatItLeftOut) {
  exec("INSERT INTO profiles(id, name) VALUES (2, 'Other')");
  const ListCap& favs = list_cap(CappedList::Favourites);
  const ListCap& hists = list_cap(CappedList::History);
  const ListCap& laters = list_cap(CappedList::WatchLater);
  const auto rows = [](size_t n) {
    // Yields the numbers 1 to n as table n, so one statement can fill a list to just under its
    // cap.
    return "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(n) + ") ";
  };
  const auto new_hist = [](int i) { return hist("main", kA + ":n" + std::to_string(i), 100 + i, 1); };
  const struct {
    const char* what;
    std::string fill;
    std::function<SyncEntry(int)> entry;
    // Index into the per-list counters of the result: 0 for favourites, 1 for history, 2 for
    // watch-later.
    size_t list;
    size_t stored;  // of five
    // Selects the counter to check: `too_long` when the byte cap stops an entry, `full` when a
    // count cap does.
    bool by_bytes;
    std::string text;
  } cases[] = {
      {"favourites one short of a profile's count",
       rows(favs.per_profile - 1) + "INSERT INTO favorites SELECT 1, 'CHANNEL', '12:f' || i, i, 1 FROM n",
       [](int i) { return fav("main", kA + ":n" + std::to_string(i), 10); }, 0, 1, false,
       "left out 4 favourites: a profile keeps at most 10,000 and the library 100,000"},
      {"favourites one short of the library's count, all in another profile",
       rows(favs.in_library - 1) + "INSERT INTO favorites SELECT 2, 'CHANNEL', '12:f' || i, i, 1 FROM n",
       [](int i) { return fav("main", kA + ":n" + std::to_string(i), 10); }, 0, 1, false, "left out 4 favourites"},
      {"history one short of a profile's count",
       rows(hists.per_profile - 1) + "INSERT INTO history SELECT 1, 'MOVIE', '12:h' || i, 'T', 1, 0, 0, 0 FROM n",
       new_hist, 1, 1, false, "left out 4 history entries: a profile keeps at most 20,000"},
      {"watch-later one short of a profile's count",
       rows(laters.per_profile - 1) +
           "INSERT INTO watch_later SELECT 1, '12:c', i, i + 10, 'T', 'C', NULL, NULL, 1 FROM n",
       [](int i) { return later(kA + ":c", 1'000'000 + i, 1'000'100 + i); }, 2, 1, false,
       "left out 4 watch-later entries: a profile keeps at most 5,000"},
      // Each new entry's texts are 14 bytes (the reference "12:nI" and "new title"): three fit in 50.
      {"history 50 bytes short of the texts a sync may bring",
       "INSERT INTO history VALUES (1, 'MOVIE', '12:big', substr(replace(hex(zeroblob(" +
           std::to_string(hists.sync_bytes_per_profile) + ")), '00', 'xx'), 1, " +
           std::to_string(hists.sync_bytes_per_profile - 50 - 6) + "), 1, 0, 0, 0)",
       new_hist, 1, 3, true, "left out 2 history entries: their texts would take a profile's past the 24 MiB"},
  };
  // The byte case seeds a 6-byte reference and a title that together end 50 bytes under the cap.
  // Three new entries take 42 bytes and fit; a fourth would make 56.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    exec("DELETE FROM favorites; DELETE FROM history; DELETE FROM watch_later");
    exec(c.fill);
    SyncChanges changes;
    for (int i = 1; i <= 5; ++i) changes.upserts.push_back(c.entry(i));
    auto applied = apply_sync_changes(db_, maps_, changes);
    ASSERT_OK(applied);
    EXPECT_EQ(applied->changed, c.stored);
    std::vector<std::string> left;
    // Entries are taken in the order sent, so those left out are the tail of the list: with one
    // stored, the keys of entries 2 to 5.
    for (size_t i = c.stored; i < 5; ++i) left.push_back(changes.upserts[i].key);
    EXPECT_EQ(applied->left_out, left);
    EXPECT_EQ((c.by_bytes ? applied->too_long : applied->full)[c.list], 5 - c.stored);
    EXPECT_NE(left_out_text(*applied).find(c.text), std::string::npos) << left_out_text(*applied);
    // An entry the profile already holds takes no room: sent again, it is neither stored twice nor left out.
    changes.upserts.resize(1);
    applied = apply_sync_changes(db_, maps_, changes);
    ASSERT_OK(applied);
    EXPECT_TRUE(applied->left_out.empty()) << c.what;
  }
  EXPECT_EQ(left_out_text(SyncApplied{}), "");
}

TEST_F(SyncLibraryTest, AFailingStatementLeavesTheLibraryAsItWas) {
  // The favourite could be stored by itself; the watch-later entry after it cannot, as its table
  // is gone.
  exec("DROP TABLE watch_later");
  SyncChanges changes;
  changes.upserts = {fav("main", kA + ":new", 10)};
  SyncEntry wl;
  wl.p = "main";
  wl.w = WLater{kA + ":c", 5, 10, "T", "C", {}, {}, 1};
  changes.upserts.push_back(wl);
  EXPECT_FALSE(apply_sync_changes(db_, maps_, changes));
  // All changes of one call stand or fall together, so the favourite must not remain.
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM favorites"), 0);
  EXPECT_EQ(apply_sync_changes(db_, maps_, SyncChanges{})->changed, 0u);
}

}  // namespace
}  // namespace kr::sync
