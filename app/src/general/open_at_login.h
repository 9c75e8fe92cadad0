#pragma once
// Opening the program when the user logs in: an XDG autostart entry on Linux, the user's Run key on
// Windows. Both sides answer through the same two calls; errors are whole sentences.

#include <expected>
#include <filesystem>
#include <string>

namespace kr {

bool is_open_at_login();
// `program` is the executable to start; the other form uses this program's own path.
std::expected<void, std::string> set_open_at_login(bool on, const std::filesystem::path& program);
std::expected<void, std::string> set_open_at_login(bool on);

#ifndef _WIN32
// $XDG_CONFIG_HOME/autostart/korvante.desktop (~/.config when the variable is unset or relative).
std::filesystem::path autostart_entry_path();
// The entry's Exec value: the program as one quoted argument, escaped by the Desktop Entry rules.
std::string desktop_exec_value(const std::string& program);
#endif

}  // namespace kr
