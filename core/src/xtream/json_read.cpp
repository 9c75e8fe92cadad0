#include "xtream/json_read.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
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
  // A number too long for an integer comes here with its text.
  bool number_float(Json::number_float_t v, const Json::string_t& text) {
    return text.size() <= kMaxJsonNumberBytes && Base::number_float(v, text);
  }

 private:
  int depth_ = 0;
};

// Reads a JSON text as nlohmann's parser does (same grammar, same values, same rejections) and
// builds each object element of a top-level array with only the wanted members. Members not
// wanted are checked without building anything; texts without escapes are taken in runs.
class ElementReader {
 public:
  ElementReader(std::string_view text, const TextPieces* more, std::span<const std::string_view> keys,
                const std::function<void(Json&&)>& on_element)
      : p_(text.data()), end_(text.data() + text.size()), more_(more), keys_(keys), on_element_(on_element) {}

  // The whole value into `out`, each object with only the wanted members.
  bool read_wanted(Json& out, const WantedMembers& wanted) {
    wanted_only_ = true;
    open_keys_ = wanted.open;
    items_left_ = wanted.max_items;
    bool ok = true;
    if (peek() == 0xEF) {
      ++p_;
      ok = next() == 0xBB && next() == 0xBF;
    }
    return ok && value<true>(&out, 0) && space() <= 0;
  }

  // The array items and open members read_wanted left out past its cap.
  uint64_t left_out() const { return left_out_; }

  bool read(bool* is_array) {
    bool top_array = false;
    bool ok = true;
    if (peek() == 0xEF) {  // a byte order mark, or nothing valid
      ++p_;
      ok = next() == 0xBB && next() == 0xBF;
    }
    if (ok) {
      if (space() == '[') {
        top_array = true;
        ok = elements();
      } else {
        ok = value<false>(nullptr, 0);
      }
    }
    // A NUL byte ends the text as its end does (nlohmann reads it as the end of input).
    ok = ok && space() <= 0;
    if (is_array) *is_array = ok && top_array;
    return ok;
  }

 private:
  static constexpr uint64_t kOnes = 0x0101010101010101;
  static constexpr uint64_t kHighs = 0x8080808080808080;

  // The first byte from `q` that a text cannot take as it is: a quote, a backslash, a control
  // character or a byte of a multi-byte sequence.
  static const char* plain_run(const char* q, const char* end) {
    while (end - q >= 8) {
      uint64_t x;
      std::memcpy(&x, q, 8);
      if constexpr (std::endian::native == std::endian::big) x = std::byteswap(x);  // first byte lowest
      const auto zero = [](uint64_t v) { return (v - kOnes) & ~v & kHighs; };
      // Each term's lowest flag is exact (a borrow only runs upward from a flagged byte).
      const uint64_t m =
          zero(x ^ (kOnes * '"')) | zero(x ^ (kOnes * '\\')) | ((x - kOnes * 0x20) & ~x & kHighs) | (x & kHighs);
      if (m) return q + std::countr_zero(m) / 8;
      q += 8;
    }
    while (q < end) {
      const auto c = static_cast<unsigned char>(*q);
      if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
      ++q;
    }
    return q;
  }

