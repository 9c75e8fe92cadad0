#include "stalker/device.h"

#include <date/date.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>

#include "base/text.h"

namespace kr {

using nlohmann::json;

std::optional<std::string> device_to_json(const Device& device) {
  if (device.serial.empty() && device.device_id.empty() && device.device_id2.empty() && device.signature.empty()) {
    return std::nullopt;
  }
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["serial"] = device.serial;
  out["device_id"] = device.device_id;
  out["device_id2"] = device.device_id2;
  out["signature"] = device.signature;
  // User text may hold broken UTF-8; replacing it keeps the record writable.
  return out.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::expected<Device, std::string> read_device_json(std::string_view text) {
  // The parser keeps only the last of repeated members, so repeats are caught while parsing.
  std::set<std::string> seen;
  bool repeated = false;
  auto watch = [&](int depth, json::parse_event_t event, json& parsed) {
    if (depth == 1 && event == json::parse_event_t::key) {
      if (!seen.insert(parsed.get<std::string>()).second) repeated = true;
    }
    return true;
  };
  json doc = json::parse(text.begin(), text.end(), watch, false);
  if (doc.is_discarded() || !doc.is_object()) return std::unexpected("the device record is not a JSON object");
  if (repeated) return std::unexpected("the device record names a member twice");
  Device device;
  const std::pair<const char*, std::string*> fields[] = {{"serial", &device.serial},
                                                         {"device_id", &device.device_id},
                                                         {"device_id2", &device.device_id2},
                                                         {"signature", &device.signature}};
  for (const auto& [name, target] : fields) {
    auto it = doc.find(name);
    if (it == doc.end()) continue;
    if (!it->is_string()) return std::unexpected(std::string("the device record's ") + name + " is not a text");
    *target = it->get<std::string>();
  }
  return device;
}

namespace {

const json* member(const json& value, std::string_view name) {
  if (!value.is_object()) return nullptr;
  auto it = value.find(name);
  return it == value.end() ? nullptr : &*it;
}

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

// Optional sign then one or more digits, nothing else, within the signed 64-bit range.
std::optional<int64_t> read_signed_decimal(std::string_view s) {
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;
  uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    const uint64_t d = static_cast<uint64_t>(c - '0');
    if (v > (std::numeric_limits<uint64_t>::max() - d) / 10) return std::nullopt;
    v = v * 10 + d;
  }
  if (negative) {
    if (v > static_cast<uint64_t>(kMax) + 1) return std::nullopt;
    return v == static_cast<uint64_t>(kMax) + 1 ? kMin : -static_cast<int64_t>(v);
  }
  if (v > static_cast<uint64_t>(kMax)) return std::nullopt;
  return static_cast<int64_t>(v);
}

// Unsigned decimal with an optional "+", saturating (a huge number is still out of any range).
std::optional<uint64_t> read_unsigned_piece(std::string_view s) {
  s = trim(s);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    const uint64_t d = static_cast<uint64_t>(c - '0');
    v = v > (std::numeric_limits<uint64_t>::max() - d) / 10 ? std::numeric_limits<uint64_t>::max() : v * 10 + d;
  }
  return v;
}

}  // namespace

std::optional<std::string> json_text_field(const json& value, std::string_view name) {
  const json* m = member(value, name);
  if (m == nullptr) return std::nullopt;
  if (m->is_number()) return m->dump();
  if (m->is_string()) {
    std::string_view t = trim(m->get_ref<const std::string&>());
    if (t.empty()) return std::nullopt;
    return std::string(t);
  }
  return std::nullopt;
}

std::optional<int64_t> json_int_field(const json& value, std::string_view name) {
  const json* m = member(value, name);
  if (m == nullptr) return std::nullopt;
  if (m->is_number_unsigned()) {
    const uint64_t u = m->get<uint64_t>();
    return u > static_cast<uint64_t>(kMax) ? kMax : static_cast<int64_t>(u);
  }
  if (m->is_number_integer()) return m->get<int64_t>();
  if (m->is_number_float()) {
    const double d = std::trunc(m->get<double>());
    if (std::isnan(d)) return std::nullopt;
    if (d >= 9223372036854775808.0) return kMax;
    if (d <= -9223372036854775808.0) return kMin;
    return static_cast<int64_t>(d);
  }
  if (m->is_string()) return read_signed_decimal(trim(m->get_ref<const std::string&>()));
  return std::nullopt;
}

