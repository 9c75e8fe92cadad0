#pragma once
// Field reads shared by the two ad files, on the strict sync reader: a null counts as a missing key where the
// file allows it, and the document must be an object (a byte-order mark or any other value is a fault).

#include <expected>
#include <string>
#include <string_view>

#include "sync/json_reader.h"

namespace kr::ads {

// The value, or none when the key is missing or null.
inline const sync::JsonNode* given(const sync::JsonNode* n) {
  return n && n->type != sync::JsonNode::Type::Null ? n : nullptr;
}

inline bool opt_text(const sync::JsonNode* n, std::string& out, sync::JsonError& error) {
  return !n || sync::read_string(*n, out, error);
}
inline bool opt_list(const sync::JsonNode* n, std::vector<std::string>& out, sync::JsonError& error) {
  return !n || sync::read_string_list(*n, out, error);
}
inline bool opt_i32(const sync::JsonNode* n, int32_t& out, sync::JsonError& error) {
  return !n || sync::read_i32(*n, out, error);
}
inline bool opt_i64(const sync::JsonNode* n, int64_t& out, sync::JsonError& error) {
  return !n || sync::read_i64(*n, out, error);
}
inline bool opt_bool(const sync::JsonNode* n, bool& out, sync::JsonError& error) {
  if (!n) return true;
  if (n->type != sync::JsonNode::Type::Bool) return sync::json_type_error(*n, "a boolean", error);
  out = n->b;
  return true;
}

template <class T, class Read>
std::expected<T, std::string> read_document(std::string_view text, Read&& read, const sync::JsonLimits& limits = {}) {
  size_t first = 0;
  while (first < text.size() &&
         (text[first] == ' ' || text[first] == '\t' || text[first] == '\n' || text[first] == '\r'))
    ++first;
  if (first < text.size() && text[first] != '{')
    return std::unexpected("expected an object" + sync::json_position(text, first + 1));
  return sync::read_message<T>(text, std::forward<Read>(read), limits);
}

}  // namespace kr::ads
