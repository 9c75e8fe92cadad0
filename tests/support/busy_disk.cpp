/*
 * Loads a disk from background threads that the constructor starts and the destructor stops and
 * joins.
 */
#include "support/busy_disk.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <system_error>

namespace kr::test {

BusyDisk::BusyDisk(const std::filesystem::path& folder, int writers, int mib) {
  for (int w = 0; w < writers; ++w)
    writers_.emplace_back([this, file = (folder / ("busy-disk-" + std::to_string(w))).string(), mib] {
      const std::vector<char> block(1 << 20, 'b');
      while (!stop_.load()) {
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) return;
        for (int i = 0; i < mib && !stop_.load(); ++i)
          if (::write(fd, block.data(), block.size()) <= 0) break;
        (void)::fsync(fd);
        ::close(fd);
      }
      // With an error code, a failed removal cannot throw out of the thread and end the process.
      std::error_code ec;
      std::filesystem::remove(file, ec);
    });
}

BusyDisk::~BusyDisk() {
  // Writers look at the flag between blocks, so joining does not wait for a whole file.
  stop_.store(true);
  for (auto& w : writers_) w.join();
}

}  // namespace kr::test
