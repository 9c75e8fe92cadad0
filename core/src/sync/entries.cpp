#include "sync/entries.h"

#include "base/field_caps.h"
#include "base/text.h"
#include "db/marks.h"

namespace kr::sync {

namespace {

void put_key(std::string& out, bool& first, const char* name) {
  if (!first) out.push_back(',');
  first = false;
  append_json_string(out, name);
  out.push_back(':');
}

void put(std::string& out, bool& first, const char* name, int64_t v) {
  put_key(out, first, name);
  out.append(std::to_string(v));
}

void put(std::string& out, bool& first, const char* name, std::string_view v) {
  put_key(out, first, name);
  append_json_string(out, v);
}

void write_entry(std::string& out, const SyncEntry& e) {
  bool first = true;
  out.push_back('{');
  put(out, first, "key", e.key);
  put(out, first, "p", e.p);
  put(out, first, "ts", e.ts);
  if (e.f) {
    put_key(out, first, "f");
    bool inner = true;
    out.push_back('{');
    put(out, inner, "kind", e.f->kind);
    put(out, inner, "ref", e.f->ref);
    put(out, inner, "addedAt", e.f->added_at);
    out.push_back('}');
  }
  if (e.h) {
    put_key(out, first, "h");
    bool inner = true;
    out.push_back('{');
    put(out, inner, "kind", e.h->kind);
    put(out, inner, "ref", e.h->ref);
    put(out, inner, "title", e.h->title);
    put(out, inner, "lastWatchedAt", e.h->last_watched_at);
    put(out, inner, "positionMs", e.h->position_ms);
    put(out, inner, "durationMs", e.h->duration_ms);
    put(out, inner, "totalWatchMs", e.h->total_watch_ms);
    out.push_back('}');
  }
  if (e.w) {
    put_key(out, first, "w");
    bool inner = true;
    out.push_back('{');
    put(out, inner, "ref", e.w->ref);
    put(out, inner, "startMs", e.w->start_ms);
    put(out, inner, "endMs", e.w->end_ms);
    put(out, inner, "title", e.w->title);
    put(out, inner, "channelName", e.w->channel_name);
    if (e.w->epg_id) put(out, inner, "epgId", *e.w->epg_id);
    if (e.w->description) put(out, inner, "description", *e.w->description);
    put(out, inner, "addedAt", e.w->added_at);
    out.push_back('}');
  }
  out.push_back('}');
}

bool within_cap(const std::string& text, const JsonNode& n, JsonError& error) {
  if (text.size() <= kMaxEntryTextBytes) return true;
  error = JsonError{"invalid length: a text of " + std::to_string(text.size()) + " bytes, expected at most " +
                        std::to_string(kMaxEntryTextBytes),
                    n.end};
  return false;
}

bool read_text(const JsonNode& n, std::string& out, JsonError& error) {
  return read_string(n, out, error) && within_cap(out, n, error);
}

bool read_opt_text(const JsonNode* n, std::optional<std::string>& out, JsonError& error) {
  return read_opt_string(n, out, error) && (!out || within_cap(*out, *n, error));
}

bool read_fav(const JsonNode& n, WFav& out, JsonError& error) {
  RecordReader r(n, "WFav", {"kind", "ref", "addedAt"}, error);
  return r.ok() && r.require(0) && r.require(1) && r.require(2) && read_text(*r.field(0), out.kind, error) &&
         read_text(*r.field(1), out.ref, error) && read_i64(*r.field(2), out.added_at, error);
}

bool read_hist(const JsonNode& n, WHist& out, JsonError& error) {
  RecordReader r(n, "WHist", {"kind", "ref", "title", "lastWatchedAt", "positionMs", "durationMs", "totalWatchMs"},
                 error);
  if (!r.ok()) return false;
  for (size_t i = 0; i < 7; ++i)
    if (!r.require(i)) return false;
  return read_text(*r.field(0), out.kind, error) && read_text(*r.field(1), out.ref, error) &&
         read_text(*r.field(2), out.title, error) && read_i64(*r.field(3), out.last_watched_at, error) &&
         read_i64(*r.field(4), out.position_ms, error) && read_i64(*r.field(5), out.duration_ms, error) &&
         read_i64(*r.field(6), out.total_watch_ms, error);
}

bool read_later(const JsonNode& n, WLater& out, JsonError& error) {
  RecordReader r(n, "WLater", {"ref", "startMs", "endMs", "title", "channelName", "epgId", "description", "addedAt"},
                 error);
  if (!r.ok()) return false;
  for (size_t i : {0, 1, 2, 3, 4, 7})
    if (!r.require(i)) return false;
  return read_text(*r.field(0), out.ref, error) && read_i64(*r.field(1), out.start_ms, error) &&
         read_i64(*r.field(2), out.end_ms, error) && read_text(*r.field(3), out.title, error) &&
         read_text(*r.field(4), out.channel_name, error) && read_opt_text(r.field(5), out.epg_id, error) &&
         read_opt_text(r.field(6), out.description, error) && read_i64(*r.field(7), out.added_at, error);
}

template <class T, class Read>
bool read_optional_record(const JsonNode* n, std::optional<T>& out, Read read, JsonError& error) {
  out.reset();
  if (!n || n->type == JsonNode::Type::Null) return true;
  T value;
  if (!read(*n, value, error)) return false;
  out = std::move(value);
  return true;
}

constexpr int64_t kLatestMs = 4'102'444'800'000;  // 2100-01-01
constexpr int64_t kDayMs = 86'400'000;
constexpr int64_t kMaxPlayMs = 31 * kDayMs;              // a position or a duration
constexpr int64_t kMaxWatchedMs = 100LL * 366 * kDayMs;  // the time watched, added up
// A portable reference: an account id, a colon and an id that the readers keep within a title's cap.
constexpr size_t kMaxRefBytes = kMaxTitleBytes + 128;

bool a_time(int64_t t) { return t >= 0 && t <= kLatestMs; }
bool a_span(int64_t t, int64_t most) { return t >= 0 && t <= most; }
bool a_ref(const std::string& ref) { return !ref.empty() && ref.size() <= kMaxRefBytes; }

void cap(std::string& text, size_t most) { text = *capped_text(std::move(text), most, nullptr); }

}  // namespace

bool fit_entry(SyncEntry& e) {
  if (!a_time(e.ts)) return false;
  if (e.f) {
    const std::string& kind = e.f->kind;
    return (kind == kMarkChannel || kind == kMarkMovie || kind == kMarkSeries) && a_ref(e.f->ref) &&
           a_time(e.f->added_at);
  }
  if (e.h) {
    WHist& h = *e.h;
    if (!(h.kind == kMarkChannel || h.kind == kMarkMovie || h.kind == kMarkSeries || h.kind == kMarkEpisode) ||
        !a_ref(h.ref) || !a_time(h.last_watched_at) || !a_span(h.position_ms, kMaxPlayMs) ||
        !a_span(h.duration_ms, kMaxPlayMs) || !a_span(h.total_watch_ms, kMaxWatchedMs))
      return false;
    cap(h.title, kMaxTitleBytes);
    return true;
  }
  if (e.w) {
    WLater& w = *e.w;
    if (!a_ref(w.ref) || !a_time(w.start_ms) || !a_time(w.end_ms) || w.end_ms <= w.start_ms ||
        w.end_ms - w.start_ms > kMaxPlayMs || !a_time(w.added_at))
      return false;
    cap(w.title, kMaxTitleBytes);
    cap(w.channel_name, kMaxTitleBytes);
    if (w.epg_id && w.epg_id->size() > kMaxTitleBytes) w.epg_id.reset();
    if (w.description) cap(*w.description, kMaxPlotBytes);
    return true;
  }
  return false;
}

std::string normalize_profile_name(std::string_view name) { return to_lower(trim(name)); }

std::string favourite_key(std::string_view p, std::string_view kind, std::string_view ref) {
  return "f|" + std::string(p) + "|" + std::string(kind) + "|" + std::string(ref);
}
std::string history_key(std::string_view p, std::string_view kind, std::string_view ref) {
  return "h|" + std::string(p) + "|" + std::string(kind) + "|" + std::string(ref);
}
std::string watch_later_key(std::string_view p, std::string_view ref, int64_t start_ms) {
  return "w|" + std::string(p) + "|" + std::string(ref) + "|" + std::to_string(start_ms);
}

bool write_entries(std::string& out, const std::vector<SyncEntry>& entries, size_t limit) {
  out.push_back('[');
  for (size_t i = 0; i < entries.size(); ++i) {
    if (i) out.push_back(',');
    write_entry(out, entries[i]);
    if (out.size() > limit) return false;
  }
  out.push_back(']');
  return out.size() <= limit;
}

bool write_changes(std::string& out, const SyncChanges& changes, size_t limit) {
  bool first = true;
  out.push_back('{');
  if (!changes.upserts.empty()) {
    put_key(out, first, "upserts");
    if (!write_entries(out, changes.upserts, limit)) return false;
  }
  if (!changes.deletes.empty()) {
    put_key(out, first, "deletes");
    if (!write_entries(out, changes.deletes, limit)) return false;
  }
  out.push_back('}');
  return out.size() <= limit;
}

size_t written_entry_size(const SyncEntry& entry) {
  std::string text;
  write_entry(text, entry);
  return text.size();
}

bool read_entry(const JsonNode& n, SyncEntry& out, JsonError& error) {
  RecordReader r(n, "SyncEntry", {"key", "p", "ts", "f", "h", "w"}, error);
  return r.ok() && r.require(0) && r.require(1) && r.require(2) && read_text(*r.field(0), out.key, error) &&
         read_text(*r.field(1), out.p, error) && read_i64(*r.field(2), out.ts, error) &&
         read_optional_record(r.field(3), out.f, read_fav, error) &&
         read_optional_record(r.field(4), out.h, read_hist, error) &&
         read_optional_record(r.field(5), out.w, read_later, error);
}

bool read_entries(const JsonNode& n, std::vector<SyncEntry>& out, JsonError& error) {
  if (n.type != JsonNode::Type::Array) {
    return json_type_error(n, "a sequence", error);
  }
  out.clear();
  out.reserve(n.items.size());
  for (const JsonNode& item : n.items) {
    SyncEntry e;
    if (!read_entry(item, e, error)) return false;
    out.push_back(std::move(e));
  }
  return true;
}

bool read_changes(const JsonNode& n, SyncChanges& out, JsonError& error) {
  RecordReader r(n, "SyncChanges", {"upserts", "deletes"}, error);
  if (!r.ok()) return false;
  out = {};
  const auto list = [&](const JsonNode* v, std::vector<SyncEntry>& to) {
    return !v || v->type == JsonNode::Type::Null || read_entries(*v, to, error);
  };
  return list(r.field(0), out.upserts) && list(r.field(1), out.deletes);
}

}  // namespace kr::sync
