/*
 * Ties a playlist's channels to guide ids by setting channels.epg_id, trying the channel's own
 * tvg_id, then a normalised name key, with the user's stored choices overriding both. The rules
 * exist in two forms: match_in_transaction runs them over the stored rows, while GuideMatcher runs
 * them in memory so that GuideMatchPlan can work out the changes beforehand and write only those.
 * The two forms must stay in step, because a plan that finds itself out of date falls back to the
 * stored form. Channel queries here take generation -1 and the playlist's current
 * channel_generation, so rows of other generations are left alone. Helpers that may be called
 * inside a transaction open their own only when there is none.
 */
#include "db/guide_match.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <unordered_map>
#include <utility>

#include "base/text.h"
#include "db/guide.h"
#include "db/write_transaction.h"

namespace kr {

namespace {

// Compared with whole words after lowering, so entries must be lower case: "hd" is dropped but
// "hd1" stays. Stored name keys are compared with keys built from this list, so a change here
// makes keys stored earlier disagree until they are built again.
constexpr std::array<std::string_view, 11> kNoiseWords{"hd",   "fhd", "uhd",    "4k",    "sd",   "hevc",
                                                       "h265", "raw", "backup", "50fps", "60fps"};

// Gives true for an empty string, so drop_prefix also strips a mark that stands at the very start.
bool all_alphanumeric(std::string_view s) {
  size_t pos = 0;
  while (pos < s.size()) {
    if (!is_alphanumeric(next_code_point(s, pos))) return false;
  }
  return true;
}

// Drops a short alphanumeric prefix such as "UK:" or "DE |" before the first `mark`.
std::string_view drop_prefix(std::string_view text, char mark) {
  // The limit counts bytes, not characters: "uk: news" has its mark at 2 and becomes " news",
  // while "sport: news" has it at 5 and stays whole. The trim below lets "de |" pass despite the
  // space before the mark.
  const size_t at = text.find(mark);
  if (at == std::string_view::npos || at > 4) return text;
  if (!all_alphanumeric(trim(text.substr(0, at)))) return text;
  return text.substr(at + 1);
}

// An empty `tx` means the caller already had a transaction open; committing is then left to that
// caller.
Status commit_if_own(std::optional<sql::Transaction>& tx) {
  if (tx) return tx->commit();
  return {};
}

// The matching over the stored rows.
Result<uint32_t> match_in_transaction(Db& db, int64_t playlist_id) {
  {
    // Rows already unmatched are left unwritten: after a replacement that is every row.
    KR_TRY_ASSIGN(auto st,
                  db.prepare("UPDATE channels SET epg_id = NULL WHERE playlist_id = ?1 AND generation IN (-1, (SELECT "
                             "channel_generation FROM playlists WHERE id = ?1)) AND epg_id IS NOT NULL"));
    // Clearing comes first because the later steps only ever set a match: a channel whose guide id
    // has gone from the guide would otherwise keep it.
    KR_TRY_VOID(st.bind(1, playlist_id).run());
  }
  // A playlist without a guide (a first channel list comes before its guide) matches by nothing
  // but the manual choices: the walks over every channel are skipped.
  bool has_guide = false;
  {
    KR_TRY_ASSIGN(auto st, db.prepare("SELECT EXISTS(SELECT 1 FROM guide_channels WHERE playlist_id = ?1)"));
    st.bind(1, playlist_id);
    KR_TRY_ASSIGN(const int64_t any, sql::scalar<int64_t>(st));
    has_guide = any != 0;
  }
  if (has_guide) {
    // The id pass runs before the name pass, which only looks at rows still NULL, so a known
    // tvg_id wins over a name.
    KR_TRY_ASSIGN(auto st,
                  db.prepare("UPDATE channels SET epg_id = lower(tvg_id) WHERE playlist_id = ?1 AND generation IN (-1, "
                             "(SELECT channel_generation FROM playlists WHERE id = ?1)) AND tvg_id "
                             "IS NOT NULL\n"
                             "         AND EXISTS(SELECT 1 FROM guide_channels g WHERE g.playlist_id = ?1 "
                             "AND g.epg_id = lower(channels.tvg_id))"));
    KR_TRY_VOID(st.bind(1, playlist_id).run());
  }
  // Several guide channels may share a name key; the lowest guide id wins, so that two
  // runs over the same data give the same match.
  std::unordered_map<std::string, std::string> by_key;
  if (has_guide) {
    KR_TRY_ASSIGN(auto st, db.prepare("SELECT name_key, MIN(epg_id) FROM guide_channels WHERE playlist_id = ?1 AND "
                                      "name_key != '' GROUP BY name_key"));
    st.bind(1, playlist_id);
    using Pair = std::pair<std::string, std::string>;
    KR_TRY_ASSIGN(auto rows, sql::collect<Pair>(st, [](sql::Statement& s) -> Result<Pair> {
                    KR_TRY_ASSIGN(auto key, s.column_text(0));
                    KR_TRY_ASSIGN(auto id, s.column_text(1));
                    return Pair{std::move(key), std::move(id)};
                  }));
    by_key.reserve(rows.size());
    // GROUP BY gives each key once, so no emplace here is refused.
    for (auto& [key, id] : rows) by_key.emplace(std::move(key), std::move(id));
  }
  if (!by_key.empty()) {
    using Pair = std::pair<std::string, std::string>;
    // The rows are collected before any is updated, since the update changes epg_id, the column
    // this query filters on, and a scan still running could be disturbed by it.
    std::vector<Pair> unmatched;
    {
      KR_TRY_ASSIGN(auto st,
                    db.prepare("SELECT source_key, name FROM channels WHERE playlist_id = ?1 AND generation IN (-1, "
                               "(SELECT channel_generation FROM playlists WHERE id = ?1)) AND epg_id IS NULL"));
      st.bind(1, playlist_id);
      KR_TRY_ASSIGN(unmatched, sql::collect<Pair>(st, [](sql::Statement& s) -> Result<Pair> {
                      KR_TRY_ASSIGN(auto key, s.column_text(0));
                      KR_TRY_ASSIGN(auto name, s.column_text(1));
                      return Pair{std::move(key), std::move(name)};
                    }));
    }
    KR_TRY_ASSIGN(auto st,
                  db.prepare("UPDATE channels SET epg_id = ?3 WHERE playlist_id = ?1 AND generation IN (-1, (SELECT "
                             "channel_generation FROM playlists WHERE id = ?1)) AND source_key = ?2"));
    for (const auto& [source_key, name] : unmatched) {
      // SQLite refuses to bind a statement that has been stepped and not reset. Resetting at the
      // top also covers the rounds that leave through `continue`.
      st.reset();
      const std::string key = guide_name_key(name);
      // A name made only of noise words, such as "HD", has an empty key and must match nothing.
      if (key.empty()) continue;
      auto hit = by_key.find(key);
      if (hit == by_key.end()) continue;
      KR_TRY_VOID(st.bind_all(playlist_id, source_key, hit->second).run());
    }
  }
  // Runs last so that a manual choice replaces whatever the id or name pass found, and runs even
  // without a guide. The count after it therefore includes the manual choices.
  KR_TRY_VOID(apply_guide_overrides(db, playlist_id));
  return count_matched_channels(db, playlist_id);
}

}  // namespace

// The IN condition is what protects the other channels: without it the subquery would give NULL
// for a channel with no choice and wipe its match. The chosen id is written as stored, without
// checking that the guide has it.
Status apply_guide_overrides(Db& db, int64_t playlist_id) {
  {
    KR_TRY_ASSIGN(auto st,
                  db.prepare("UPDATE channels SET epg_id = (SELECT o.epg_id FROM guide_overrides o WHERE o.playlist_id "
                             "= channels.playlist_id AND o.source_key = channels.source_key)\n"
                             "         WHERE playlist_id = ?1 AND generation IN (-1, (SELECT channel_generation FROM "
                             "playlists WHERE id = ?1)) "
                             "AND source_key IN (SELECT source_key FROM "
                             "guide_overrides WHERE playlist_id = ?1)"));
    KR_TRY_VOID(st.bind(1, playlist_id).run());
  }
  return {};
}

// Reads the ids and the name keys in the same way as the stored match, including the lowest id per
// key and the exclusion of empty keys, so `match` agrees with match_in_transaction.
Result<GuideMatcher> GuideMatcher::load(Db& db, int64_t playlist_id) {
  GuideMatcher m;
  {
    KR_TRY_ASSIGN(auto st, db.prepare("SELECT epg_id FROM guide_channels WHERE playlist_id = ?1"));
    st.bind(1, playlist_id);
    KR_TRY_ASSIGN(auto rows, sql::collect<std::string>(st, [](sql::Statement& s) { return s.column_text(0); }));
    m.ids_.insert(std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
  }
  KR_TRY_ASSIGN(auto st, db.prepare("SELECT name_key, MIN(epg_id) FROM guide_channels WHERE playlist_id = ?1 AND "
                                    "name_key != '' GROUP BY name_key"));
  st.bind(1, playlist_id);
  for (;;) {
    KR_TRY_ASSIGN(const bool row, st.step());
    if (!row) break;
    KR_TRY_ASSIGN(auto key, st.column_text(0));
    KR_TRY_ASSIGN(auto id, st.column_text(1));
    m.by_key_.emplace(std::move(key), std::move(id));
  }
  return m;
}

// The id must be lower case already, because `match` lowers the channel's tvg_id before looking it
// up.
void GuideMatcher::add(std::string epg_id, std::string name_key) {
  // As the stored guide's MIN(epg_id) per name key: the lowest guide id wins.
  if (!name_key.empty()) {
    auto [at, added] = by_key_.try_emplace(std::move(name_key), epg_id);
    // With "b.tv" held for a key, adding "a.tv" replaces it and adding "c.tv" changes nothing, so
    // the result does not depend on the order of adding.
    if (!added && epg_id < at->second) at->second = epg_id;
  }
  // Moved only here, at the end, since the name key step above still reads the id.
  ids_.insert(std::move(epg_id));
}

namespace {

// Collects what a plan is compared against later: the channel generation, the update time and all
// manual choices.
Result<GuideMatchPlan::Stamp> read_stamp(Db& db, int64_t playlist_id) {
  GuideMatchPlan::Stamp stamp;
  {
    // A channel list stored meanwhile shows a new generation (a staged one) or stamps the playlist; while an update
    // of the playlist is under way nothing stamps it, but that update is the guide's own, which stores its lists
    // first. Nothing of another playlist counts, so that its update does not cost this one the full match.
    KR_TRY_ASSIGN(auto st, db.prepare("SELECT channel_generation, last_updated FROM playlists WHERE id = ?1"));
    st.bind(1, playlist_id);
    KR_TRY_ASSIGN(const bool row, st.step());
    // A playlist that no longer exists is reported as a foreign key failure, not as an empty
    // stamp, so a plan for it cannot pass as current.
    if (!row) return fail(CoreError::database("FOREIGN KEY constraint failed", SQLITE_CONSTRAINT_FOREIGNKEY));
    KR_TRY_ASSIGN(stamp.channel_generation, st.column<int64_t>(0));
    KR_TRY_ASSIGN(stamp.updated, st.column_opt_int64(1));
  }
  // Stamps compare their choices as vectors, element by element, so a fixed order is needed for
  // equal sets to compare equal.
  KR_TRY_ASSIGN(auto st, db.prepare("SELECT source_key, epg_id FROM guide_overrides WHERE playlist_id = ?1 ORDER BY "
                                    "source_key"));
  st.bind(1, playlist_id);
  using Pair = std::pair<std::string, std::string>;
  KR_TRY_ASSIGN(stamp.overrides, sql::collect<Pair>(st, [](sql::Statement& s) -> Result<Pair> {
                  KR_TRY_ASSIGN(auto key, s.column_text(0));
                  KR_TRY_ASSIGN(auto id, s.column_text(1));
                  return Pair{std::move(key), std::move(id)};
                }));
  return stamp;
}

}  // namespace

Result<GuideMatchPlan> GuideMatchPlan::work_out(Db& db, int64_t playlist_id, const GuideMatcher& guide) {
  GuideMatchPlan plan;
  plan.playlist_id_ = playlist_id;
  // Keeps the stamp and the channel rows in one snapshot. Read apart, the stamp could describe a
  // different list from the one the changes were worked out from.
  KR_TRY_ASSIGN(auto snapshot, begin_unless_in_transaction(db));
  KR_TRY_ASSIGN(plan.stamp_, read_stamp(db, playlist_id));
  // The views point into the strings of plan.stamp_, which must not be changed while this map is
  // in use.
  std::unordered_map<std::string_view, std::string_view> overridden;
  for (const auto& [source_key, id] : plan.stamp_.overrides) overridden.emplace(source_key, id);
  KR_TRY_ASSIGN(auto st, db.prepare("SELECT rowid, source_key, name, tvg_id, epg_id FROM channels WHERE playlist_id = "
                                    "?1 AND generation IN (-1, ?2)"));
  st.bind_all(playlist_id, plan.stamp_.channel_generation);
  for (;;) {
    KR_TRY_ASSIGN(const bool row, st.step());
    if (!row) break;
    Change c;
    KR_TRY_ASSIGN(c.row, st.column<int64_t>(0));
    KR_TRY_ASSIGN(const std::string source_key, st.column_text(1));
    KR_TRY_ASSIGN(c.name, st.column_text(2));
    KR_TRY_ASSIGN(c.tvg_id, st.column_opt_text(3));
    KR_TRY_ASSIGN(c.from, st.column_opt_text(4));
    // A manual choice settles the match without asking the guide, just as the overrides come last
    // in the stored match.
    if (auto choice = overridden.find(source_key); choice != overridden.end()) {
      c.to = std::string(choice->second);
    } else {
      c.to = guide.match(c.name, c.tvg_id);
    }
    // Unmatched counts as a value too: going from "a.tv" to none is a change, going from none to
    // none is not.
    if (c.to != c.from) plan.changes_.push_back(std::move(c));
  }
  st.reset();
  if (snapshot) KR_TRY_VOID(snapshot->commit());
  // The fixed order lets write_ahead and take_back_ahead use a plain index as their place in the
  // list across several calls.
  std::sort(plan.changes_.begin(), plan.changes_.end(), [](const Change& a, const Change& b) { return a.row < b.row; });
  return plan;
}

// A change already written by write_ahead no longer holds its `from` value, so its row check fails
// here and the whole playlist is matched again. To test the plan after writing ahead,
// still_current looks at the stamp alone.
Result<uint32_t> GuideMatchPlan::apply(Db& db) const {
  KR_TRY_ASSIGN(const Stamp now, read_stamp(db, playlist_id_));
  bool whole = now == stamp_;
  if (whole) {
    // Each write also checks the row is as the plan read it.
    KR_TRY_ASSIGN(auto set, db.prepare("UPDATE channels SET epg_id = ?2 WHERE rowid = ?1 AND epg_id IS ?3 AND name = "
                                       "?4 AND tvg_id IS ?5"));
    for (const Change& c : changes_) {
      set.reset();
      KR_TRY_VOID(set.bind_all(c.row, c.to, c.from, c.name, c.tvg_id).run());
      // Reads the count of the latest write on this connection, so no other statement may run in
      // between. Zero means the row is gone or differs from what the plan read.
      if (sqlite3_changes(db.raw()) != 1) {
        whole = false;
        break;
      }
    }
  }
  // Changes written before the mismatch need no undoing, because the full match first clears every
  // shown channel.
  if (!whole) return match_in_transaction(db, playlist_id_);
  KR_TRY_VOID(apply_guide_overrides(db, playlist_id_));
  return count_matched_channels(db, playlist_id_);
}

// The returned index is passed back as `next` to go on. Starting at 10 with `enough` true after
// the third write gives 13; a return equal to changes() means all are written.
Result<size_t> GuideMatchPlan::write_ahead(Db& db, size_t next, const std::function<bool()>& enough,
                                           bool& stale) const {
  KR_TRY_ASSIGN(auto set, db.prepare("UPDATE channels SET epg_id = ?2 WHERE rowid = ?1 AND epg_id IS ?3 AND name = ?4 "
                                     "AND tvg_id IS ?5"));
  while (next < changes_.size()) {
    const Change& c = changes_[next];
    set.reset();
    KR_TRY_VOID(set.bind_all(c.row, c.to, c.from, c.name, c.tvg_id).run());
    // `next` is not advanced here, so it still counts only the changes really written and can
    // serve as the `end` for take_back_ahead.
    if (sqlite3_changes(db.raw()) != 1) {
      stale = true;
      break;
    }
    ++next;
    // Asked only after a write, so a call that finds its row unchanged gets at least one change
    // further even if `enough` is true from the start.
    if (enough()) break;
  }
  return next;
}

// The same statement as write_ahead with `from` and `to` swapped. A row that no longer holds the
// planned value is left as it is and still counted as passed, so the walk goes on to `end`.
Result<size_t> GuideMatchPlan::take_back_ahead(Db& db, size_t next, size_t end,
                                               const std::function<bool()>& enough) const {
  KR_TRY_ASSIGN(auto set, db.prepare("UPDATE channels SET epg_id = ?2 WHERE rowid = ?1 AND epg_id IS ?3 AND name = ?4 "
                                     "AND tvg_id IS ?5"));
  end = std::min(end, changes_.size());
  while (next < end) {
    const Change& c = changes_[next];
    set.reset();
    KR_TRY_VOID(set.bind_all(c.row, c.from, c.to, c.name, c.tvg_id).run());
    ++next;
    if (enough()) break;
  }
  return next;
}

// Checks the stamp only, not the single rows, so it still holds after the plan's own changes were
// written ahead.
Result<bool> GuideMatchPlan::still_current(Db& db) const {
  KR_TRY_ASSIGN(const Stamp now, read_stamp(db, playlist_id_));
  return now == stamp_;
}

// A tvg_id the guide does not know falls through to the name instead of ending the search. Manual
// choices are left to the caller.
std::optional<std::string> GuideMatcher::match(std::string_view name, const std::optional<std::string>& tvg_id) const {
  if (tvg_id && !ids_.empty()) {
    std::string id = ascii_lower(*tvg_id);
    if (ids_.contains(id)) return id;
  }
  if (by_key_.empty()) return std::nullopt;
  const std::string key = guide_name_key(name);
  if (key.empty()) return std::nullopt;
  const auto hit = by_key_.find(key);
  if (hit == by_key_.end()) return std::nullopt;
  return hit->second;
}

// For "UK: News One FHD" the prefix goes, leaving " news one fhd"; the words "news" and "one" are
// joined, "fhd" is dropped, and the key is "newsone". Keys hold no spaces or punctuation, so
// "News-One" gives the same key.
std::string guide_name_key(std::string_view name) {
  const std::string lowered = to_lower(trim(name));
  std::string_view text = lowered;
  text = drop_prefix(text, ':');
  text = drop_prefix(text, '|');
  if (!text.empty() && text.front() == '[') {
    const size_t close = text.find(']');
    // Without a closing bracket nothing is cut, and the "[" merely separates words below.
    if (close != std::string_view::npos) text = text.substr(close + 1);
  }
  std::string out;
  std::string word;
  auto flush = [&] {
    if (word.empty()) return;
    bool noise = false;
    for (auto w : kNoiseWords) noise = noise || w == word;
    if (!noise) out += word;
    word.clear();
  };
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t start = pos;
    const char32_t cp = next_code_point(text, pos);
    if (is_alphanumeric(cp)) {
      // Copies the bytes of the whole code point, from `start` to where next_code_point moved
      // `pos`, so letters of several bytes stay intact.
      word.append(text.substr(start, pos - start));
    } else {
      flush();
    }
  }
  // The last word has no separator after it; without this flush "news one" would give "news".
  flush();
  return out;
}

// A failed match returns before the commit, so this function never commits a half-done one.
Result<uint32_t> match_guide_channels(Db& db, int64_t playlist_id) {
  KR_TRY_ASSIGN(auto tx, begin_unless_in_transaction(db));
  KR_TRY_ASSIGN(uint32_t matched, match_in_transaction(db, playlist_id));
  KR_TRY_VOID(commit_if_own(tx));
  return matched;
}

Result<uint32_t> count_matched_channels(Db& db, int64_t playlist_id) {
  KR_TRY_ASSIGN(auto st,
                db.prepare("SELECT COUNT(*) FROM channels WHERE playlist_id = ?1 AND generation IN (-1, (SELECT "
                           "channel_generation FROM playlists WHERE id = ?1)) AND epg_id IS NOT NULL"));
  st.bind(1, playlist_id);
  return sql::scalar<uint32_t>(st);
}

// A channel is counted once however many programmes it has, and a playlist that shows no guide
// gives 0. The snapshot keeps the table name and the channels read with it from the same state.
Result<uint32_t> count_channels_with_programmes(Db& db, int64_t playlist_id) {
  KR_TRY_ASSIGN(auto snapshot, begin_unless_in_transaction(db));
  KR_TRY_ASSIGN(const auto table, shown_guide_table(db, playlist_id));
  if (!table) return uint32_t{0};
  // The table name is joined into the text because SQL parameters can stand for values but not for
  // tables.
  KR_TRY_ASSIGN(auto st,
                db.prepare("SELECT COUNT(*) FROM channels c WHERE c.playlist_id = ?1 AND c.generation IN (-1, (SELECT "
                           "channel_generation FROM playlists WHERE id = ?1)) AND c.epg_id IS NOT NULL AND EXISTS "
                           "(SELECT 1 FROM " +
                           *table + " p WHERE p.epg_id = c.epg_id)"));
  st.bind(1, playlist_id);
  return sql::scalar<uint32_t>(st);
}

Result<std::optional<std::string>> get_guide_override(Db& db, int64_t playlist_id, std::string_view source_key) {
  KR_TRY_ASSIGN(auto st, db.prepare("SELECT epg_id FROM guide_overrides WHERE playlist_id = ?1 AND source_key = ?2"));
  st.bind_all(playlist_id, source_key);
  KR_TRY_ASSIGN(bool row, st.step());
  // Having no choice is a normal result, told apart from a database error.
  if (!row) return std::optional<std::string>{};
  KR_TRY_ASSIGN(std::string id, st.column_text(0));
  return std::optional<std::string>(std::move(id));
}

Status set_guide_override(Db& db, int64_t playlist_id, std::string_view source_key,
                          const std::optional<std::string>& epg_id) {
  if (epg_id) {
    {
      // Replaces an earlier choice for the same channel, so setting one twice is fine.
      KR_TRY_ASSIGN(auto st, db.prepare("INSERT OR REPLACE INTO guide_overrides(playlist_id, source_key, epg_id) "
                                        "VALUES (?1, ?2, ?3)"));
      KR_TRY_VOID(st.bind_all(playlist_id, source_key, *epg_id).run());
    }
    KR_TRY_ASSIGN(auto st,
                  db.prepare("UPDATE channels SET epg_id = ?3 WHERE playlist_id = ?1 AND generation IN (-1, (SELECT "
                             "channel_generation FROM playlists WHERE id = ?1)) AND source_key = ?2"));
    return st.bind_all(playlist_id, source_key, *epg_id).run();
  }
  // Removal and the re-match commit together, so no reader sees a half-matched playlist.
  KR_TRY_ASSIGN(auto tx, begin_unless_in_transaction(db));
  {
    // Must come before the re-match, which applies the stored choices at its end and would bring
    // this one back.
    KR_TRY_ASSIGN(auto st, db.prepare("DELETE FROM guide_overrides WHERE playlist_id = ?1 AND source_key = ?2"));
    KR_TRY_VOID(st.bind_all(playlist_id, source_key).run());
  }
  KR_TRY_VOID(match_in_transaction(db, playlist_id));
  return commit_if_own(tx);
}

Result<std::vector<std::string>> search_guide_channels(Db& db, int64_t playlist_id, std::string_view text,
                                                       uint32_t limit) {
  std::string needle;
  // The LIKE wildcards are taken out of the typed text, so "50%" searches for "50" and a lone "_"
  // does not stand for any character.
  for (char ch : to_lower(trim(text))) {
    if (ch != '%' && ch != '_') needle.push_back(ch);
  }
  // DISTINCT gives an id once even when several of its guide rows, with different name keys,
  // contain the text.
  KR_TRY_ASSIGN(auto st, db.prepare("SELECT DISTINCT epg_id FROM guide_channels WHERE playlist_id = ?1 AND (epg_id "
                                    "LIKE ?2 ESCAPE '\\' OR name_key LIKE ?2 ESCAPE '\\') ORDER BY epg_id LIMIT ?3"));
  st.bind_all(playlist_id, like_contains(needle), limit);
  return sql::collect<std::string>(st, [](sql::Statement& s) { return s.column_text(0); });
}

}  // namespace kr