  // The bytes after a lead byte of a well-formed UTF-8 sequence and the range of the first of
  // them; 0 for a byte that cannot lead.
  static int sequence_tail(unsigned c, unsigned& lo, unsigned& hi) {
    lo = 0x80;
    hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) return 1;
    if (c >= 0xE0 && c <= 0xEF) {
      if (c == 0xE0) lo = 0xA0;
      if (c == 0xED) hi = 0x9F;
      return 2;
    }
    if (c >= 0xF0 && c <= 0xF4) {
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;
      return 3;
    }
    return 0;
  }

  // The length of the valid sequence at `q` when it lies whole before `end`, else 0.
  static size_t whole_sequence(const char* q, const char* end) {
    unsigned lo, hi;
    const int tail = sequence_tail(static_cast<unsigned char>(*q), lo, hi);
    if (tail == 0 || end - q <= tail) return 0;
    for (int i = 1; i <= tail; ++i, lo = 0x80, hi = 0xBF) {
      const auto b = static_cast<unsigned char>(q[i]);
      if (b < lo || b > hi) return 0;
    }
    return static_cast<size_t>(tail) + 1;
  }

  // Past the plain bytes and whole valid sequences from `q`.
  static const char* text_run(const char* q, const char* end) {
    while (true) {
      q = plain_run(q, end);
      if (q == end || static_cast<unsigned char>(*q) < 0x80) return q;
      const size_t n = whole_sequence(q, end);
      if (n == 0) return q;
      q += n;
    }
  }

  bool refill() {
    while (more_) {
      const std::string_view piece = (*more_)();
      if (piece.empty()) {
        more_ = nullptr;
        break;
      }
      p_ = piece.data();
      end_ = piece.data() + piece.size();
      return true;
    }
    return false;
  }

  int peek() { return p_ < end_ || refill() ? static_cast<unsigned char>(*p_) : -1; }
  int next() {
    const int c = peek();
    if (c >= 0) ++p_;
    return c;
  }

  // The first byte after white space, not taken; -1 at the end.
  int space() {
    while (true) {
      while (p_ < end_) {
        const char c = *p_;
        if (c != ' ' && c != '\n' && c != '\r' && c != '\t') return static_cast<unsigned char>(c);
        ++p_;
      }
      if (!refill()) return -1;
    }
  }

  bool wanted(std::string_view key) const { return std::find(keys_.begin(), keys_.end(), key) != keys_.end(); }
  bool opens(std::string_view key) const {
    return std::find(open_keys_.begin(), open_keys_.end(), key) != open_keys_.end();
  }

  // Whether one more array item or open member may be built; the others are counted.
  bool take_item() {
    if (items_left_ == 0) return ++left_out_, false;
    --items_left_;
    return true;
  }

  // The elements of the top-level array, its "[" next.
  bool elements() {
    ++p_;
    int c = space();
    if (c == ']') return ++p_, true;
    while (true) {
      if (!(c == '{' ? element() : value<false>(nullptr, 1))) return false;
      c = space();
      if (c == ']') return ++p_, true;
      if (c != ',') return false;
      ++p_;
      c = space();
    }
  }

  // One object element with only the wanted members, its "{" next.
  bool element() {
    ++p_;
    Json element = Json::object();
    int c = space();
    if (c != '}') {
      while (true) {
        if (c != '"') return false;
        ++p_;
        std::string_view key;
        if (!read_text(key_, key)) return false;
        // The slot is made at once: the key may lie in a piece the value's read replaces.
        Json* slot = wanted(key) ? &element[std::string(key)] : nullptr;
        if (space() != ':') return false;
        ++p_;
        if (!(slot ? value<true>(slot, 2) : value<false>(nullptr, 2))) return false;
        c = space();
        if (c == '}') break;
        if (c != ',') return false;
        ++p_;
        c = space();
      }
    }
    ++p_;
    on_element_(std::move(element));
    return true;
  }

  // One value inside a container at `depth`; built into `out` when kBuild, an object with all its members when
  // `open`.
  template <bool kBuild>
  bool value(Json* out, int depth, bool open = false) {
    switch (space()) {
      case '{':
        return object<kBuild>(out, depth + 1, open);
      case '[':
        return array<kBuild>(out, depth + 1);
      case '"':
        ++p_;
        if constexpr (kBuild) {
          std::string_view text;
          if (!read_text(text_, text)) return false;
          *out = Json(text.substr(0, kept_bytes(text)));
          return true;
        } else {
          return text_tail<false>(nullptr);
        }
      case 't':
        return literal("true", out, Json(true));
      case 'f':
        return literal("false", out, Json(false));
      case 'n':
        return literal("null", out, Json(nullptr));
      case '-':
      case '0':
      case '1':
      case '2':
      case '3':
      case '4':
      case '5':
      case '6':
      case '7':
      case '8':
      case '9':
        return number<kBuild>(out);
      default:
        return false;
    }
  }

  template <bool kBuild>
  bool object(Json* out, int depth, bool open) {
    if (depth > kMaxJsonDepth) return false;
    ++p_;
    if constexpr (kBuild) *out = Json::object();
    int c = space();
    if (c == '}') return ++p_, true;
    while (true) {
      if (c != '"') return false;
      ++p_;
      Json* slot = nullptr;
      bool opens_value = false;
      if constexpr (kBuild) {
        std::string_view key;
        if (!read_text(key_, key)) return false;
        // A later duplicate overwrites it, as in a whole parse.
        if (open) {
          if (take_item()) slot = &(*out)[std::string(key)];
        } else if (!wanted_only_ || wanted(key) || opens(key)) {
          opens_value = wanted_only_ && opens(key);
          slot = &(*out)[std::string(key)];
        }
      } else if (!text_tail<false>(nullptr)) {
        return false;
      }
      if (space() != ':') return false;
      ++p_;
      if (!(slot ? value<kBuild>(slot, depth, opens_value) : value<false>(nullptr, depth))) return false;
      c = space();
      if (c == '}') return ++p_, true;
      if (c != ',') return false;
      ++p_;
      c = space();
    }
  }

  template <bool kBuild>
  bool array(Json* out, int depth) {
    if (depth > kMaxJsonDepth) return false;
    ++p_;
    Json::array_t* items = nullptr;
    if constexpr (kBuild) {
      *out = Json::array();
      items = &out->get_ref<Json::array_t&>();
    }
    int c = space();
    if (c == ']') return ++p_, true;
    while (true) {
      Json* item = nullptr;
      if constexpr (kBuild) {
        if (take_item()) item = &items->emplace_back();
      }
      if (!(item ? value<kBuild>(item, depth) : value<false>(nullptr, depth))) return false;
      c = space();
      if (c == ']') return ++p_, true;
      if (c != ',') return false;
      ++p_;
    }
  }

  bool literal(std::string_view word, Json* out, Json v) {
    if (static_cast<size_t>(end_ - p_) >= word.size()) {
      if (std::memcmp(p_, word.data(), word.size()) != 0) return false;
      p_ += word.size();
    } else {
      for (char w : word) {
        if (next() != static_cast<unsigned char>(w)) return false;
      }
    }
    if (out) *out = std::move(v);
    return true;
  }

  // A text after its opening quote: a view into the piece when it lies there whole without
  // escapes, else gathered in `buffer`.
  bool read_text(std::string& buffer, std::string_view& text) {
    const char* q = text_run(p_, end_);
    if (q < end_ && *q == '"') {
      text = std::string_view(p_, q);
      p_ = q + 1;
      return true;
    }
    buffer.assign(p_, q);
    p_ = q;
    if (!text_tail<true>(&buffer)) return false;
    text = buffer;
    return true;
  }

  // Bytes of a text that are kept: within kMaxListTextBytes, never half a character.
  static size_t kept_bytes(std::string_view text) {
    if (text.size() <= kMaxListTextBytes) return text.size();
    size_t end = kMaxListTextBytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return end;
  }

  // The rest of a text up to and past its closing quote, appended to `out` when kKeep (up to a
  // little past kMaxListTextBytes; the rest is checked and dropped).
  template <bool kKeep>
  bool text_tail(std::string* out) {
    while (true) {
      const char* q = text_run(p_, end_);
      if constexpr (kKeep) {
        if (out->size() <= kMaxListTextBytes) out->append(p_, std::min<size_t>(q - p_, kMaxListTextBytes + 4));
      }
      p_ = q;
      if (q == end_) {
        if (!refill()) return false;
        continue;
      }
      const auto c = static_cast<unsigned char>(*q);
      if (c == '"') return ++p_, true;
      if (c < 0x20) return false;
      ++p_;
      if (!(c == '\\' ? escape<kKeep>(out) : split_sequence<kKeep>(c, out))) return false;
      if constexpr (kKeep) {
        if (out->size() > kMaxListTextBytes + 8) out->resize(kMaxListTextBytes + 4);
      }
    }
  }

  // A multi-byte sequence whose lead byte `c` was taken, read byte by byte: it runs over into
  // the next piece, or it is invalid.
  template <bool kKeep>
  bool split_sequence(unsigned c, std::string* out) {
    unsigned lo, hi;
    const int tail = sequence_tail(c, lo, hi);
    if (tail == 0) return false;
    char bytes[4] = {static_cast<char>(c)};
    for (int i = 1; i <= tail; ++i, lo = 0x80, hi = 0xBF) {
      const int b = next();
      if (b < static_cast<int>(lo) || b > static_cast<int>(hi)) return false;
      bytes[i] = static_cast<char>(b);
    }
    if constexpr (kKeep) out->append(bytes, static_cast<size_t>(tail) + 1);
    return true;
  }

  // An escape after its backslash.
  template <bool kKeep>
  bool escape(std::string* out) {
    char c;
    switch (next()) {
      case '"':
        c = '"';
        break;
      case '\\':
        c = '\\';
        break;
      case '/':
        c = '/';
        break;
      case 'b':
        c = '\b';
        break;
      case 'f':
        c = '\f';
        break;
      case 'n':
        c = '\n';
        break;
      case 'r':
        c = '\r';
        break;
      case 't':
        c = '\t';
        break;
      case 'u': {
        int32_t code = hex4();
        if (code >= 0xD800 && code <= 0xDBFF) {
          if (next() != '\\' || next() != 'u') return false;
          const int32_t low = hex4();
          if (low < 0xDC00 || low > 0xDFFF) return false;
          code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        } else if (code < 0 || (code >= 0xDC00 && code <= 0xDFFF)) {
          return false;
        }
        if constexpr (kKeep) append_utf8(*out, static_cast<char32_t>(code));
        return true;
      }
      default:
        return false;
    }
    if constexpr (kKeep) out->push_back(c);
    return true;
  }

  // Four hex digits, or -1.
  int32_t hex4() {
    int32_t code = 0;
    for (int i = 0; i < 4; ++i) {
      const int c = next();
      int digit;
      if (c >= '0' && c <= '9') {
        digit = c - '0';
      } else if (c >= 'a' && c <= 'f') {
        digit = c - 'a' + 10;
      } else if (c >= 'A' && c <= 'F') {
        digit = c - 'A' + 10;
      } else {
        return -1;
      }
      code = code * 16 + digit;
    }
    return code;
  }

  static bool number_byte(char c) {
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
  }

  static const char* number_run(const char* q, const char* end) {
    while (q < end && number_byte(*q)) ++q;
    return q;
  }

  // A number, its first byte next. The run of number bytes must be one number: whatever of
  // it is left over ("01", "1.2.3", "1-") fails in every place a value can stand. A run longer
  // than kMaxJsonNumberBytes fails as soon as it is seen to be, without reading the rest of it.
  template <bool kBuild>
  bool number(Json* out) {
    const auto run = [&](size_t room) {
      return number_run(p_, static_cast<size_t>(end_ - p_) > room ? p_ + room : end_);
    };
    const char* q = run(kMaxJsonNumberBytes + 1);
    std::string_view text(p_, q);
    if (q == end_) {
      number_.assign(p_, q);
      p_ = q;
      while (p_ == end_ && number_.size() <= kMaxJsonNumberBytes && refill()) {
        q = run(kMaxJsonNumberBytes + 1 - number_.size());
        number_.append(p_, q);
        p_ = q;
      }
      text = number_;
    } else {
      p_ = q;
    }
    if (text.size() > kMaxJsonNumberBytes) return false;
    return number_value<kBuild>(text, out);
  }

  template <bool kBuild>
  static bool number_value(std::string_view s, Json* out) {
    size_t i = 0;
    const bool negative = s[0] == '-';
    if (negative) ++i;
    const size_t first_digit = i;
    if (i < s.size() && s[i] == '0') {
      ++i;
    } else if (i < s.size() && s[i] >= '1' && s[i] <= '9') {
      while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    } else {
      return false;
    }
    const size_t digits = i - first_digit;
    bool whole = true;
    if (i < s.size() && s[i] == '.') {
      whole = false;
      const size_t from = ++i;
      while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
      if (i == from) return false;
    }
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
      whole = false;
      ++i;
      if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
      const size_t from = i;
      while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
      if (i == from) return false;
    }
    if (i != s.size()) return false;
    // A whole number of up to 308 digits is finite even as a double; only building needs it.
    if (!kBuild && whole && digits <= 308) return true;
    if (whole && digits <= 20) {
      uint64_t magnitude = 0;
      bool fits = true;
      for (size_t k = first_digit; k < s.size(); ++k) {
        const auto digit = static_cast<uint64_t>(s[k] - '0');
        if (magnitude > (std::numeric_limits<uint64_t>::max() - digit) / 10) {
          fits = false;
          break;
        }
        magnitude = magnitude * 10 + digit;
      }
      constexpr uint64_t kMinMagnitude = uint64_t{1} << 63;
      if (fits && !negative) {
        if constexpr (kBuild) *out = Json(static_cast<Json::number_unsigned_t>(magnitude));
        return true;
      }
      if (fits && magnitude <= kMinMagnitude) {
        if constexpr (kBuild) {
          const int64_t v =
              magnitude == kMinMagnitude ? std::numeric_limits<int64_t>::min() : -static_cast<int64_t>(magnitude);
          *out = Json(static_cast<Json::number_integer_t>(v));
        }
        return true;
      }
    }
    // Beyond the integer types, with a fraction or an exponent: a double, as strtod gives it.
    double d = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), d);
    if (ec == std::errc::result_out_of_range) {
      d = c_strtod(std::string(s));
    } else if (ec != std::errc() || end != s.data() + s.size()) {
      return false;
    }
    if (!std::isfinite(d)) return false;  // nlohmann refuses a number that overflows
    if constexpr (kBuild) *out = Json(static_cast<Json::number_float_t>(d));
    return true;
  }

  // strtod in the C locale: from_chars leaves the value alone when it over- or underflows.
  static double c_strtod(const std::string& s) {
    static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", locale_t{});
    return strtod_l(s.c_str(), nullptr, c_locale);
  }

  const char* p_;
  const char* end_;
  const TextPieces* more_;
  std::span<const std::string_view> keys_;
  std::span<const std::string_view> open_keys_;
  uint64_t items_left_ = std::numeric_limits<uint64_t>::max();
  uint64_t left_out_ = 0;
  const std::function<void(Json&&)>& on_element_;
  std::string key_;
  std::string text_;
  std::string number_;
  bool wanted_only_ = false;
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

