#include "backup/import.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "backup/export.h"
#include "backup/format.h"
#include "backup/sealing.h"
#include "base/clock.h"
#include "base/text.h"
#include "db/guide.h"
#include "db/library_trouble.h"
#include "db/playlists.h"
#include "db/settings_table.h"
#include "jobs/link_parts.h"
#include "jobs/playlist_job.h"
#include "parental/parental_settings.h"
#include "providers/provider.h"

namespace kr {
namespace {

using nlohmann::json;

// A member as the lenient readers see it: an integer within the signed 64-bit range, a flag or a text. Any
// other value (null, a fraction, a larger number, a list, an object) reads as missing, so it is not kept.
using Scalar = std::variant<int64_t, bool, std::string>;

// One entry of a list, with only the members the restore reads.
struct Entry {
  std::vector<std::pair<std::string_view, Scalar>> members;

  const Scalar* find(std::string_view key) const {
    for (const auto& [name, value] : members)
      if (name == key) return &value;
    return nullptr;
  }
  // A later member of the same name replaces the earlier one; none takes it away.
  void set(std::string_view key, std::optional<Scalar> value) {
    auto it = std::find_if(members.begin(), members.end(), [&](const auto& m) { return m.first == key; });
    if (it != members.end()) {
      if (value)
        it->second = std::move(*value);
      else
        members.erase(it);
    } else if (value) {
      members.emplace_back(key, std::move(*value));
    }
  }
};

std::optional<int64_t> read_int(const Entry& entry, std::string_view key) {
  const Scalar* m = entry.find(key);
  if (const auto* n = m ? std::get_if<int64_t>(m) : nullptr) return *n;
  return std::nullopt;
}
int64_t read_int(const Entry& entry, std::string_view key, int64_t fallback) {
  return read_int(entry, key).value_or(fallback);
}
std::optional<std::string> read_text(const Entry& entry, std::string_view key) {
  const Scalar* m = entry.find(key);
  if (const auto* t = m ? std::get_if<std::string>(m) : nullptr) return *t;
  return std::nullopt;
}
std::string read_text(const Entry& entry, std::string_view key, std::string_view fallback) {
  return read_text(entry, key).value_or(std::string(fallback));
}
bool read_flag(const Entry& entry, std::string_view key, bool fallback) {
  const Scalar* m = entry.find(key);
  if (const auto* b = m ? std::get_if<bool>(m) : nullptr) return *b;
  return fallback;
}

// The lists a backup holds, the members the restore reads of their entries, and the most entries each may
// hold (a library's most, beside kMaxBackupPlaylists).
enum ListId : size_t {
  kPlaylists,
  kProfiles,
  kFavorites,
  kHistory,
  kWatchLater,
  kChannelFlags,
  kGroupFlags,
  kGroups,
  kChannelPrefs,
  kEpgSources,
  kAssignments,
  kListCount
};

// A member and the reading rule the restore reads it by; a value of another type reads as missing.
enum class Rule : uint8_t { Int, Text, Flag };
struct MemberRule {
  std::string_view name;
  Rule rule;
};

struct ListRule {
  std::string_view name;
  std::string_view noun;  // for the refusal of a list past its cap
  size_t most;
  std::vector<MemberRule> members;
};

const std::array<ListRule, kListCount>& list_rules() {
  constexpr Rule I = Rule::Int, T = Rule::Text, F = Rule::Flag;
  static const std::array<ListRule, kListCount> rules{{
      {"playlists",
       "playlists",
       kMaxBackupPlaylists,
       {{"key", I}, {"type", T}, {"name", T}, {"url", T}, {"enabled", F}, {"position", I}, {"timeOffsetMinutes", I}}},
      {"profiles", "profiles", 6, {{"key", I}, {"name", T}, {"color", T}, {"isKids", F}}},
      {"favorites",
       "favourites",
       kMaxBackupFavourites,
       {{"profile", I}, {"ref", T}, {"kind", T}, {"position", I}, {"addedAt", I}}},
      {"history",
       "history entries",
       kMaxBackupHistory,
       {{"profile", I},
        {"ref", T},
        {"kind", T},
        {"title", T},
        {"lastWatchedAt", I},
        {"positionMs", I},
        {"durationMs", I},
        {"totalWatchMs", I}}},
      {"watchLater",
       "watch-later entries",
       kMaxBackupWatchLater,
       {{"profile", I},
        {"channelRef", T},
        {"startMs", I},
        {"endMs", I},
        {"title", T},
        {"channelName", T},
        {"epgId", T},
        {"description", T},
        {"addedAt", I}}},
      {"channelFlags",
       "hidden or locked channels",
       kMaxBackupChannelFlags,
       {{"profile", I}, {"playlistKey", I}, {"sourceKey", T}, {"hidden", F}, {"blocked", F}}},
      {"groupFlags",
       "hidden or locked groups",
       kMaxBackupGroupFlags,
       {{"profile", I}, {"groupName", T}, {"hidden", F}, {"blocked", F}}},
      {"groups", "hidden or locked groups", kMaxBackupGroupFlags, {{"name", T}, {"hidden", F}, {"blocked", F}}},
      {"channelPrefs",
       "hidden or locked channels",
       kMaxBackupChannelFlags,
       {{"playlistKey", I}, {"sourceKey", T}, {"hidden", F}, {"blocked", F}}},
      {"epgSources", "guide addresses", kMaxBackupPlaylists, {{"key", I}, {"url", T}}},
      {"assignments", "guide assignments", kMaxBackupPlaylists, {{"playlistKey", I}, {"epgKey", I}}},
  }};
  return rules;
}

bool fits(Rule rule, const Scalar& value) {
  switch (rule) {
    case Rule::Int:
      return std::holds_alternative<int64_t>(value);
    case Rule::Text:
      return std::holds_alternative<std::string>(value);
    case Rule::Flag:
      return std::holds_alternative<bool>(value);
  }
  return false;
}

// The settings a restore takes from the document's settingsJson text.
struct BackupSettings {
  std::optional<bool> protect_settings;
  std::optional<bool> protect_playlists;
  std::optional<std::string> unlock_duration;
};

// The saved-password object: its three maps from a key's decimal text to a text.
struct SavedPasswords {
  bool has_items = false;  // an `items` member that is not null
  std::map<std::string, std::string, std::less<>> items, playlist_urls, epg_urls;
};

CoreError refuse(const char* sentence) { return CoreError::message(sentence); }

constexpr const char* kDamaged = "This file is not a KORVANTE backup, or it is damaged.";
constexpr const char* kNotBackup = "This file is not a KORVANTE backup.";
constexpr const char* kNewer = "This backup was made by a newer version of KORVANTE.";
constexpr const char* kTwice = "The backup lists a playlist twice.";
constexpr const char* kSixProfiles = "The backup has more than six profiles.";

// The checks' order when a file fails more than one: the first that applies is the one said.
enum class Rank { Parse, Format, Version, Twice, Profiles, Damaged };

// The common part of the streaming readers below: the caps on nesting and on each text, and the values
// as the lenient readers see them. `Derived` answers member(name), scalar(value or none), open(is an
// object), closed() and too_large(); `depth_` counts the lists and objects open, the value's own included.
template <class Derived>
class CappedSax {
 public:
  bool null() {
    was_null_ = true;
    const bool go_on = self().scalar(std::nullopt);
    was_null_ = false;
    return go_on;
  }
  bool boolean(bool b) { return self().scalar(Scalar(b)); }
  bool number_integer(json::number_integer_t n) { return self().scalar(Scalar(static_cast<int64_t>(n))); }
  bool number_unsigned(json::number_unsigned_t n) {
    if (n > static_cast<uint64_t>(INT64_MAX)) return self().scalar(std::nullopt);
    return self().scalar(Scalar(static_cast<int64_t>(n)));
  }
  bool number_float(json::number_float_t, const json::string_t&) { return self().scalar(std::nullopt); }
  bool string(json::string_t& s) {
    if (s.size() > kMaxBackupTextBytes) return self().too_large();
    return self().scalar(Scalar(std::move(s)));
  }
  bool binary(json::binary_t&) { return self().scalar(std::nullopt); }
  bool key(json::string_t& s) {
    if (s.size() > kMaxBackupTextBytes) return self().too_large();
    return self().member(s);
  }
  bool start_object(std::size_t) { return ++depth_ <= kMaxBackupDepth ? self().open(true) : self().too_large(); }
  bool start_array(std::size_t) { return ++depth_ <= kMaxBackupDepth ? self().open(false) : self().too_large(); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return self().too_large(); }

