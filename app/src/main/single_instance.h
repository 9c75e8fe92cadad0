#pragma once

// One running copy per data folder. The first copy holds a lock on a file in the folder (the system drops
// it with the process, however it ends) and listens on a local socket named after the folder; a second
// start finds the lock taken and asks the first copy, over that socket, to bring its window forward.

#include <QObject>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

class QLocalServer;

namespace kr {

// Held by the copy that owns the folder, for as long as it runs.
class FolderClaim : public QObject {
 public:
  FolderClaim(int lock_fd, std::unique_ptr<QLocalServer> server);
  ~FolderClaim() override;
  // Runs on the UI thread each time a second start asks for the window.
  void on_second_start(std::function<void()> handler) { on_second_start_ = std::move(handler); }

 private:
  int lock_fd_;
  std::unique_ptr<QLocalServer> server_;
  std::function<void()> on_second_start_;
};

struct FolderStart {
  std::unique_ptr<FolderClaim> claim;  // this copy owns the folder
  bool taken = false;                  // another copy holds it
  bool answered = false;               // ... and said it brought its window forward
};

// Claims `data_dir` (which exists) for this process. A folder where no lock file can be made (a read-only
// disk) is started unclaimed: the library's own open then says what is wrong.
FolderStart claim_data_folder(const std::filesystem::path& data_dir);

// The second starts this copy has answered so far.
int second_starts_answered();

}  // namespace kr
