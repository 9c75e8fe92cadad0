#include "xtream/json_read.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

#include "base/text.h"

namespace kr::xtream {

namespace {

// Optional single sign, then one or more ASCII digits, in signed 64-bit range.
std::optional<int64_t> parse_strict_int(std::string_view s) {
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;
  uint64_t magnitude = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    const uint64_t digit = static_cast<uint64_t>(c - '0');
    if (magnitude > (std::numeric_limits<uint64_t>::max() - digit) / 10) return std::nullopt;
    magnitude = magnitude * 10 + digit;
  }
  constexpr uint64_t kMax = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
  if (!negative) {
    if (magnitude > kMax) return std::nullopt;
    return static_cast<int64_t>(magnitude);
  }
  if (magnitude > kMax + 1) return std::nullopt;
  return magnitude == kMax + 1 ? std::numeric_limits<int64_t>::min() : -static_cast<int64_t>(magnitude);
}

// A plain decimal number: optional sign, digits, optional "." and digits (a digit somewhere).
bool is_decimal_text(std::string_view s) {
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  bool digits = false;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, digits = true;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, digits = true;
  }
  return digits && i == s.size();
}

std::optional<double> parse_decimal(std::string_view s) {
  s = trim(s);
  if (!is_decimal_text(s)) return std::nullopt;
  if (s[0] == '+') s.remove_prefix(1);
  double d = 0;
  const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), d);
  if (p != s.data() + s.size() || (ec != std::errc() && ec != std::errc::result_out_of_range)) return std::nullopt;
  if (ec == std::errc::result_out_of_range) {
    // from_chars leaves d untouched: a whole part other than zeros overflowed, else it underflowed.
    const bool negative = s[0] == '-';
    const std::string_view whole = s.substr(negative ? 1 : 0, s.find('.') - (negative ? 1 : 0));
    const bool huge = whole.find_first_not_of('0') != std::string_view::npos;
    d = huge ? std::numeric_limits<double>::max() : 0.0;
    if (negative) d = -d;
  }
  return d;
}

