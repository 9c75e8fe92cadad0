/*
 * Turns JSON text into a tree of JsonNode and reads typed values out of it, with errors that carry
 * a byte offset. parse_json_tree drives nlohmann's SAX parser through CountingIter, which
 * publishes how far it has read; TreeBuilder takes the events and stamps each node with that
 * offset. RecordReader and the read functions then work on the finished tree, filling a JsonError
 * and returning false at the first fault. json_position turns an offset into line and column only
 * when a message is made. append_json_string serves the opposite direction, writing.
 */
#include "sync/json_reader.h"

#include <iterator>
#include <nlohmann/json.hpp>

#include "base/text.h"

namespace kr::sync {

namespace {

// Counts open arrays and objects, not scalars: 64 nested arrays pass, the 65th is refused as it
// opens. The nodes own their children, so destroying a tree recurses as deep as it nests, and this
// bounds that too.
constexpr size_t kMaxDepth = 64;

// Walks the text and tells a shared cursor how far the parser has read, so the tree can note where each
// value ended.
struct CountingIter {
  using iterator_category = std::forward_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  const char* p = nullptr;
  // Points at the caller's variable, not at a copy: the parser copies iterators, and every copy
  // has to report to the same place.
  const char** cursor = nullptr;

  reference operator*() const { return *p; }
  CountingIter& operator++() {
    ++p;
    *cursor = p;
    return *this;
  }
  CountingIter operator++(int) {
    CountingIter old = *this;
    ++*this;
    return old;
  }
  bool operator==(const CountingIter& o) const { return p == o.p; }
  bool operator!=(const CountingIter& o) const { return p != o.p; }
};

// Keeps the open containers on stack_, the innermost last. A finished value goes through put into
// the container on top, or becomes root when none is open. Returning false from an event stops the
// parser, so each refusal sets error_ first.
class TreeBuilder : public nlohmann::json_sax<nlohmann::json> {
 public:
  TreeBuilder(const char* begin, const char** cursor, const JsonLimits& limits)
      : begin_(begin), cursor_(cursor), limits_(limits) {}

  bool null() override { return put(JsonNode{}); }
  bool boolean(bool v) override {
    JsonNode n;
    n.type = JsonNode::Type::Bool;
    n.b = v;
    return put(std::move(n));
  }
  bool number_integer(number_integer_t v) override {
    JsonNode n;
    n.type = JsonNode::Type::Int;
    n.i = v;
    return put(std::move(n));
  }
  // nlohmann reports integers without a minus sign here and negative ones in number_integer, so 5
  // arrives as Unsigned and -5 as Int. Integers too large for 64 bits arrive as Float.
  bool number_unsigned(number_unsigned_t v) override {
    JsonNode n;
    n.type = JsonNode::Type::Unsigned;
    n.u = v;
    return put(std::move(n));
  }
  bool number_float(number_float_t v, const string_t&) override {
    JsonNode n;
    n.type = JsonNode::Type::Float;
    n.f = v;
    return put(std::move(n));
  }
  bool string(string_t& v) override {
    JsonNode n;
    n.type = JsonNode::Type::String;
    n.s = std::move(v);
    return put(std::move(n));
  }
  bool binary(binary_t&) override { return false; }
  bool start_object(std::size_t) override { return open(JsonNode::Type::Object); }
  bool key(string_t& k) override {
    JsonNode& top = stack_.back();
    if (top.members.size() >= limits_.max_members) {
      error_ = JsonError{"an object of more than " + std::to_string(limits_.max_members) + " members", pos()};
      return false;
    }
    // The value is not known yet, so a null node holds its place until put overwrites it. members
    // and key_ends grow together; readers index both with the same number.
    top.members.emplace_back(std::move(k), JsonNode{});
    top.key_ends.push_back(pos());
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(JsonNode::Type::Array); }
  bool end_array() override { return close(); }
  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& ex) override {
    // nlohmann's text starts with its own prefix and place; keep the description only.
    std::string text = ex.what();
    if (const size_t p = text.find("parse error"); p != std::string::npos) {
      const size_t at = text.find(": ", p);
      if (at != std::string::npos) text = text.substr(at + 2);
    }
    // The position counts characters read, the offending one included; for "[1,x]" it is 4 and the
    // offset becomes 3. Zero stays zero, as the subtraction would wrap.
    error_ = JsonError{std::move(text), position > 0 ? position - 1 : 0};
    return false;
  }

  std::optional<JsonNode> root;
  std::optional<JsonError> error_;

 private:
  size_t pos() const { return static_cast<size_t>(*cursor_ - begin_); }