 protected:
  int depth_ = 0;
  // A list or object whose contents are not read: its values pass the caps and are dropped.
  int skip_from_ = 0;
  // While scalar() sees a JSON null, which is missing to every reader but tells one member from another.
  bool was_null_ = false;
  bool skipping() const { return skip_from_ > 0; }
  void skip() { skip_from_ = depth_; }

 private:
  Derived& self() { return static_cast<Derived&>(*this); }
  bool close() {
    bool go_on = true;
    if (skip_from_ == depth_)
      skip_from_ = 0;
    else if (!skipping())
      go_on = self().closed();
    --depth_;
    return go_on;
  }
};

// A small JSON text inside the document (the settings, the opened passwords) read for the members of its
// top-level object. Depth 1 is that object, depth 2 a value of one of its members.
class SettingsReader : public CappedSax<SettingsReader> {
 public:
  bool ok = true;
  BackupSettings settings;
  bool too_large() { return ok = false; }
  bool member(const std::string& k) {
    if (depth_ == 1 && !skipping()) key_ = k;
    return true;
  }
  bool open(bool) {
    if (!skipping() && depth_ > 1) skip();
    return true;
  }
  bool closed() { return true; }
  bool scalar(std::optional<Scalar> v) {
    if (skipping() || depth_ != 1) return true;
    const bool* b = v ? std::get_if<bool>(&*v) : nullptr;
    if (key_ == "protectSettings") settings.protect_settings = b ? std::optional(*b) : std::nullopt;
    if (key_ == "protectPlaylists") settings.protect_playlists = b ? std::optional(*b) : std::nullopt;
    if (key_ == "unlockDuration") {
      const std::string* t = v ? std::get_if<std::string>(&*v) : nullptr;
      settings.unlock_duration = t ? std::optional(*t) : std::nullopt;
    }
    return true;
  }

