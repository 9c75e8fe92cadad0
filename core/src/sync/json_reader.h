#pragma once
// A strict reader for the sync messages: nlohmann's SAX interface builds a small tree that keeps every
// member (duplicates included) and where each value ended, so typed readers can refuse a key given twice,
// a missing field or a wrong type, and name the place as " at line L column C".

#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kr::sync {

// An object member; its own type rather than a pair, because a pair of a still incomplete node does not
// compile with every standard library.
struct JsonMember;

struct JsonNode {
  enum class Type { Null, Bool, Int, Unsigned, Float, String, Array, Object };
  Type type = Type::Null;
  bool b = false;
  int64_t i = 0;
  uint64_t u = 0;
  double f = 0;
  std::string s;
  std::vector<JsonNode> items;      // array items
  std::vector<JsonMember> members;  // object members, in order
  std::vector<size_t> key_ends;     // where each member's key ended
  size_t end = 0;                   // byte offset just after the value
  size_t left_out = 0;              // array items past the reader's count cap, read but not kept
};

struct JsonMember {
  std::string first;  // the key
  JsonNode second;
};

// A reader error: the text and the byte offset it points at.
struct JsonError {
  std::string text;
  size_t at = 0;
};

// Count caps of a tree: an array keeps its first `max_items` items and counts the rest in `left_out`, or, with
// `refuse_longer`, is a fault at its next item; an object of more than `max_members` members is a fault, since
// which of them a reader wants is not known here.
struct JsonLimits {
  size_t max_items = SIZE_MAX;
  size_t max_members = SIZE_MAX;
  bool refuse_longer = false;
};

// The whole text must be one JSON value followed by white space only. Nesting deeper than 64 is refused.
std::expected<JsonNode, std::string> parse_json_tree(std::string_view text, const JsonLimits& limits = {});

// " at line L column C" for a byte offset of the text.
std::string json_position(std::string_view text, size_t at);

// A record read from an object (any member order) or an array (values in field order). Field reads
// return false after setting the error.
class RecordReader {
 public:
  RecordReader(const JsonNode& node, const char* struct_name, std::vector<const char*> fields, JsonError& error);
  bool ok() const { return ok_; }
  // The value of a field, or null when it is absent.
  const JsonNode* field(size_t index) const { return values_[index]; }
  bool require(size_t index);

 private:
  const char* struct_name_;
  std::vector<const char*> fields_;
  std::vector<const JsonNode*> values_;
  const JsonNode& node_;
  JsonError& error_;
  bool ok_ = true;
};

// "invalid type: <what was there>, expected <expected>" at the value.
bool json_type_error(const JsonNode& n, const char* expected, JsonError& error);

// Typed values; each sets the error and returns false on a wrong type.
bool read_i64(const JsonNode& n, int64_t& out, JsonError& error);
bool read_i32(const JsonNode& n, int32_t& out, JsonError& error);
bool read_string(const JsonNode& n, std::string& out, JsonError& error);
// read_string that moves the text out of the node, for large fields: the node must belong to the tree that
// read_message parsed, which it owns and drops after the read.
bool take_string(const JsonNode& n, std::string& out, JsonError& error);
bool read_opt_string(const JsonNode* n, std::optional<std::string>& out, JsonError& error);
bool read_string_list(const JsonNode& n, std::vector<std::string>& out, JsonError& error);
// An object of text keys and i64 values; a key given twice is an error.
bool read_time_map(const JsonNode& n, std::unordered_map<std::string, int64_t>& out, JsonError& error);

// Parses `text` and runs `read` on the root; the error text carries the position.
template <class T, class Read>
std::expected<T, std::string> read_message(std::string_view text, Read&& read, const JsonLimits& limits = {}) {
  auto tree = parse_json_tree(text, limits);
  if (!tree) return std::unexpected(tree.error());
  JsonError error;
  T out{};
  if (!read(*tree, out, error)) return std::unexpected(error.text + json_position(text, error.at));
  return out;
}

// Standard JSON string escaping for the writers.
void append_json_string(std::string& out, std::string_view s);

}  // namespace kr::sync
