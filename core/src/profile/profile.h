#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/sqlite.h"

namespace kr {

struct Profile {
  int64_t id = 0;
  std::string name;
  std::string color;
  bool is_kids = false;
  bool has_pin = false;
  bool operator==(const Profile&) const = default;
};

inline constexpr int kMaxProfiles = 6;
inline constexpr std::string_view kProfileColors[] = {"cyan",   "blue", "green",  "amber",
                                                      "orange", "pink", "purple", "red"};

Result<std::vector<Profile>> list_profiles(sql::Connection& db);
Result<std::optional<Profile>> find_profile(sql::Connection& db, int64_t id);
Result<int64_t> insert_profile(sql::Connection& db, std::string_view name, std::string_view color, bool is_kids);
Status update_profile(sql::Connection& db, int64_t id, std::string_view name, std::string_view color, bool is_kids);
Status remove_profile(sql::Connection& db, int64_t id);
Result<std::optional<std::string>> get_profile_pin_hash(sql::Connection& db, int64_t id);
Status set_profile_pin_hash(sql::Connection& db, int64_t id, const std::optional<std::string>& hash);

std::string next_profile_color(std::span<const std::string> in_use);
uint32_t profile_color_rgb(std::string_view name);

// The kids filter: true when a group or category name is meant for adults.
bool is_adult(std::string_view text);

}  // namespace kr
