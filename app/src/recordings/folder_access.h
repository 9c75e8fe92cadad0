#pragma once
// The desktop's file manager and folder picker, behind one interface.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kr {

class FolderAccess {
 public:
  virtual ~FolderAccess() = default;
  // Shows an existing folder in the file manager, without waiting for it; `failed` runs later on the UI
  // thread with the system's reason when no file manager could show it.
  virtual void open(const std::filesystem::path& folder, std::function<void(std::string)> failed) = 0;
  // Asks for a folder without blocking; `chosen` runs later on the UI thread, with nothing when cancelled.
  virtual void pick(const std::string& title, const std::filesystem::path& start,
                    std::function<void(std::optional<std::filesystem::path>)> chosen) = 0;
};

// The desktop's own: the platform opener, and the desktop's folder dialog program. It keeps nothing, and
// what it starts reports back through the callbacks alone, so it may go as soon as it has been asked.
std::unique_ptr<FolderAccess> desktop_folder_access();

class DialogsScreen;

// Makes the folder with its parents and opens it; a folder that cannot be made or shown gives the notice
// "Could not open the folder: " and the reason, never the folder's whole path.
void make_and_open_folder(DialogsScreen& window, const std::filesystem::path& folder);
// The last line a failed opener wrote, else a sentence with its exit code.
std::string opener_failure_reason(const std::string& error_output, int exit_code);

}  // namespace kr
