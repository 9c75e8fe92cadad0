#pragma once

// The device identity of a portal playlist and the lenient readers every portal answer goes
// through: portals send the same member as a number or as text, flags as booleans, numbers or
// words, dates as seconds or as date text, and image paths relative to the portal.

#include <cstdint>
#include <expected>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace kr {

// What the user may enter besides the MAC address; each field may be empty.
struct Device {
  std::string serial;
  std::string device_id;
  std::string device_id2;
  std::string signature;

  bool operator==(const Device&) const = default;
};

// Compact JSON with all four members in a fixed order; none when every field is empty
// (nothing is stored then).
std::optional<std::string> device_to_json(const Device& device);

// Members in any order, missing ones empty, unknown ones ignored. A repeated member, a member
// that is not a string, or text that is not a JSON object fails.
std::expected<Device, std::string> read_device_json(std::string_view text);

// A member as text: numbers as their decimal text, strings trimmed; none when missing, blank or
// of another kind.
std::optional<std::string> json_text_field(const nlohmann::json& value, std::string_view name);

// A member as a signed 64-bit integer: numbers (fractions cut toward zero, held to the range) or
// a text of optional sign and digits only.
std::optional<int64_t> json_int_field(const nlohmann::json& value, std::string_view name);

// The portal's yes/no rule: true, a non-zero integer, or the text "1" or "true". A missing member
// is passed as null.
bool is_portal_flag_set(const nlohmann::json& member);
// The same for the member `name` of an object (false when absent).
bool is_portal_flag_set(const nlohmann::json& value, std::string_view name);

// Unix seconds as text, or a "%Y-%m-%d" date with an optional time after one separator, read as UTC.
std::optional<int64_t> parse_portal_time(std::string_view text);

// A logo or poster path made absolute against the portal address.
std::string portal_absolute_url(std::string_view portal_url, std::string_view path);

// Drops a player word in front of an address ("ffmpeg http://..." gives "http://...").
std::string strip_command_prefix(std::string_view command);

}  // namespace kr
