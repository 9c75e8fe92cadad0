/*
 * Turns the sync messages into compact JSON text and back. Writers chain calls on one
 * ObjectWriter, which collects the object in a single string and gives it up in done(); nested
 * values are appended straight to that string. Readers go through read_capped, whose callback
 * checks that the required fields are there and then reads them one after another, stopping at the
 * first that fails. The sender label is written last and looked up apart from the other fields, so
 * a bad label does not fail its message.
 */
#include "sync/messages.h"

#include <algorithm>
#include <utility>

namespace kr::sync {

namespace {

// Builds one JSON object from left to right: num("ts", 5), text("nonce", "a") and done() give
// {"ts":5,"nonce":"a"}. Names are not checked for duplicates, and done() moves the text out, so it
// must be the last call on a writer.
class ObjectWriter {
 public:
  ObjectWriter() { out_.push_back('{'); }
  // Leaves the object waiting for a value, so exactly one must be appended before the next key()
  // or done().
  ObjectWriter& key(std::string_view name) {
    if (!first_) out_.push_back(',');
    first_ = false;
    append_json_string(out_, name);
    out_.push_back(':');
    return *this;
  }
  ObjectWriter& num(std::string_view name, int64_t v) {
    key(name).out_.append(std::to_string(v));
    return *this;
  }
  ObjectWriter& text(const char* name, std::string_view v) {
    key(name);
    append_json_string(out_, v);
    return *this;
  }
  ObjectWriter& list(const char* name, const std::vector<std::string>& v) {
    key(name).out_.push_back('[');
    for (size_t i = 0; i < v.size(); ++i) {
      if (i) out_.push_back(',');
      append_json_string(out_, v[i]);
    }
    out_.push_back(']');
    return *this;
  }
  // For values written by other functions: call key() first, then append one whole JSON value.
  // first_ is already false by then, so the next key() still puts its comma.
  std::string& raw() { return out_; }
  std::string done() {
    out_.push_back('}');
    return std::move(out_);
  }

