/*
 * Picks the provider from the job's source and passes its update function, with the secrets taken
 * from that same source, to the shared job runners. The two entry points differ only in the runner
 * they call. A source no provider takes is handled as M3U, since provider_of falls back to that
 * entry.
 */
#include "providers/update.h"

#include "jobs/update_road.h"
#include "providers/provider.h"

namespace kr {

std::expected<jobs::JobSummary, std::string> refresh_playlist(const std::filesystem::path& db_path,
                                                              std::optional<int64_t> existing_id,
                                                              const std::string& name, const jobs::JobSource& source,
                                                              const jobs::JobProgress& progress) {
  const Provider& kind = provider_of(source);
  return jobs::refresh_playlist_on(kind.update, kind.secrets(source), db_path, existing_id, name, source, progress);
}

void run_playlist_job(const std::filesystem::path& db_path, std::optional<int64_t> existing_id, const std::string& name,
                      const jobs::JobSource& source, const jobs::JobProgress& progress) {
  const Provider& kind = provider_of(source);
  jobs::run_playlist_job_on(kind.update, kind.secrets(source), db_path, existing_id, name, source, progress);
}

}  // namespace kr
