#pragma once

// Guides are downloaded to a temporary file before they are imported, so that the import's
// write transaction never waits on the network (other writers give up after 5 s).

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "base/error.h"
#include "epg/guide_import.h"
#include "http/fetch.h"

namespace kr {

inline constexpr uint64_t kMaxGuideDownloadBytes = 1024ull * 1024 * 1024;

// A downloaded guide body (as sent, possibly gzip) in the cache folder; removed when dropped.
class SpooledGuide {
 public:
  explicit SpooledGuide(std::filesystem::path path, uint64_t size) : path_(std::move(path)), size_(size) {}
  SpooledGuide(SpooledGuide&& other) noexcept : path_(std::move(other.path_)), size_(other.size_) {
    other.path_.clear();
  }
  SpooledGuide& operator=(SpooledGuide&&) = delete;
  SpooledGuide(const SpooledGuide&) = delete;
  ~SpooledGuide();

  const std::filesystem::path& path() const { return path_; }
  uint64_t size() const { return size_; }

 private:
  std::filesystem::path path_;
  uint64_t size_;
};

// Downloads the whole body into a new file in `cache_dir` (created when missing). A transfer
// that fails or grows past `max_bytes` leaves no file behind.
Result<SpooledGuide> download_guide(std::string_view url, const std::filesystem::path& cache_dir,
                                    const FetchSettings& settings = {}, uint64_t max_bytes = kMaxGuideDownloadBytes);

// Downloads, then imports. A failed download changes nothing of the playlist's guide.
Result<GuideImportCounts> import_guide_from_url(Db& db, int64_t playlist_id, std::string_view url,
                                                const std::filesystem::path& cache_dir, int64_t window_start,
                                                int64_t window_end, const FetchSettings& settings = {},
                                                uint64_t max_bytes = kMaxGuideDownloadBytes);

}  // namespace kr
