#pragma once

// What a person is told when the library file itself is the trouble: it cannot be opened at start, or
// another program holds its write lock during an update.

#include <filesystem>
#include <string>
#include <string_view>

#include "base/error.h"

namespace kr {

// Another connection, in this process or another, holds the lock the write needed.
bool is_library_busy(const CoreError& error);

// The disk (or the library's size limit) had no room for the write.
bool is_disk_full(const CoreError& error);

// The one way a full disk is said: "The disk is full, so <what failed>; <what is kept>."
std::string disk_full_text(std::string_view failed, std::string_view kept);
// A refused write: a full disk as above, any other cause in the error's own words.
std::string write_refused_text(const CoreError& error, std::string_view failed, std::string_view kept);

// The library could not be opened at start: names the file and the reason, and says what the person can
// do. The file itself is never changed by the attempt.
struct LibraryOpenFailure {
  std::string title;
  std::string text;
};
LibraryOpenFailure library_open_failure(const std::filesystem::path& file, const CoreError& error);

// An update whose writes met another program's lock.
std::string library_busy_update_text();

}  // namespace kr
