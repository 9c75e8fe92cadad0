#pragma once
// Where the program keeps its files. Switches and platform variables are read through an environment
// lookup so that the rules can be tested without touching the process environment.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace kr {

// The value of a variable when it exists (the empty value included), else none.
using EnvLookup = std::function<std::optional<std::string>(const char* name)>;
std::optional<std::string> process_env(const char* name);

struct FolderContext {
  EnvLookup env = process_env;
  std::filesystem::path working_folder = std::filesystem::current_path();
};

// KR_DATA_DIR; else the platform's application-data folder joined with KORVANTE (%APPDATA% on Windows,
// $XDG_DATA_HOME or ~/.local/share on Linux); else KORVANTE under the working folder.
std::filesystem::path data_folder(const FolderContext& ctx = {});
// KR_DATA_DIR/cache; else the platform's cache folder for KORVANTE (%LOCALAPPDATA%\KORVANTE\cache on
// Windows, $XDG_CACHE_HOME/KORVANTE or ~/.cache/KORVANTE on Linux); else the working folder itself.
std::filesystem::path cache_root(const FolderContext& ctx = {});
// The user's home (USERPROFILE on Windows, else HOME) and the machine's name (COMPUTERNAME, else the host name).
std::filesystem::path user_profile_folder(const FolderContext& ctx = {});
std::string computer_name(const FolderContext& ctx = {});

inline constexpr const char* kLibraryFileName = "library.db";

}  // namespace kr
