#pragma once
// What start-up decides, read off the environment, the data folder's claim and the library alone: no window,
// no player. run_main applies it in its fixed order.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "db/library_trouble.h"
#include "db/playlists.h"
#include "spine/folders.h"

namespace kr {

// The developer and test switches of the environment.
struct StartSwitches {
  bool mute = false;                         // KR_MUTE
  bool welcome = true;                       // KR_NO_SPLASH turns the welcome off
  std::optional<std::string> welcome_at_ms;  // KR_TEST_WELCOME_AT_MS: the welcome held at that moment
  // KR_TEST_STILL_LOGO: the brand mark plays no run of its own. Each run redraws the whole window, which in
  // a test's software drawing is most of an idle window's work, and no whole-program run looks at it.
  bool logo_cycle = true;
};
StartSwitches start_switches(const EnvLookup& env);

// What the claim of the data folder leaves to do.
struct FolderVerdict {
  enum class Next { GoOn, Leave, ShowFailure };
  Next next = Next::GoOn;
  // Leave: the line on standard output. ShowFailure: the line on standard error, and what the window shows.
  std::string line;
  LibraryOpenFailure failure;
};
FolderVerdict folder_verdict(bool taken, bool answered, const std::filesystem::path& data_dir);

// What the library decides once it is open and the profile is known: the first run's sign-in, the playlists
// whose passwords are loaded, and whether the last channel resumes.
struct LibraryStart {
  bool sign_in_needed = true;
  std::vector<int64_t> password_ids;
  bool resume_last_channel = false;
};
LibraryStart library_start(const Result<std::vector<Playlist>>& playlists, bool resume_setting, bool picker_shown);

}  // namespace kr