 private:
  std::string key_;
};

// The opened passwords: the text values of the three maps, at most a few for each playlist the file can hold.
class SavedReader : public CappedSax<SavedReader> {
 public:
  static constexpr size_t kMostEntries = 2 * kMaxBackupPlaylists;
  bool ok = true;
  SavedPasswords saved;
  bool too_large() { return ok = false; }
  bool member(const std::string& k) {
    if (skipping()) return true;
    if (depth_ == 1) {
      map_ = nullptr;
      top_key_ = k;
    }
    if (depth_ == 2 && map_) key_ = k;
    return true;
  }
  bool open(bool object) {
    if (skipping()) return true;
    if (depth_ == 2) {
      // A value that is not an object has no entries to read.
      map_ = !object                      ? nullptr
             : top_key_ == "items"        ? &saved.items
             : top_key_ == "playlistUrls" ? &saved.playlist_urls
             : top_key_ == "epgUrls"      ? &saved.epg_urls
                                          : nullptr;
      if (top_key_ == "items") saved.has_items = true;
      if (map_)
        map_->clear();  // a repeated member replaces the earlier one
      else
        skip();
    } else if (depth_ > 2) {
      if (map_) map_->erase(key_);
      skip();
    }
    return true;
  }
  bool closed() {
    if (depth_ == 2) map_ = nullptr;
    return true;
  }
  bool scalar(std::optional<Scalar> v) {
    if (skipping()) return true;
    if (depth_ == 1) {
      if (top_key_ == "items") saved.has_items = !was_null_;
      if (top_key_ == "items") saved.items.clear();
      if (top_key_ == "playlistUrls") saved.playlist_urls.clear();
      if (top_key_ == "epgUrls") saved.epg_urls.clear();
    }
    if (depth_ != 2 || !map_) return true;
    if (auto* t = v ? std::get_if<std::string>(&*v) : nullptr) {
      (*map_)[key_] = std::move(*t);
      if (map_->size() > kMostEntries) return ok = false;
    } else {
      map_->erase(key_);
    }
    return true;
  }

 private:
  std::string top_key_, key_;
  std::map<std::string, std::string, std::less<>>* map_ = nullptr;
};

}  // namespace

// A checked document: what the restore reads of it, and nothing else.
struct BackupTree {
  std::optional<std::string> format;
  std::optional<bool> ask_who;
  std::optional<std::string> sealed;
  BackupSettings settings;
  std::array<std::vector<Entry>, kListCount> lists;
  bool has_list[kListCount] = {};
  SavedPasswords saved;
};

namespace {

// The document read as it streams, keeping only what the restore reads. A check that fails stops the read
// at once unless a check said before it in the order above may still apply further on; the entries after
// a refusal are not kept.
class BackupReader : public CappedSax<BackupReader> {
 public:
  explicit BackupReader(BackupTree& tree) : tree_(tree) {}

  struct Refusal {
    Rank rank;
    std::string sentence;
  };
  const std::optional<Refusal>& refusal() const { return refusal_; }

  bool too_large() { return refuse(Rank::Parse, kDamaged), false; }

  bool member(const std::string& k) {
    if (skipping()) return true;
    if (depth_ == 1) {
      top_ = k;
      list_ = kListCount;
      for (size_t i = 0; i < kListCount; ++i)
        if (list_rules()[i].name == k) list_ = i;
      // A document that names its format, version or a list twice is not one a backup writes.
      if (list_ != kListCount || k == "format" || k == "schemaVersion")
        if (!named_.insert(k).second) return too_large();
    } else if (depth_ == 3 && in_entry_) {
      entry_key_ = nullptr;
      for (const MemberRule& m : list_rules()[list_].members)
        if (m.name == k) entry_key_ = &m;
    }
    return true;
  }

