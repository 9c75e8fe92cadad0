#pragma once
// One download's transfer: a GET (with a Range from the file's size when part of it is there), the body
// appended or written anew in 256 KiB pieces, two counters and a stop flag shared with the UI thread.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace kr {

struct DownloadCells {
  std::shared_ptr<std::atomic<uint64_t>> bytes;
  std::shared_ptr<std::atomic<uint64_t>> total;
  std::shared_ptr<std::atomic<bool>> stop;
  // Set with `stop` when the row was deleted: the worker then removes the partial file itself.
  std::shared_ptr<std::atomic<bool>> deleted;
};

struct DownloadOutcome {
  int64_t id = 0;
  std::optional<std::string> error;
  bool paused = false;
  uint64_t bytes = 0;
  uint64_t total = 0;
};

// Runs on the worker thread; never touches the database.
DownloadOutcome run_download_transfer(int64_t id, const std::string& url, const std::filesystem::path& path,
                                      const DownloadCells& cells);

}  // namespace kr
