#pragma once

// Guides are downloaded to a temporary file before they are imported, so that the import's
// write transaction never waits on the network (other writers give up after 5 s).

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "base/error.h"
#include "base/reader.h"
#include "epg/guide_import.h"
#include "http/fetch.h"

namespace kr {

inline constexpr uint64_t kMaxGuideDownloadBytes = 1024ull * 1024 * 1024;
// The error of a guide download that the cache folder's disk had no room for (a Message error).
inline constexpr std::string_view kGuideCacheFull =
    "The disk is full, so the TV guide could not be saved in the cache folder";

// A downloaded guide body (as sent, possibly gzip) in a file of the cache folder that has no name, so
// that nothing is left behind however the process ends; closed when dropped.
class SpooledGuide {
 public:
  SpooledGuide(int fd, uint64_t size) : fd_(fd), size_(size) {}
  SpooledGuide(SpooledGuide&& other) noexcept : fd_(other.fd_), size_(other.size_) { other.fd_ = -1; }
  SpooledGuide& operator=(SpooledGuide&&) = delete;
  SpooledGuide(const SpooledGuide&) = delete;
  ~SpooledGuide();

  // A reader from the body's first byte.
  Result<std::unique_ptr<ByteReader>> open() const;
  uint64_t size() const { return size_; }

 private:
  int fd_;
  uint64_t size_;
};

// Downloads the whole body into a new unnamed file in `cache_dir` (created when missing).
Result<SpooledGuide> download_guide(std::string_view url, const std::filesystem::path& cache_dir,
                                    const FetchSettings& settings = {}, uint64_t max_bytes = kMaxGuideDownloadBytes);

// Downloads, then imports. A failed download changes nothing of the playlist's guide.
Result<GuideImportCounts> import_guide_from_url(Db& db, int64_t playlist_id, std::string_view url,
                                                const std::filesystem::path& cache_dir, int64_t window_start,
                                                int64_t window_end, const FetchSettings& settings = {},
                                                uint64_t max_bytes = kMaxGuideDownloadBytes);

// Removes the named spool files ("guide-XXXXXX.download") that earlier versions left in `dir` when
// they were killed during a download. Only the caller that owns the folder may call it.
void remove_stale_guide_downloads(const std::filesystem::path& dir);

}  // namespace kr