  bool open(bool object) {
    if (skipping()) return true;
    if (depth_ == 1) {
      if (!object) return refuse(Rank::Format, kNotBackup);
      top_is_object_ = true;
    } else if (depth_ == 2) {
      if (top_ == "format") return skip(), refuse(Rank::Format, kNotBackup);
      if (list_ == kListCount || object) return skip(), true;
      tree_.has_list[list_] = true;
      in_list_ = true;
    } else if (depth_ == 3 && in_list_) {
      if (!object) return skip(), entry_done(false);
      in_entry_ = true;
      entry_.members.clear();
      entry_key_ = nullptr;
    } else if (depth_ == 4 && in_entry_) {
      if (entry_key_) entry_.set(entry_key_->name, std::nullopt);
      skip();
    } else {
      skip();
    }
    return true;
  }

  bool closed() {
    if (depth_ == 3 && in_entry_) {
      in_entry_ = false;
      return entry_done(true);
    }
    if (depth_ == 2 && in_list_) {
      in_list_ = false;
      list_done_[list_] = true;
      return go_on();
    }
    if (depth_ == 1) return document_done();
    return true;
  }

  bool scalar(std::optional<Scalar> v) {
    if (skipping()) return true;
    if (depth_ == 0) return refuse(Rank::Format, kNotBackup);
    if (depth_ == 1) return top_scalar(std::move(v));
    if (depth_ == 2 && in_list_) return entry_done(false);
    if (depth_ == 3 && in_entry_ && entry_key_) {
      if (v && !fits(entry_key_->rule, *v)) v.reset();
      entry_.set(entry_key_->name, std::move(v));
    }
    return true;
  }

 private:
  // Keeps the refusal that comes first in the order; true while the read must go on for an earlier one.
  bool refuse(Rank rank, std::string_view sentence) {
    if (!refusal_ || rank < refusal_->rank) refusal_ = Refusal{rank, std::string(sentence)};
    return go_on();
  }
  bool go_on() const {
    if (!refusal_) return true;
    const Rank r = refusal_->rank;
    return (r > Rank::Format && !named_.contains("format")) ||
           (r > Rank::Version && !named_.contains("schemaVersion")) || (r > Rank::Twice && !list_done_[kPlaylists]) ||
           (r > Rank::Profiles && !list_done_[kProfiles]);
  }

  bool top_scalar(std::optional<Scalar> v) {
    const auto text = [&]() -> std::optional<std::string> {
      if (auto* t = v ? std::get_if<std::string>(&*v) : nullptr) return std::move(*t);
      return std::nullopt;
    };
    if (top_ == "format") {
      tree_.format = text();
      if (tree_.format != kBackupFormat) return refuse(Rank::Format, kNotBackup);
    } else if (top_ == "schemaVersion") {
      auto* n = v ? std::get_if<int64_t>(&*v) : nullptr;
      if (n && *n > kBackupSchemaVersion) return refuse(Rank::Version, kNewer);
    } else if (top_ == "askWhoIsWatching") {
      auto* b = v ? std::get_if<bool>(&*v) : nullptr;
      tree_.ask_who = b ? std::optional(*b) : std::nullopt;
    } else if (top_ == "encryptedCredentials") {
      tree_.sealed = text();
    } else if (top_ == "settingsJson") {
      tree_.settings = {};
      if (auto t = text()) {
        SettingsReader reader;
        if (json::sax_parse(*t, &reader) && reader.ok) tree_.settings = reader.settings;
      }
    }
    return go_on();
  }

  // An entry of the current list has ended; `object` is false for one that is not an object, which reads
  // with every member missing.
  bool entry_done(bool object) {
    const ListRule& rule = list_rules()[list_];
    // After a refusal only the keys of the playlists (for a repeat) and the number of profiles still count.
    if (refusal_ && !(list_ == kPlaylists && refusal_->rank > Rank::Twice) &&
        !(list_ == kProfiles && refusal_->rank > Rank::Profiles))
      return go_on();
    if (++counts_[list_] + restored_with(list_) > rule.most) {
      if (list_ == kProfiles) return refuse(Rank::Profiles, kSixProfiles);
      refuse(Rank::Parse, "This backup is damaged: it lists more than " + std::to_string(rule.most) + " " +
                              std::string(rule.noun) + ", more than any library holds.");
      return false;
    }
    if (!object) entry_.members.clear();
    if (list_ == kPlaylists) {
      // Two entries without a usable key are a repeat too.
      if (!playlist_keys_.insert(read_int(entry_, "key", -1)).second) return refuse(Rank::Twice, kTwice);
      if (!read_int(entry_, "key") || !read_text(entry_, "type")) return refuse(Rank::Damaged, kDamaged);
    } else if (list_ == kProfiles) {
      if (!read_int(entry_, "key")) return refuse(Rank::Damaged, kDamaged);
    }
    if (refusal_) return go_on();
    // Entries that are not objects restore nothing.
    if (object || list_ == kPlaylists || list_ == kProfiles)
      tree_.lists[list_].push_back(
          Entry{{std::make_move_iterator(entry_.members.begin()), std::make_move_iterator(entry_.members.end())}});
    return true;
  }

