#pragma once
// The playlist update job on the road of its source's kind (`Provider::update`).

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "jobs/playlist_job.h"

namespace kr {

// The whole job: returns the summary or the error sentence. A failed refresh also stores the sentence as
// the playlist's last error, and so does a new playlist whose job failed after its row was made. Never
// throws; every failure becomes a sentence, with the job's secrets masked.
std::expected<jobs::JobSummary, std::string> refresh_playlist(const std::filesystem::path& db_path,
                                                              std::optional<int64_t> existing_id,
                                                              const std::string& name, const jobs::JobSource& source,
                                                              const jobs::JobProgress& progress);

// The job as the worker runs it: refresh_playlist, then exactly one FailedMessage or DoneMessage.
void run_playlist_job(const std::filesystem::path& db_path, std::optional<int64_t> existing_id, const std::string& name,
                      const jobs::JobSource& source, const jobs::JobProgress& progress);

}  // namespace kr