  bool open(JsonNode::Type type) {
    if (stack_.size() >= kMaxDepth) {
      error_ = JsonError{"recursion limit exceeded", pos()};
      return false;
    }
    JsonNode n;
    n.type = type;
    stack_.push_back(std::move(n));
    return true;
  }
  bool close() {
    // The container must leave the stack before put runs, or it would be stored inside itself.
    JsonNode n = std::move(stack_.back());
    stack_.pop_back();
    return put(std::move(n));
  }
  // Runs right after the value's last token, which is why the cursor can be taken as its end. For
  // a container this is the closing bracket, after all its children.
  bool put(JsonNode n) {
    n.end = pos();
    if (stack_.empty()) {
      root = std::move(n);
      return true;
    }
    JsonNode& top = stack_.back();
    if (top.type == JsonNode::Type::Array && top.items.size() >= limits_.max_items && limits_.refuse_longer) {
      error_ = JsonError{"invalid length: a list of more than " + std::to_string(limits_.max_items) + " items", pos()};
      return false;
    }
    // With max_items 3 and five items, the first three are kept and left_out ends at 2. Later
    // items are still parsed in full, so faults inside them still count.
    if (top.type == JsonNode::Type::Array && top.items.size() >= limits_.max_items)
      ++top.left_out;
    else if (top.type == JsonNode::Type::Array)
      top.items.push_back(std::move(n));
    else
      top.members.back().second = std::move(n);
    return true;
  }