 private:
  std::string out_;
  bool first_ = true;
};

// Every message is read with the count caps of one.
template <class T, class Read>
MessageResult<T> read_capped(std::string_view text, Read&& read) {
  return read_message<T>(text, std::forward<Read>(read), kSyncLimits);
}

// The numbers are positions in the name list given to the RecordReader. This must pass before a
// required field is dereferenced, since field() can give null for an absent one; that is why it
// stands first in the readers' && chains.
bool require_all(RecordReader& r, std::initializer_list<size_t> fields) {
  if (!r.ok()) return false;
  for (size_t f : fields)
    if (!r.require(f)) return false;
  return true;
}

// `v`: taken as 1 when absent.
bool read_version(const JsonNode* n, int32_t& out, JsonError& error) {
  out = 1;
  return !n || read_i32(*n, out, error);
}

// The two greetings differ only in the name of the id field, so the caller passes that name and a
// reference to the member of `out` it fills. Position 0, "v", is not among the required ones
// because read_version copes with its absence.
template <class Greeting>
bool read_greeting(const JsonNode& n, Greeting& out, const char* name, const char* id_field, std::string& id,
                   JsonError& error) {
  RecordReader r(n, name, {"v", id_field, "name", "kind", "accounts"}, error);
  return require_all(r, {1, 2, 3, 4}) && read_version(r.field(0), out.v, error) &&
         read_string(*r.field(1), id, error) && take_string(*r.field(2), out.name, error) &&
         read_string(*r.field(3), out.kind, error) && read_string_list(*r.field(4), out.accounts, error);
}

ObjectWriter& with_sender(ObjectWriter& w, const std::optional<SenderLabel>& sender) {
  if (sender) w.text("name", sender->name).text("kind", sender->kind);
  return w;
}

// Both texts or none: a message in the array form, or without them, has none; so has one where either is
// not text, as a peer that used the keys for something else would send.
std::optional<SenderLabel> read_sender(const JsonNode& n) {
  if (n.type != JsonNode::Type::Object) return std::nullopt;
  const JsonNode* name = nullptr;
  const JsonNode* kind = nullptr;
  // Walks the members itself instead of using a RecordReader, so a wrong type sets no error. Of
  // repeated names the first counts.
  for (const auto& m : n.members) {
    if (m.first == "name" && !name) name = &m.second;
    if (m.first == "kind" && !kind) kind = &m.second;
  }
  if (!name || !kind || name->type != JsonNode::Type::String || kind->type != JsonNode::Type::String)
    return std::nullopt;
  // A label is a device's name and kind: one of megabytes is no label, and the peer's is left as it was.
  if (name->s.size() > kMaxSenderLabelBytes || kind->s.size() > kMaxSenderLabelBytes) return std::nullopt;
  return SenderLabel{name->s, kind->s};
}

}  // namespace

std::string write_hello(const Hello& m) {
  return ObjectWriter()
      .num("v", m.v)
      .text("from", m.from)
      .text("name", m.name)
      .text("kind", m.kind)
      .list("accounts", m.accounts)
      .done();
}

std::string write_hello_reply(const HelloReply& m) {
  return ObjectWriter()
      .num("v", m.v)
      .text("id", m.id)
      .text("name", m.name)
      .text("kind", m.kind)
      .list("accounts", m.accounts)
      .done();
}

std::string write_sealed(const Sealed& m) {
  return ObjectWriter().text("from", m.from).list("accounts", m.accounts).text("data", m.data).done();
}

std::string write_state_request(const StateRequest& m) {
  ObjectWriter w;
  w.num("ts", m.ts).text("nonce", m.nonce);
  return with_sender(w, m.sender).done();
}

std::string write_state_reply(const StateReply& m) {
  ObjectWriter w;
  w.list("profiles", m.profiles).key("entries");
  write_entries(w.raw(), m.entries);
  return with_sender(w, m.sender).done();
}

std::string write_base(const BaseMap& base) {
  // Sorted, so the same base always gives the same text.
  std::vector<std::pair<std::string_view, int64_t>> sorted(base.begin(), base.end());
  // Keys are unique in the map, so the times never decide the order. The views point into `base`,
  // which outlives them.
  std::sort(sorted.begin(), sorted.end());
  ObjectWriter w;
  for (const auto& [k, v] : sorted) w.num(k, v);
  return w.done();
}

std::string write_apply_request(const ApplyRequest& m) {
  ObjectWriter w;
  w.num("ts", m.ts).text("nonce", m.nonce).key("changes");
  write_changes(w.raw(), m.changes);
  // The base goes in as a nested object, not as a quoted string.
  w.key("base").raw().append(write_base(m.base));
  return with_sender(w, m.sender).done();
}

std::optional<std::string> write_state_reply_within(const StateReply& m, size_t limit) {
  ObjectWriter w;
  w.list("profiles", m.profiles).key("entries");
  if (!write_entries(w.raw(), m.entries, limit)) return std::nullopt;
  std::string text = with_sender(w, m.sender).done();
  // Counts what came after the entries too: the sender label and the closing brace. A text of
  // exactly `limit` bytes passes.
  if (text.size() > limit) return std::nullopt;
  return text;
}

std::optional<std::string> write_apply_request_within(const ApplyRequest& m, size_t limit) {
  ObjectWriter w;
  w.num("ts", m.ts).text("nonce", m.nonce).key("changes");
  if (!write_changes(w.raw(), m.changes, limit)) return std::nullopt;
  // Members in the map's own order: sorting a large base costs time and memory, and readers take any order.
  std::string& out = w.key("base").raw();
  out.push_back('{');
  // The nested object needs its own comma flag, as the writer's first_ belongs to the outer one.
  bool first = true;
  for (const auto& [k, v] : m.base) {
    if (!first) out.push_back(',');
    first = false;
    append_json_string(out, k);
    out.push_back(':');
    out.append(std::to_string(v));
    // `out` is the whole message so far, so ts, nonce and changes count as well. Checking at each
    // member gives a huge base up at the first one that crosses the limit.
    if (out.size() > limit) return std::nullopt;
  }
  out.push_back('}');
  std::string text = with_sender(w, m.sender).done();
  if (text.size() > limit) return std::nullopt;
  return text;
}

std::string write_apply_reply(const ApplyReply& m) {
  ObjectWriter w;
  w.num("changed", m.changed);
  // With nothing left out the whole reply is as short as {"changed":3}.
  if (!m.left_out.empty()) w.list("leftOut", m.left_out);
  return w.done();
}

MessageResult<Hello> read_hello(std::string_view text) {
  return read_capped<Hello>(text, [](const JsonNode& n, Hello& out, JsonError& e) {
    return read_greeting(n, out, "Hello", "from", out.from, e);
  });
}

MessageResult<HelloReply> read_hello_reply(std::string_view text) {
  return read_capped<HelloReply>(text, [](const JsonNode& n, HelloReply& out, JsonError& e) {
    return read_greeting(n, out, "HelloReply", "id", out.id, e);
  });
}

MessageResult<Sealed> read_sealed(std::string_view text) {
  return read_capped<Sealed>(text, [](const JsonNode& n, Sealed& out, JsonError& e) {
    RecordReader r(n, "Sealed", {"from", "accounts", "data"}, e);
    return require_all(r, {0, 1, 2}) && read_string(*r.field(0), out.from, e) &&
           read_string_list(*r.field(1), out.accounts, e) && take_string(*r.field(2), out.data, e);
  });
}

MessageResult<StateRequest> read_state_request(std::string_view text) {
  return read_capped<StateRequest>(text, [](const JsonNode& n, StateRequest& out, JsonError& e) {
    RecordReader r(n, "StateRequest", {"ts", "nonce"}, e);
    out.sender = read_sender(n);
    return require_all(r, {0, 1}) && read_i64(*r.field(0), out.ts, e) && read_string(*r.field(1), out.nonce, e);
  });
}

MessageResult<StateReply> read_state_reply(std::string_view text) {
  return read_capped<StateReply>(text, [](const JsonNode& n, StateReply& out, JsonError& e) {
    RecordReader r(n, "StateReply", {"profiles", "entries"}, e);
    out.sender = read_sender(n);
    return require_all(r, {0, 1}) && read_string_list(*r.field(0), out.profiles, e) &&
           read_entries(*r.field(1), out.entries, e);
  });
}

MessageResult<ApplyRequest> read_apply_request(std::string_view text) {
  return read_capped<ApplyRequest>(text, [](const JsonNode& n, ApplyRequest& out, JsonError& e) {
    RecordReader r(n, "ApplyRequest", {"ts", "nonce", "changes", "base"}, e);
    out.sender = read_sender(n);
    return require_all(r, {0, 1, 2, 3}) && read_i64(*r.field(0), out.ts, e) && read_string(*r.field(1), out.nonce, e) &&
           read_changes(*r.field(2), out.changes, e) && read_time_map(*r.field(3), out.base, e);
  });
}

MessageResult<ApplyReply> read_apply_reply(std::string_view text) {
  return read_capped<ApplyReply>(text, [](const JsonNode& n, ApplyReply& out, JsonError& e) {
    RecordReader r(n, "ApplyReply", {"changed", "leftOut"}, e);
    // Absent and null both leave the list empty; any other value must read as a list of strings or
    // the reply fails.
    const JsonNode* left_out = r.field(1);
    return require_all(r, {0}) && read_i32(*r.field(0), out.changed, e) &&
           (!left_out || left_out->type == JsonNode::Type::Null || read_string_list(*left_out, out.left_out, e));
  });
}

// The whole text is the map itself, as write_base gives it, with no record around it.
MessageResult<BaseMap> read_base(std::string_view text) {
  return read_capped<BaseMap>(text,
                              [](const JsonNode& n, BaseMap& out, JsonError& e) { return read_time_map(n, out, e); });
}

}  // namespace kr::sync
