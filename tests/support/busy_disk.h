#pragma once

#include <atomic>
#include <filesystem>
#include <thread>
#include <vector>

namespace kr::test {

// Another program writing to a folder's disk for as long as it lives, as a build or a copy beside the player
// does: each of `writers` threads writes `mib` MiB into a file of its own there, flushes it to the disk, and begins
// again.
class BusyDisk {
 public:
  explicit BusyDisk(const std::filesystem::path& folder, int writers = 2, int mib = 200);
  ~BusyDisk();
  BusyDisk(const BusyDisk&) = delete;
  BusyDisk& operator=(const BusyDisk&) = delete;

 private:
  std::atomic<bool> stop_{false};
  std::vector<std::thread> writers_;
};

}  // namespace kr::test