  const char* begin_;
  const char** cursor_;
  JsonLimits limits_;
  std::vector<JsonNode> stack_;
};

std::string describe(const JsonNode& n) {
  switch (n.type) {
    case JsonNode::Type::Null:
      return "null";
    case JsonNode::Type::Bool:
      return std::string("boolean `") + (n.b ? "true" : "false") + "`";
    case JsonNode::Type::Int:
      return "integer `" + std::to_string(n.i) + "`";
    case JsonNode::Type::Unsigned:
      return "integer `" + std::to_string(n.u) + "`";
    case JsonNode::Type::Float:
      return "floating point `" + nlohmann::json(n.f).dump() + "`";
    case JsonNode::Type::String:
      // dump quotes and escapes the text. It throws on invalid UTF-8, which the parser has already
      // refused in any text it turned into a node.
      return "string " + nlohmann::json(n.s).dump();
    case JsonNode::Type::Array:
      return "sequence";
    case JsonNode::Type::Object:
      return "map";
  }
  return "value";
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

// Returns false in every case, so a reader can return the call itself.
bool json_type_error(const JsonNode& n, const char* expected, JsonError& error) {
  error = JsonError{"invalid type: " + describe(n) + ", expected " + expected, n.end};
  return false;
}

std::expected<JsonNode, std::string> parse_json_tree(std::string_view text, const JsonLimits& limits) {
  const char* cursor = text.data();
  TreeBuilder builder(text.data(), &cursor, limits);
  // Only one value: a second one (or anything but white space after it) is an error of our own.
  CountingIter first{text.data(), &cursor};
  size_t value_end = text.size();
  {
    // Find the end of the first value by letting nlohmann parse a prefix is not possible; parse the whole
    // text in non-strict mode and then check what follows.
    CountingIter last{text.data() + text.size(), &cursor};
    // The last argument turns strict mode off: parsing stops after the first value, and what
    // follows is left to the loop below.
    const bool ok = nlohmann::json::sax_parse(first, last, &builder, nlohmann::json::input_format_t::json, false);
    if (!ok || !builder.root) {
      const JsonError e = builder.error_.value_or(JsonError{"EOF while parsing a value", text.size()});
      return std::unexpected(e.text + json_position(text, e.at));
    }
    value_end = builder.root->end;
  }
  // For `{"a":1} x` the value ends at offset 7, the space there passes and the x at 8 is reported
  // as column 9.
  for (size_t i = value_end; i < text.size(); ++i)
    if (!is_space(text[i])) return std::unexpected("trailing characters" + json_position(text, i + 1));
  return std::move(*builder.root);
}

std::string json_position(std::string_view text, size_t at) {
  at = std::min(at, text.size());
  size_t line = 1, column = 0;
  for (size_t i = 0; i < at; ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 0;
    } else {
      ++column;
    }
  }
  return " at line " + std::to_string(line) + " column " + std::to_string(column);
}

// values_ is sized from fields_, which works because fields_ is declared, and so initialised,
// first. The pointers in values_ lead into `node`, so the tree must outlive the reader. A
// constructor can't return a failure: callers have to check ok() before using the fields.
RecordReader::RecordReader(const JsonNode& node, const char* struct_name, std::vector<const char*> fields,
                           JsonError& error)
    : struct_name_(struct_name),
      fields_(std::move(fields)),
      values_(fields_.size(), nullptr),
      node_(node),
      error_(error) {
  if (node.type == JsonNode::Type::Array) {
    // A short array leaves the remaining fields null for require to report; items beyond the field
    // list are ignored.
    for (size_t i = 0; i < node.items.size() && i < fields_.size(); ++i) values_[i] = &node.items[i];
    return;
  }
  if (node.type != JsonNode::Type::Object) {
    ok_ = json_type_error(node, (std::string("struct ") + struct_name).c_str(), error);
    return;
  }
  for (size_t m = 0; m < node.members.size(); ++m) {
    for (size_t f = 0; f < fields_.size(); ++f) {
      // Members with unknown names are passed over, even when repeated; only a known field given
      // twice is a fault.
      if (node.members[m].first != fields_[f]) continue;
      if (values_[f]) {
        error_ = JsonError{std::string("duplicate field `") + fields_[f] + "`", node.key_ends[m]};
        ok_ = false;
        return;
      }
      values_[f] = &node.members[m].second;
    }
  }
}

// Tests presence only: a member whose value is JSON null counts as present, and its type is left
// to the typed reader.
bool RecordReader::require(size_t index) {
  if (values_[index]) return true;
  if (node_.type == JsonNode::Type::Array) {
    error_ = JsonError{"invalid length " + std::to_string(node_.items.size()) + ", expected struct " + struct_name_ +
                           " with " + std::to_string(fields_.size()) + " elements",
                       node_.end};
  } else {
    error_ = JsonError{std::string("missing field `") + fields_[index] + "`", node_.end};
  }
  return false;
}

bool read_i64(const JsonNode& n, int64_t& out, JsonError& error) {
  if (n.type == JsonNode::Type::Int) {
    out = n.i;
    return true;
  }
  if (n.type == JsonNode::Type::Unsigned && n.u <= static_cast<uint64_t>(INT64_MAX)) {
    out = static_cast<int64_t>(n.u);
    return true;
  }
  // 9223372036854775808 is an integer but one past INT64_MAX, so it is an invalid value rather
  // than an invalid type.
  if (n.type == JsonNode::Type::Unsigned) {
    error = JsonError{"invalid value: " + describe(n) + ", expected i64", n.end};
    return false;
  }
  return json_type_error(n, "i64", error);
}

bool read_i32(const JsonNode& n, int32_t& out, JsonError& error) {
  int64_t v = 0;
  // The type is checked before read_i64 so that the message names i32. A number such as 3000000000
  // passes read_i64 and fails the range test.
  if (n.type != JsonNode::Type::Int && n.type != JsonNode::Type::Unsigned) return json_type_error(n, "i32", error);
  if (!read_i64(n, v, error) || v < INT32_MIN || v > INT32_MAX) {
    error = JsonError{"invalid value: " + describe(n) + ", expected i32", n.end};
    return false;
  }
  out = static_cast<int32_t>(v);
  return true;
}

bool read_string(const JsonNode& n, std::string& out, JsonError& error) {
  if (n.type != JsonNode::Type::String) return json_type_error(n, "a string", error);
  out = n.s;
  return true;
}

bool take_string(const JsonNode& n, std::string& out, JsonError& error) {
  if (n.type != JsonNode::Type::String) return json_type_error(n, "a string", error);
  // The cast is sound only because read_message holds the tree as a non-const local. The node's
  // text is gone afterwards, so a field can be taken once.
  out = std::move(const_cast<JsonNode&>(n).s);
  return true;
}

bool read_opt_string(const JsonNode* n, std::optional<std::string>& out, JsonError& error) {
  out.reset();
  // An absent field and an explicit null both give an empty optional and count as success.
  if (!n || n->type == JsonNode::Type::Null) return true;
  std::string s;
  if (!read_string(*n, s, error)) return false;
  out = std::move(s);
  return true;
}

bool read_string_list(const JsonNode& n, std::vector<std::string>& out, JsonError& error) {
  if (n.type != JsonNode::Type::Array) return json_type_error(n, "a sequence", error);
  out.clear();
  out.reserve(n.items.size());
  for (const JsonNode& item : n.items) {
    std::string s;
    if (!read_string(item, s, error)) return false;
    out.push_back(std::move(s));
  }
  return true;
}

bool read_time_map(const JsonNode& n, std::unordered_map<std::string, int64_t>& out, JsonError& error) {
  if (n.type != JsonNode::Type::Object) return json_type_error(n, "a map", error);
  out.clear();
  for (size_t m = 0; m < n.members.size(); ++m) {
    int64_t v = 0;
    if (!read_i64(n.members[m].second, v, error)) return false;
    // emplace leaves the first value in place and reports the repeat. After a failure here `out`
    // holds the members read so far.
    if (!out.emplace(n.members[m].first, v).second) {
      error = JsonError{"duplicate key " + nlohmann::json(n.members[m].first).dump(), n.key_ends[m]};
      return false;
    }
  }
  return true;
}

void append_json_string(std::string& out, std::string_view s) {
  // Library texts may hold invalid UTF-8; each bad sequence becomes U+FFFD rather than a broken message.
  std::string repaired;
  if (!is_valid_utf8(s)) {
    repaired = to_valid_utf8(s);
    s = repaired;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  for (const char ch : s) {
    // Where char is signed, bytes of multi-byte characters are negative and would pass for control
    // characters below 0x20. As unsigned they reach the last branch and are copied unchanged.
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"':
        out.append("\\\"");
        break;
      case '\\':
        out.append("\\\\");
        break;
      case '\b':
        out.append("\\b");
        break;
      case '\f':
        out.append("\\f");
        break;
      case '\n':
        out.append("\\n");
        break;
      case '\r':
        out.append("\\r");
        break;
      case '\t':
        out.append("\\t");
        break;
      default:
        if (c < 0x20) {
          out.append("\\u00");
          out.push_back(kHex[c >> 4]);
          out.push_back(kHex[c & 15]);
        } else {
          out.push_back(ch);
        }
    }
  }
  out.push_back('"');
}

}  // namespace kr::sync
