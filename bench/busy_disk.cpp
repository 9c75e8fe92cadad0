// korvante-bench busy-disk DIR [MIB]: another program writing to the library's disk, as a build beside the player
// does: MIB (64) MiB into a file in DIR, flushed to the disk, then a second's pause, again and again until stopped.
// Run it beside ui-writes on the same disk to time the window's writes while the disk is busy.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/commands.h"

namespace {

int busy_disk(const std::vector<std::string>& args) {
  if (args.empty() || args.size() > 2) {
    std::fprintf(stderr, "usage: korvante-bench busy-disk DIR [MIB]\n");
    return 2;
  }
  const std::filesystem::path dir(args[0]);
  const long mib = args.size() > 1 ? std::stol(args[1]) : 64;
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  const std::string file = (dir / "busy-disk.bin").string();
  std::vector<char> block(1 << 20, 'x');
  for (;;) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) {
      std::perror(file.c_str());
      return 1;
    }
    for (long i = 0; i < mib; ++i) {
      for (size_t done = 0; done < block.size();) {
        const ssize_t n = ::write(fd, block.data() + done, block.size() - done);
        if (n <= 0) {
          std::perror(file.c_str());
          ::close(fd);
          return 1;
        }
        done += static_cast<size_t>(n);
      }
    }
    (void)::fsync(fd);
    ::close(fd);
    std::this_thread::sleep_for(std::chrono::seconds(1));
  }
}

const kr::bench::Register reg("busy-disk", "DIR [MIB]", busy_disk);

}  // namespace
