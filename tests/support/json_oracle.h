#pragma once

// nlohmann's whole parse as the measure of the streamed element reader (core tests and the
// fuzz target share it): the elements it should hand on, and an equality that also tells the
// number classes and the bits of doubles apart (nlohmann's == takes 1 == 1.0 and 0.0 == -0.0).

#include <algorithm>
#include <bit>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "xtream/json_read.h"

namespace kr::test {

inline bool same_json(const xtream::Json& a, const xtream::Json& b) {
  if (a.type() != b.type()) return false;
  if (a.is_number_float()) return std::bit_cast<uint64_t>(a.get<double>()) == std::bit_cast<uint64_t>(b.get<double>());
  if (!a.is_structured()) return a == b;
  if (a.size() != b.size()) return false;
  for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j) {
    if ((a.is_object() && i.key() != j.key()) || !same_json(*i, *j)) return false;
  }
  return true;
}

// The object elements of a whole top-level array with only the members named in `keys`.
inline std::vector<xtream::Json> wanted_elements(const xtream::Json& whole, std::span<const std::string_view> keys) {
  std::vector<xtream::Json> out;
  if (!whole.is_array()) return out;
  for (const xtream::Json& e : whole) {
    if (!e.is_object()) continue;
    xtream::Json kept = xtream::Json::object();
    for (auto it = e.begin(); it != e.end(); ++it) {
      if (std::find(keys.begin(), keys.end(), it.key()) != keys.end()) kept[it.key()] = *it;
    }
    out.push_back(std::move(kept));
  }
  return out;
}

// The value with the members not in `keys` (nor in `open`) taken out at every depth, as parse_json_wanted reads it
// with no cap on items: the object under a member named in `open` keeps all its own members.
inline xtream::Json only_wanted(const xtream::Json& v, std::span<const std::string_view> keys,
                                std::span<const std::string_view> open = {}, bool all_members = false) {
  const auto named = [](std::span<const std::string_view> names, const std::string& key) {
    return std::find(names.begin(), names.end(), key) != names.end();
  };
  if (v.is_array()) {
    xtream::Json out = xtream::Json::array();
    for (const xtream::Json& item : v) out.push_back(only_wanted(item, keys, open));
    return out;
  }
  if (!v.is_object()) return v;
  xtream::Json out = xtream::Json::object();
  for (auto it = v.begin(); it != v.end(); ++it)
    if (all_members || named(keys, it.key()) || named(open, it.key()))
      out[it.key()] = only_wanted(*it, keys, open, !all_members && named(open, it.key()));
  return out;
}

// The array items and members of open objects in a value as only_wanted gives it: what parse_json_wanted's cap
// on items counts.
inline uint64_t wanted_items(const xtream::Json& v, std::span<const std::string_view> open, bool all_members = false) {
  uint64_t n = 0;
  if (v.is_array()) {
    for (const xtream::Json& item : v) n += 1 + wanted_items(item, open);
  } else if (v.is_object()) {
    for (auto it = v.begin(); it != v.end(); ++it) {
      const bool opens = !all_members && std::find(open.begin(), open.end(), it.key()) != open.end();
      n += (all_members ? 1 : 0) + wanted_items(*it, open, opens);
    }
  }
  return n;
}

}  // namespace kr::test