  bool document_done() {
    if (!top_is_object_ || tree_.format != kBackupFormat) return refuse(Rank::Format, kNotBackup);
    // Every backup writes these; a document without them would empty the library in the guise of a restore.
    if (!tree_.has_list[kPlaylists] || !tree_.has_list[kProfiles]) return refuse(Rank::Damaged, kDamaged);
    return go_on();
  }

  BackupTree& tree_;
  std::optional<Refusal> refusal_;
  std::set<std::string, std::less<>> named_;
  std::string top_;
  size_t list_ = kListCount;
  bool top_is_object_ = false, in_list_ = false, in_entry_ = false;
  Entry entry_;
  const MemberRule* entry_key_ = nullptr;
  // The entries of the list the current one is restored into with it: the older lists of the first
  // profile's flags go into the flags of every profile.
  size_t restored_with(size_t list) const {
    switch (list) {
      case kChannelFlags:
        return counts_[kChannelPrefs];
      case kChannelPrefs:
        return counts_[kChannelFlags];
      case kGroupFlags:
        return counts_[kGroups];
      case kGroups:
        return counts_[kGroupFlags];
      default:
        return 0;
    }
  }

  std::array<size_t, kListCount> counts_{};
  std::array<bool, kListCount> list_done_{};
  std::set<int64_t> playlist_keys_;
};

template <class... A>
Status run(Db& db, const char* sql, const A&... args) {
  KR_TRY_ASSIGN(auto st, db.prepare(sql));
  return st.bind_all(args...).run();
}

// A flag row with both switches off is no row at all.
Status put_flag(Db& db, int64_t profile, std::string_view kind, const std::string& ref, bool hidden, bool locked) {
  if (!hidden && !locked) return {};
  return run(db, "INSERT OR REPLACE INTO flags(profile_id, kind, ref, hidden, locked) VALUES (?1, ?2, ?3, ?4, ?5)",
             profile, kind, ref, hidden, locked);
}

// The entries in `key` order, equal keys in document order; the entries themselves stay where they are.
std::vector<const Entry*> sorted_by(const std::vector<Entry>& list, std::string_view key) {
  std::vector<const Entry*> out;
  out.reserve(list.size());
  for (const Entry& e : list) out.push_back(&e);
  std::stable_sort(out.begin(), out.end(),
                   [&](const Entry* a, const Entry* b) { return read_int(*a, key, 0) < read_int(*b, key, 0); });
  return out;
}

// The document as the parser pulls it, ended early where a run of number bytes outside a text is longer than any
// number a backup writes: the parser would gather the whole run in memory before it could say it is too long,
// and the early end is a damaged file as any other cut one is.
class NumberCappedIter {
 public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  static constexpr size_t kMaxNumberBytes = 64;

