#include "support/small_disk.h"

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include "db/database.h"

namespace kr::test {

SmallDisk::SmallDisk(std::filesystem::path folder, int64_t bytes) : folder_(std::move(folder)), bytes_(bytes) {
  // The namespace keeps the mount out of every other process's view, and it goes with the test's process.
  // KR_SMALL_DISK=limit takes the page-limit road even as root, so that both roads run here.
  const char* road = std::getenv("KR_SMALL_DISK");
  const bool may_mount = !road || std::string_view(road) != "limit";
  mounted_ = may_mount && geteuid() == 0 && unshare(CLONE_NEWNS) == 0 &&
             mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
             mount("tmpfs", folder_.c_str(), "tmpfs", 0, ("size=" + std::to_string(bytes)).c_str()) == 0;
  if (!mounted_) DiskReserve::set_disk_size_for_tests(bytes);
}

int64_t SmallDisk::free_bytes() const {
  if (mounted_) return static_cast<int64_t>(std::filesystem::space(folder_).available);
  int64_t used = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder_))
    if (entry.is_regular_file()) used += static_cast<int64_t>(entry.file_size());
  return bytes_ - used;
}

SmallDisk::~SmallDisk() {
  if (mounted_)
    (void)umount2(folder_.c_str(), MNT_DETACH);
  else
    DiskReserve::set_disk_size_for_tests(std::nullopt);
}

}  // namespace kr::test