std::optional<std::string> xtream_capped_text(std::optional<std::string> text, size_t cap, TextCuts* cuts) {
  if (text && cuts) cut_at_zero_byte(*text, *cuts);
  if (text && !cuts) text->resize(std::min(text->size(), text->find('\0')));
  return capped_text(std::move(text), cap, cuts);
}

std::optional<std::string> xtream_capped_address(std::optional<std::string> text, TextCuts* cuts) {
  if (xtream_part_unusable(text, kMaxAddressBytes, cuts)) return std::nullopt;
  return text;
}

bool xtream_part_unusable(const std::optional<std::string>& text, size_t cap, TextCuts* cuts) {
  if (entry_part_too_long(text, cap, cuts)) return true;
  if (!text || text->find('\0') == std::string::npos) return false;
  if (cuts) ++cuts->zero_byte;
  return true;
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
  std::optional<double> d;
  if (v.is_number()) d = v.get<double>();
  if (v.is_string()) d = parse_decimal(v.get_ref<const std::string&>());
  // A number beyond a float's range would be stored as infinity.
  if (!d || !std::isfinite(*d) || std::fabs(*d) > std::numeric_limits<float>::max()) return std::nullopt;
  return static_cast<float>(*d);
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

}  // namespace

std::optional<Json> parse_json(std::string_view text) { return parse_value(text); }

bool parse_json_elements(std::string_view text, std::span<const std::string_view> keys,
                         const std::function<void(Json&&)>& on_element, bool* is_array) {
  return ElementReader(text, nullptr, keys, on_element).read(is_array);
}

bool parse_json_elements(const TextPieces& next_piece, std::span<const std::string_view> keys,
                         const std::function<void(Json&&)>& on_element, bool* is_array) {
  return ElementReader(std::string_view(), &next_piece, keys, on_element).read(is_array);
}

std::optional<Json> parse_json_wanted(const TextPieces& next_piece, std::span<const std::string_view> keys) {
  return parse_json_wanted(next_piece, WantedMembers{keys});
}

std::optional<Json> parse_json_wanted(const TextPieces& next_piece, const WantedMembers& wanted, uint64_t* left_out) {
  const std::function<void(Json &&)> none = [](Json&&) {};
  Json out;
  ElementReader reader(std::string_view(), &next_piece, wanted.keys, none);
  const bool read = reader.read_wanted(out, wanted);
  if (left_out) *left_out += reader.left_out();
  if (!read) return std::nullopt;
  return out;
}

}  // namespace kr::xtream