  NumberCappedIter(const char* p, const char* end) : p_(p), end_(end) {}
  reference operator*() const { return *p_; }
  NumberCappedIter& operator++() {
    const char c = *p_++;
    if (in_text_) {
      if (escaped_)
        escaped_ = false;
      else if (c == '\\')
        escaped_ = true;
      else if (c == '"')
        in_text_ = false;
    } else if (c == '"') {
      in_text_ = true;
      run_ = 0;
    } else if ((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E') {
      if (++run_ > kMaxNumberBytes) p_ = end_;
    } else {
      run_ = 0;
    }
    return *this;
  }
  NumberCappedIter operator++(int) {
    NumberCappedIter old = *this;
    ++*this;
    return old;
  }
  bool operator==(const NumberCappedIter& o) const { return p_ == o.p_; }
  bool operator!=(const NumberCappedIter& o) const { return p_ != o.p_; }

 private:
  const char* p_;
  const char* end_;
  size_t run_ = 0;
  bool in_text_ = false;
  bool escaped_ = false;
};

std::optional<std::string> saved_text(const std::map<std::string, std::string, std::less<>>& map, int64_t key) {
  auto it = map.find(std::to_string(key));
  return it == map.end() ? std::nullopt : std::optional(it->second);
}

}  // namespace

std::optional<std::string> remap_channel_ref(std::string_view ref, const std::map<int64_t, int64_t>& playlist_ids) {
  auto parts = split_channel_ref(ref);
  if (!parts) return std::nullopt;
  auto id = playlist_ids.find(parts->first);
  if (id == playlist_ids.end()) return std::nullopt;
  return std::to_string(id->second) + ":" + std::string(parts->second);
}

Result<CheckedBackup> check_backup(std::string_view document, std::optional<std::string_view> passphrase) {
  if (document.size() > kMaxBackupBytes) return fail(refuse(kDamaged));
  auto tree = std::make_shared<BackupTree>();
  {
    BackupReader reader(*tree);
    const char* end = document.data() + document.size();
    (void)json::sax_parse(NumberCappedIter(document.data(), end), NumberCappedIter(end, end), &reader);
    if (reader.refusal()) return fail(CoreError::message(reader.refusal()->sentence));
  }

  CheckedBackup checked;
  checked.carries_sealed_passwords = tree->sealed.has_value();
  if (tree->sealed && passphrase && !passphrase->empty()) {
    auto opened = decrypt_credentials(*passphrase, *tree->sealed);
    if (!opened) return fail(refuse("Wrong passphrase for the saved passwords."));
    SavedReader reader;
    if (!json::sax_parse(*opened, &reader) || !reader.ok) return fail(refuse("The saved passwords are damaged."));
    tree->saved = std::move(reader.saved);
  }
  for (const Entry* p : sorted_by(tree->lists[kPlaylists], "position")) {
    // A playlist of a kind this program does not know is left out, as the import leaves it out.
    const Provider* kind = provider_named(read_text(*p, "type", ""));
    if (!kind) continue;
    checked.playlist_names.push_back(read_text(*p, "name", "Playlist"));
    if (kind->secret == SecretKind::AccountPassword) checked.account_names.push_back(checked.playlist_names.back());
    if (kind->secret == SecretKind::DeviceRecord) checked.portal_names.push_back(checked.playlist_names.back());
    if (kind->secret == SecretKind::LinkPassword && is_masked_address(read_text(*p, "url", "")))
      checked.link_names.push_back(checked.playlist_names.back());
  }
  checked.tree = std::move(tree);
  return checked;
}

Result<ImportOutcome> import_backup(Db& db, std::string_view document, std::optional<std::string_view> passphrase) {
  KR_TRY_ASSIGN(auto checked, check_backup(document, passphrase));
  return import_backup(db, checked);
}

namespace {

using IdMap = std::map<int64_t, int64_t>;
using Saved = std::map<std::string, std::string, std::less<>>;

// The profiles in key order, the first as profile 1 (a "Main" one when the backup has none): backup key to id.
Result<IdMap> import_profiles(Db& db, const std::vector<Entry>& profiles) {
  IdMap profile_ids;
  static const Entry kMain{{{"key", int64_t{0}}, {"name", "Main"}, {"color", "cyan"}, {"isKids", false}}};
  std::vector<const Entry*> profile_order = sorted_by(profiles, "key");
  if (profile_order.empty()) profile_order.push_back(&kMain);
  for (size_t i = 0; i < profile_order.size(); ++i) {
    const Entry& p = *profile_order[i];
    const std::string name = take_chars(trim(read_text(p, "name", "Profile")), 20);
    const std::string colour = read_text(p, "color", "cyan");
    const bool kids = read_flag(p, "isKids", false);
    if (i == 0) {
      KR_TRY_VOID(run(db,
                      "INSERT INTO profiles(id, name, color, is_kids, position, created_at) VALUES (1, ?1, ?2, ?3, 0, "
                      "?4)",
                      name, colour, kids, now_ms()));
      profile_ids[read_int(p, "key", 0)] = 1;
    } else {
      KR_TRY_VOID(run(db,
                      "INSERT INTO profiles(name, color, is_kids, position, created_at) VALUES (?1, ?2, ?3, ?4, ?5)",
                      name, colour, kids, static_cast<int64_t>(i), now_ms()));
      profile_ids[read_int(p, "key", 0)] = db.last_insert_rowid();
    }
  }
  return profile_ids;
}

// The playlists of the kinds the library knows, in their order: backup key to id. Their passwords go into
// the outcome for the credential store.
Result<IdMap> import_playlists(Db& db, const std::vector<Entry>& playlists, const SavedPasswords& saved,
                               ImportOutcome& outcome) {
  IdMap playlist_ids;
  for (const Entry* entry : sorted_by(playlists, "position")) {
    const Entry& p = *entry;
    const int64_t key = read_int(p, "key", 0);
    const std::string type = read_text(p, "type", "");
    const Provider* kind = provider_named(type);
    if (!kind) continue;
    std::string url = saved_text(saved.playlist_urls, key).value_or(read_text(p, "url", ""));
    BackupCredentials credentials;
    if (auto item = saved_text(saved.items, key); item && item->size() >= 2) credentials = read_backup_item(*item);
    // The library keeps an M3U account link without its password, which goes to the credential store. A
    // masked link's "***" is no password: it is kept as it is, to be typed again.
    if (kind->secret == SecretKind::LinkPassword && !is_masked_address(url)) {
      if (auto password = jobs::link_password(url)) {
        url = jobs::strip_link_password(url);
        credentials.secret = *password;
      }
    }
    KR_TRY_VOID(run(db,
                    "INSERT INTO playlists(name, kind, url, username, enabled, position, time_offset_minutes) VALUES "
                    "(?1, ?2, ?3, ?4, ?5, ?6, ?7)",
                    read_text(p, "name", "Playlist"), type, url, credentials.username, read_flag(p, "enabled", true),
                    read_int(p, "position", 0), read_int(p, "timeOffsetMinutes", 0)));
    const int64_t id = db.last_insert_rowid();
    playlist_ids[key] = id;
    outcome.playlist_secrets.emplace_back(id, credentials.secret);
  }
  return playlist_ids;
}

// Each playlist's guide address from its assignment; a masked address is left out.
Status import_guide_links(Db& db, const BackupTree& tree, const IdMap& playlist_ids) {
  std::map<int64_t, std::string> guide_addresses;
  for (const Entry& source : tree.lists[kEpgSources]) {
    auto key = read_int(source, "key");
    if (!key) continue;
    auto address = saved_text(tree.saved.epg_urls, *key);
    if (!address) address = read_text(source, "url");
    if (!address || is_masked_address(*address)) continue;
    guide_addresses[*key] = *address;
  }
  for (const Entry& a : tree.lists[kAssignments]) {
    auto playlist_key = read_int(a, "playlistKey");
    auto epg_key = read_int(a, "epgKey");
    if (!playlist_key || !epg_key) continue;
    auto id = playlist_ids.find(*playlist_key);
    auto address = guide_addresses.find(*epg_key);
    if (id == playlist_ids.end() || address == guide_addresses.end()) continue;
    KR_TRY_VOID(run(db, "UPDATE playlists SET epg_url = ?2 WHERE id = ?1", id->second, address->second));
  }

  return {};
}

// The imported id of an entry's profile, none when that profile did not come in.
std::optional<int64_t> profile_of(const IdMap& profile_ids, const Entry& entry) {
  auto it = profile_ids.find(read_int(entry, "profile", 0));
  return it == profile_ids.end() ? std::nullopt : std::optional(it->second);
}

// Favourites, history and watch-later entries of the profiles and playlists that came in.
Status import_marks(Db& db, const BackupTree& tree, const IdMap& profile_ids, const IdMap& playlist_ids) {
  for (const Entry& f : tree.lists[kFavorites]) {
    auto profile = profile_of(profile_ids, f);
    auto ref = remap_channel_ref(read_text(f, "ref", ""), playlist_ids);
    if (!profile || !ref) continue;
    KR_TRY_VOID(
        run(db,
            "INSERT OR IGNORE INTO favorites(profile_id, kind, ref, position, added_at) VALUES (?1, ?2, ?3, ?4, "
            "?5)",
            *profile, read_text(f, "kind", "CHANNEL"), *ref, read_int(f, "position", 0), read_int(f, "addedAt", 0)));
  }
  for (const Entry& h : tree.lists[kHistory]) {
    auto profile = profile_of(profile_ids, h);
    auto ref = remap_channel_ref(read_text(h, "ref", ""), playlist_ids);
    if (!profile || !ref) continue;
    KR_TRY_VOID(run(db,
                    "INSERT OR REPLACE INTO history(profile_id, kind, ref, title, last_watched_at, position_ms, "
                    "duration_ms, total_watch_ms) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
                    *profile, read_text(h, "kind", "CHANNEL"), *ref, read_text(h, "title", ""),
                    read_int(h, "lastWatchedAt", 0), read_int(h, "positionMs", 0), read_int(h, "durationMs", 0),
                    read_int(h, "totalWatchMs", 0)));
  }
  for (const Entry& w : tree.lists[kWatchLater]) {
    auto profile = profile_of(profile_ids, w);
    auto ref = remap_channel_ref(read_text(w, "channelRef", ""), playlist_ids);
    if (!profile || !ref) continue;
    KR_TRY_VOID(run(db,
                    "INSERT OR IGNORE INTO watch_later(profile_id, channel_ref, start_ms, end_ms, title, channel_name, "
                    "epg_id, description, added_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)",
                    *profile, *ref, read_int(w, "startMs", 0), read_int(w, "endMs", 0), read_text(w, "title", ""),
                    read_text(w, "channelName", ""), read_text(w, "epgId"), read_text(w, "description"),
                    read_int(w, "addedAt", 0)));
  }

  return {};
}

// Hidden and locked channels and groups, per profile and the older form of the first profile's.
Status import_flags(Db& db, const BackupTree& tree, const IdMap& profile_ids, const IdMap& playlist_ids) {
  const auto channel_ref_of = [&](const Entry& entry) -> std::optional<std::string> {
    auto key = read_int(entry, "playlistKey");
    if (!key) return std::nullopt;
    auto id = playlist_ids.find(*key);
    if (id == playlist_ids.end()) return std::nullopt;
    return std::to_string(id->second) + ":" + read_text(entry, "sourceKey", "");
  };
  for (const Entry& f : tree.lists[kChannelFlags]) {
    auto profile = profile_of(profile_ids, f);
    auto ref = channel_ref_of(f);
    if (!profile || !ref) continue;
    KR_TRY_VOID(put_flag(db, *profile, "CHANNEL", *ref, read_flag(f, "hidden", false), read_flag(f, "blocked", false)));
  }
  for (const Entry& g : tree.lists[kGroupFlags]) {
    auto profile = profile_of(profile_ids, g);
    if (!profile) continue;
    KR_TRY_VOID(put_flag(db, *profile, "GROUP", read_text(g, "groupName", ""), read_flag(g, "hidden", false),
                         read_flag(g, "blocked", false)));
  }
  for (const Entry& g : tree.lists[kGroups])
    KR_TRY_VOID(put_flag(db, 1, "GROUP", read_text(g, "name", ""), read_flag(g, "hidden", false),
                         read_flag(g, "blocked", false)));
  for (const Entry& c : tree.lists[kChannelPrefs]) {
    auto ref = channel_ref_of(c);
    if (!ref) continue;
    KR_TRY_VOID(put_flag(db, 1, "CHANNEL", *ref, read_flag(c, "hidden", false), read_flag(c, "blocked", false)));
  }

  return {};
}

// The profile choice at start and the protection settings.
Status import_settings(Db& db, const BackupTree& tree, bool had_profiles) {
  if (had_profiles) KR_TRY_VOID(setting::write(db, setting::kAskWho, tree.ask_who.value_or(true)));
  KR_TRY_VOID(setting::write(db, setting::kActiveProfile, 1));
  const BackupSettings& settings = tree.settings;
  if (settings.protect_settings) KR_TRY_VOID(setting::write(db, setting::kProtectSettings, *settings.protect_settings));
  if (settings.protect_playlists)
    KR_TRY_VOID(setting::write(db, setting::kProtectPlaylists, *settings.protect_playlists));
  if (const auto& name = settings.unlock_duration) {
    auto it = std::find(kUnlockDurationNames.begin(), kUnlockDurationNames.end(), *name);
    if (it != kUnlockDurationNames.end())
      KR_TRY_VOID(setting::write(db, setting::kUnlockDuration, it - kUnlockDurationNames.begin()));
  }
  return {};
}

}  // namespace

namespace {

Result<ImportOutcome> replace_library(Db& db, const CheckedBackup& backup) {
  const BackupTree& tree = *backup.tree;
  const std::vector<Entry>& profiles = tree.lists[kProfiles];

  ImportOutcome outcome;
  outcome.has_saved_passwords = tree.saved.has_items;
  KR_TRY_ASSIGN(auto before, list_playlists(db));
  for (const Playlist& p : before) outcome.replaced_playlist_ids.push_back(p.id);

  // The playlists' guide files go once the library no longer names them.
  KR_TRY_ASSIGN(const auto guide_files, named_guide_files(db));
  KR_TRY_ASSIGN(auto tx, sql::Transaction::begin(db));
  // The playlists' guides go with them: the ones the backup brings may be given their ids.
  {
    QuickDrops quick(db);
    KR_TRY_ASSIGN(const auto guides, playlists_with_guides(db));
    for (int64_t id : guides) KR_TRY_VOID(drop_guide_tables(db, id));
    for (int64_t id : outcome.replaced_playlist_ids) KR_TRY_VOID(drop_guide_tables(db, id));
  }
  for (const char* sql :
       {"DELETE FROM favorites", "DELETE FROM history", "DELETE FROM flags", "DELETE FROM watch_later",
        "DELETE FROM search_history", "DELETE FROM playlists", "DELETE FROM profiles"})
    KR_TRY_VOID(db.exec(sql));

  KR_TRY_ASSIGN(const IdMap profile_ids, import_profiles(db, profiles));
  KR_TRY_ASSIGN(const IdMap playlist_ids, import_playlists(db, tree.lists[kPlaylists], tree.saved, outcome));
  KR_TRY_VOID(import_guide_links(db, tree, playlist_ids));
  KR_TRY_VOID(import_marks(db, tree, profile_ids, playlist_ids));
  KR_TRY_VOID(import_flags(db, tree, profile_ids, playlist_ids));
  KR_TRY_VOID(import_settings(db, tree, !profiles.empty()));
  KR_TRY_VOID(tx.commit());
  remove_unnamed_guide_files(db, guide_files);
  return outcome;
}

}  // namespace

Result<ImportOutcome> import_backup(Db& db, const CheckedBackup& backup) {
  if (!backup.tree) return fail(refuse(kDamaged));
  auto outcome = replace_library(db, backup);
  // The transaction has been rolled back: the library is as it was.
  if (!outcome && is_disk_full(outcome.error()))
    return fail(refuse("The disk is full, so the backup could not be restored and the library you had is kept."));
  return outcome;
}

}  // namespace kr
