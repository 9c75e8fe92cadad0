#pragma once
// The desktop's file manager and folder picker, behind one interface so tests can stand in for them.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kr {

class FolderAccess {
 public:
  virtual ~FolderAccess() = default;
  // Shows an existing folder in the file manager, without waiting for it.
  virtual void open(const std::filesystem::path& folder) = 0;
  // Asks for a folder without blocking; `chosen` runs later on the UI thread, with nothing when cancelled.
  virtual void pick(const std::string& title, const std::filesystem::path& start,
                    std::function<void(std::optional<std::filesystem::path>)> chosen) = 0;
};

// The desktop's own (the platform opener, and the desktop's folder dialog program) unless a test set one.
FolderAccess& folder_access();
void set_folder_access_for_tests(std::shared_ptr<FolderAccess> access);

// Makes the folder with its parents (a failure is ignored) and opens it when it is a directory.
void make_and_open_folder(const std::filesystem::path& folder);

}  // namespace kr
