#pragma once

#include <cstdint>
#include <filesystem>

namespace kr::test {

// A file system of `bytes` over `folder` for as long as it lives: a tmpfs mounted in a mount namespace of the
// calling thread's own where it may mount one (as root), else the library's measure of free space told that size,
// so that SQLite's page limit gives the same SQLITE_FULL (KR_SMALL_DISK=limit chooses that road). Whatever was in
// the folder is hidden meanwhile.
class SmallDisk {
 public:
  SmallDisk(std::filesystem::path folder, int64_t bytes);
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  bool mounted() const { return mounted_; }
  // What is free on it.
  int64_t free_bytes() const;

 private:
  std::filesystem::path folder_;
  int64_t bytes_;
  bool mounted_ = false;
};

}  // namespace kr::test
