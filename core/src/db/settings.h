#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "db/database.h"

namespace kr {

// No value deletes the key, so its default applies again.
Status set_setting(Db& db, std::string_view key, const std::optional<std::string>& value);
Result<std::optional<std::string>> get_setting(Db& db, std::string_view key);
Result<std::vector<std::pair<std::string, std::string>>> settings_with_prefix(Db& db, std::string_view prefix);

// The readers' conventions. A switch is on only for "1"; absent or unreadable gives the default.
bool read_switch(Db& db, std::string_view key, bool default_on);
Status write_switch(Db& db, std::string_view key, bool on);
// A choice from a list of `count` entries: the stored index, or 0 when absent, unreadable or past the end.
size_t read_choice(Db& db, std::string_view key, size_t count);
// The index rule on a stored text: unsigned decimal, a leading '+' allowed.
size_t parse_choice(std::optional<std::string_view> stored, size_t count);

}  // namespace kr
