/*
 * Reads and writes the ad engine's saved state as JSON. parse_state runs read_state over the
 * document, with read_map handling the objects whose keys are data, and state_json writes the same
 * keys back by hand. The two directions share no table of types, so a change to AdState has to be
 * made in kStateFields, read_state and state_json alike.
 */
#include "ads/ad_state.h"

#include "ads/json_fields.h"

namespace kr::ads {

namespace {

using sync::JsonError;
using sync::JsonNode;
using sync::RecordReader;

// read_state takes these fields by position, so the order must agree with its indexes.
const std::vector<const char*> kStateFields = {"etag",          "lastCheckMs",      "counts",      "lastShown",
                                               "lastPauseMs",   "pauseDay",         "pausesToday", "lastFullscreenMs",
                                               "fullscreenDay", "fullscreensToday", "pending",     "firstRunMs"};

// An object whose values `read` takes one by one; a key given twice is a fault.
template <class V, class Read>
bool read_map(const JsonNode* n, std::map<std::string, V>& out, JsonError& error, Read&& read) {
  // An absent map is no fault and leaves the target as it was, which is empty for a fresh AdState.
  if (!n) return true;
  if (n->type != JsonNode::Type::Object) return sync::json_type_error(*n, "a map", error);
  for (size_t m = 0; m < n->members.size(); ++m) {
    V value{};
    if (!read(n->members[m].second, value, error)) return false;
    // emplace leaves an existing entry alone and reports false, which is how a repeated key shows.
    // key_ends runs parallel to members and gives the place for the error.
    if (!out.emplace(n->members[m].first, std::move(value)).second) {
      error = JsonError{"duplicate key `" + n->members[m].first + "`", n->key_ends[m]};
      return false;
    }
  }
  return true;
}

// Both fields may be absent: an empty object reads as a total of 0 with no days.
bool read_count(const JsonNode& n, AdCount& out, JsonError& error) {
  if (n.type != JsonNode::Type::Object) return sync::json_type_error(n, "struct AdCount", error);
  RecordReader r(n, "AdCount", {"total", "days"}, error);
  return r.ok() && opt_i32(r.field(0), out.total, error) &&
         read_map(r.field(1), out.days, error,
                  [](const JsonNode& v, int32_t& o, JsonError& e) { return sync::read_i32(v, o, e); });
}

bool read_tally(const JsonNode& n, AdTally& out, JsonError& error) {
  if (n.type != JsonNode::Type::Object) return sync::json_type_error(n, "struct AdTally", error);
  RecordReader r(n, "AdTally", {"views", "opens"}, error);
  return r.ok() && opt_i32(r.field(0), out.views, error) && opt_i32(r.field(1), out.opens, error);
}

bool read_state(const JsonNode& node, AdState& s, JsonError& error) {
  if (node.type != JsonNode::Type::Object) return sync::json_type_error(node, "struct AdState", error);
  RecordReader r(node, "AdState", kStateFields, error);
  if (!r.ok()) return false;
  // Passes the field on as it is, without the given() step that read_feed uses, so the readers
  // below see each value that is present.
  const auto f = [&](size_t i) { return r.field(i); };
  return sync::read_opt_string(f(0), s.etag, error) && opt_i64(f(1), s.last_check_ms, error) &&
         read_map(f(2), s.counts, error, read_count) &&
         read_map(f(3), s.last_shown, error,
                  [](const JsonNode& v, std::string& o, JsonError& e) { return sync::read_string(v, o, e); }) &&
         opt_i64(f(4), s.last_pause_ms, error) && opt_text(f(5), s.pause_day, error) &&
         opt_i32(f(6), s.pauses_today, error) && opt_i64(f(7), s.last_fullscreen_ms, error) &&
         opt_text(f(8), s.fullscreen_day, error) && opt_i32(f(9), s.fullscreens_today, error) &&
         read_map(f(10), s.pending, error,
                  [](const JsonNode& v, std::map<std::string, AdTally>& o, JsonError& e) {
                    // pending is a map of maps, from day to tally key to AdTally, so the outer
                    // read_map calls itself on each day's value. v exists here, so the null case
                    // of read_map does not arise.
                    return read_map(&v, o, e, read_tally);
                  }) &&
         opt_i64(f(11), s.first_run_ms, error);
}

// Writes the name unescaped, so it is only for the fixed names in this code. Keys that come from
// data go through append_json_string in write_map.
void key(std::string& out, const char* name) {
  out.push_back('"');
  out.append(name);
  out.append("\":");
}

template <class V, class Write>
void write_map(std::string& out, const std::map<std::string, V>& map, Write&& write) {
  // std::map iterates in key order, so equal states give the same text.
  out.push_back('{');
  bool first = true;
  for (const auto& [k, v] : map) {
    if (!first) out.push_back(',');
    first = false;
    sync::append_json_string(out, k);
    out.push_back(':');
    write(out, v);
  }
  out.push_back('}');
}

}  // namespace

std::expected<AdState, std::string> parse_state(std::string_view text) {
  return read_document<AdState>(text, read_state);
}

// An AdCount with total 3 and one day "d" of 3 views comes out as {"total":3,"days":{"d":3}}.
// Separators are placed by hand: each field but the last puts a comma after its value, and the
// last closes the object.
std::string state_json(const AdState& s) {
  std::string out = "{";
  key(out, "etag");
  // A missing tag is written as null rather than left out, so the key is there in each saved
  // state.
  if (s.etag)
    sync::append_json_string(out, *s.etag);
  else
    out.append("null");
  out.push_back(',');
  key(out, "lastCheckMs");
  out += std::to_string(s.last_check_ms) + ",";
  key(out, "counts");
  write_map(out, s.counts, [](std::string& o, const AdCount& c) {
    o += "{\"total\":" + std::to_string(c.total) + ",\"days\":";
    write_map(o, c.days, [](std::string& p, int32_t v) { p += std::to_string(v); });
    o.push_back('}');
  });
  out.push_back(',');
  key(out, "lastShown");
  write_map(out, s.last_shown, [](std::string& o, const std::string& v) { sync::append_json_string(o, v); });
  out.push_back(',');
  key(out, "lastPauseMs");
  out += std::to_string(s.last_pause_ms) + ",";
  key(out, "pauseDay");
  sync::append_json_string(out, s.pause_day);
  out.push_back(',');
  key(out, "pausesToday");
  out += std::to_string(s.pauses_today) + ",";
  key(out, "lastFullscreenMs");
  out += std::to_string(s.last_fullscreen_ms) + ",";
  key(out, "fullscreenDay");
  sync::append_json_string(out, s.fullscreen_day);
  out.push_back(',');
  key(out, "fullscreensToday");
  out += std::to_string(s.fullscreens_today) + ",";
  key(out, "pending");
  // Day on the outside and tally key on the inside, the same nesting read_state expects.
  write_map(out, s.pending, [](std::string& o, const std::map<std::string, AdTally>& day) {
    write_map(o, day, [](std::string& p, const AdTally& t) {
      p += "{\"views\":" + std::to_string(t.views) + ",\"opens\":" + std::to_string(t.opens) + "}";
    });
  });
  out.push_back(',');
  key(out, "firstRunMs");
  out += std::to_string(s.first_run_ms) + "}";
  return out;
}

}  // namespace kr::ads