int64_t clamp_to_i64(double d) {
  if (d >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
  if (d <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(d);  // truncates toward zero
}

// Builds a value like nlohmann's own DOM parser, with a nesting limit.
class DepthLimitedDom : public nlohmann::detail::json_sax_dom_parser<Json> {
 public:
  using Base = nlohmann::detail::json_sax_dom_parser<Json>;
  explicit DepthLimitedDom(Json& root) : Base(root, false) {}
  bool start_object(std::size_t n) { return ++depth_ <= kMaxJsonDepth && Base::start_object(n); }
  bool end_object() { return --depth_, Base::end_object(); }
  bool start_array(std::size_t n) { return ++depth_ <= kMaxJsonDepth && Base::start_array(n); }
  bool end_array() { return --depth_, Base::end_array(); }

 private:
  int depth_ = 0;
};

// Streams the elements of a top-level array; each object element is built on its own with
// only the wanted members, handed on and dropped before the next begins.
class ElementSax {
 public:
  ElementSax(std::span<const std::string_view> keys, const std::function<void(Json&&)>& on_element)
      : keys_(keys), on_element_(on_element) {}

  bool is_array() const { return top_array_; }

  bool null() { return keep(Json(nullptr)); }
  bool boolean(bool v) { return keep(Json(v)); }
  bool number_integer(Json::number_integer_t v) { return keep(Json(v)); }
  bool number_unsigned(Json::number_unsigned_t v) { return keep(Json(v)); }
  bool number_float(Json::number_float_t v, const std::string&) { return keep(Json(v)); }
  // Copied, not moved: the lexer keeps its buffer's capacity for the next token.
  bool string(std::string& v) { return keep(Json(v)); }
  bool binary(Json::binary_t&) { return false; }

  bool start_object(std::size_t) { return open(Json::object()); }
  bool start_array(std::size_t) { return open(Json::array()); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }

  bool key(std::string& k) {
    if (skip_ > 0) return true;
    if (stack_.size() == 1 && std::find(keys_.begin(), keys_.end(), std::string_view(k)) == keys_.end()) {
      skip_next_ = true;
      return true;
    }
    key_ = std::move(k);
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

 private:
  Json* add(Json v) {
    Json* parent = stack_.back();
    if (parent->is_array()) {
      parent->push_back(std::move(v));
      return &parent->back();
    }
    Json& slot = (*parent)[key_];
    slot = std::move(v);
    return &slot;
  }

  bool keep(Json v) {
    if (wanted()) add(std::move(v));
    return true;
  }

  // Whether the scalar that comes next is kept; consumes the skip of an unwanted member.
  bool wanted() {
    if (skip_ > 0 || stack_.empty()) return false;  // top-level scalar, or a non-object element
    if (skip_next_) {
      skip_next_ = false;
      return false;
    }
    return true;
  }

  bool open(Json container) {
    if (++depth_ > kMaxJsonDepth) return false;
    if (skip_ > 0) {
      ++skip_;
      return true;
    }
    if (depth_ == 1) {
      if (container.is_array()) {
        top_array_ = true;
      } else {
        skip_ = 1;
      }
      return true;
    }
    if (depth_ == 2) {
      if (!container.is_object()) {
        skip_ = 1;
        return true;
      }
      element_ = std::move(container);
      stack_.push_back(&element_);
      return true;
    }
    if (skip_next_) {
      skip_next_ = false;
      skip_ = 1;
      return true;
    }
    stack_.push_back(add(std::move(container)));
    return true;
  }

  bool close() {
    --depth_;
    if (skip_ > 0) {
      --skip_;
      return true;
    }
    if (stack_.empty()) return true;
    stack_.pop_back();
    if (stack_.empty()) on_element_(std::move(element_));
    return true;
  }

  std::span<const std::string_view> keys_;
  const std::function<void(Json&&)>& on_element_;
  int depth_ = 0;
  int skip_ = 0;
  bool skip_next_ = false;
  bool top_array_ = false;
  std::vector<Json*> stack_;
  std::string key_;
  Json element_;
};

}  // namespace

std::optional<std::string> xtream_text(const Json& v) {
  if (v.is_number()) return v.dump();
  if (v.is_string()) {
    const auto& s = v.get_ref<const std::string&>();
    if (is_blank(s)) return std::nullopt;
    return s;
  }
  return std::nullopt;
}

std::optional<std::string> xtream_trimmed_text(const Json& v) {
  if (v.is_number()) return v.dump();
  if (v.is_string()) {
    auto t = trim(v.get_ref<const std::string&>());
    if (t.empty()) return std::nullopt;
    return std::string(t);
  }
  return std::nullopt;
}

std::optional<int64_t> xtream_int(const Json& v) {
  if (v.is_number_unsigned()) {
    const auto u = v.get<uint64_t>();
    if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
    return static_cast<int64_t>(u);
  }
  if (v.is_number_integer()) return v.get<int64_t>();
  if (v.is_string()) return parse_strict_int(trim(v.get_ref<const std::string&>()));
  return std::nullopt;
}

std::optional<int64_t> lenient_whole(const Json& v) {
  if (v.is_number_unsigned()) {
    return static_cast<int64_t>(std::min<uint64_t>(v.get<uint64_t>(), std::numeric_limits<int64_t>::max()));
  }
  if (v.is_number_integer()) return v.get<int64_t>();
  if (v.is_number_float()) {
    const double d = v.get<double>();
    if (std::isnan(d)) return std::nullopt;
    return clamp_to_i64(d);
  }
  if (v.is_string()) {
    const auto t = trim(v.get_ref<const std::string&>());
    if (auto exact = parse_strict_int(t)) return exact;  // keeps full precision for large integers
    if (auto d = parse_decimal(t)) return clamp_to_i64(*d);
  }
  return std::nullopt;
}

std::optional<float> lenient_float(const Json& v) {
  if (v.is_number()) return static_cast<float>(v.get<double>());
  if (v.is_string()) {
    if (auto d = parse_decimal(v.get_ref<const std::string&>())) return static_cast<float>(*d);
  }
  return std::nullopt;
}

const Json& member(const Json& v, std::string_view key) {
  static const Json kNull;
  if (!v.is_object()) return kNull;
  auto it = v.find(key);
  return it == v.end() ? kNull : *it;
}

namespace {

template <class Input>
std::optional<Json> parse_value(Input&& input) {
  Json root;
  DepthLimitedDom sax(root);
  if (!Json::sax_parse(std::forward<Input>(input), &sax) || sax.is_errored()) return std::nullopt;
  return root;
}

template <class Input>
bool parse_elements(Input&& input, std::span<const std::string_view> keys,
                    const std::function<void(Json&&)>& on_element, bool* is_array) {
  ElementSax sax(keys, on_element);
  const bool ok = Json::sax_parse(std::forward<Input>(input), &sax);
  if (is_array) *is_array = ok && sax.is_array();
  return ok;
}

}  // namespace

std::optional<Json> parse_json(std::string_view text) { return parse_value(text); }
std::optional<Json> parse_json(std::istream& in) { return parse_value(in); }

bool parse_json_elements(std::string_view text, std::span<const std::string_view> keys,
                         const std::function<void(Json&&)>& on_element, bool* is_array) {
  return parse_elements(text, keys, on_element, is_array);
}

bool parse_json_elements(std::istream& in, std::span<const std::string_view> keys,
                         const std::function<void(Json&&)>& on_element, bool* is_array) {
  return parse_elements(in, keys, on_element, is_array);
}

}  // namespace kr::xtream
