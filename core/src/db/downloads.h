#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/database.h"

namespace kr {

// The stored states of a download. The store passes state texts through unchecked.
struct DownloadState {
  static constexpr std::string_view kQueued = "QUEUED";
  static constexpr std::string_view kDownloading = "DOWNLOADING";
  static constexpr std::string_view kPaused = "PAUSED";
  static constexpr std::string_view kCompleted = "COMPLETED";
  static constexpr std::string_view kFailed = "FAILED";
};

struct Download {
  int64_t id = 0;
  std::string ref;
  std::string kind;
  std::string title;
  int64_t playlist_id = 0;
  std::string stored_url;  // stored stream reference, resolved only when the download runs
  std::optional<std::string> path;
  int64_t bytes = 0;
  int64_t total = 0;  // 0 until known
  std::string state;
  std::optional<std::string> error;
  bool operator==(const Download&) const = default;
};

// A new QUEUED row; gives its id.
Result<int64_t> add_download(Db& db, std::string_view ref, std::string_view kind, std::string_view title,
                             int64_t playlist_id, std::string_view stored_url, const std::optional<std::string>& path);
Status update_download(Db& db, int64_t id, std::string_view state, int64_t bytes, int64_t total,
                       const std::optional<std::string>& error);
// The file on disk is left alone.
Status remove_download(Db& db, int64_t id);
// Newest first.
Result<std::vector<Download>> list_downloads(Db& db);

}  // namespace kr