bool is_portal_flag_set(const json& m) {
  if (m.is_boolean()) return m.get<bool>();
  if (m.is_number_unsigned()) {
    const uint64_t u = m.get<uint64_t>();
    return u != 0 && u <= static_cast<uint64_t>(kMax);
  }
  if (m.is_number_integer()) return m.get<int64_t>() != 0;
  if (m.is_string()) {
    std::string_view t = trim(m.get_ref<const std::string&>());
    return t == "1" || t == "true";
  }
  return false;
}

bool is_portal_flag_set(const json& value, std::string_view name) {
  const json* m = member(value, name);
  return m != nullptr && is_portal_flag_set(*m);
}

std::optional<int64_t> parse_portal_time(std::string_view text) {
  text = trim(text);
  if (text.empty()) return std::nullopt;
  if (auto seconds = read_signed_decimal(text)) return seconds;
  if (text.size() < 10) return std::nullopt;
  const std::string_view d = text.substr(0, 10);
  if (!is_ascii_digits(d.substr(0, 4)) || d[4] != '-' || !is_ascii_digits(d.substr(5, 2)) || d[7] != '-' ||
      !is_ascii_digits(d.substr(8, 2))) {
    return std::nullopt;
  }
  const int y = (d[0] - '0') * 1000 + (d[1] - '0') * 100 + (d[2] - '0') * 10 + (d[3] - '0');
  const unsigned mo = static_cast<unsigned>((d[5] - '0') * 10 + (d[6] - '0'));
  const unsigned da = static_cast<unsigned>((d[8] - '0') * 10 + (d[9] - '0'));
  const date::year_month_day ymd{date::year{y}, date::month{mo}, date::day{da}};
  if (!ymd.ok()) return std::nullopt;

  uint64_t hms[3] = {0, 0, 0};
  if (text.size() > 10) {
    size_t pos = 10;
    next_code_point(text, pos);  // the separator, whatever character it is
    std::string_view rest = text.substr(pos);
    for (int i = 0; i < 3; ++i) {
      const size_t colon = rest.find(':');
      const auto n = read_unsigned_piece(rest.substr(0, colon));
      if (!n) break;
      hms[i] = *n;
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
  }
  if (hms[0] > 23 || hms[1] > 59 || hms[2] > 59) return std::nullopt;
  const int64_t days = date::sys_days(ymd).time_since_epoch().count();
  return days * 86400 + static_cast<int64_t>(hms[0] * 3600 + hms[1] * 60 + hms[2]);
}

namespace {

// Scheme, "://" and host with port: up to the first "/" after "://", or the whole text.
size_t base_length(std::string_view url) {
  const size_t scheme = url.find("://");
  if (scheme == std::string_view::npos) return url.size();
  const size_t slash = url.find('/', scheme + 3);
  return slash == std::string_view::npos ? url.size() : slash;
}

}  // namespace

std::string portal_absolute_url(std::string_view portal_url, std::string_view path) {
  if (path.starts_with("http://") || path.starts_with("https://")) return std::string(path);
  const size_t base = base_length(portal_url);
  if (path.starts_with("/")) return std::string(portal_url.substr(0, base)) + std::string(path);
  size_t cut = portal_url.rfind('/');
  if (cut == std::string_view::npos || cut < base) cut = base;
  return std::string(portal_url.substr(0, cut)) + "/" + std::string(path);
}

std::string strip_command_prefix(std::string_view command) {
  command = trim(command);
  const size_t blank = command.find(' ');
  if (blank != std::string_view::npos && command.substr(0, blank).find("://") == std::string_view::npos) {
    return std::string(trim(command.substr(blank + 1)));
  }
  return std::string(command);
}

}  // namespace kr
