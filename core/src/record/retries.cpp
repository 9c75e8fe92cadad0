/*
 * Appends one attempt after another to the same path, sorting each outcome into finished, final or
 * worth another try. A failed attempt is followed by a pause, one that merely ended by the next
 * with no pause. Once the loop is left, an error counts only if the job has written no bytes.
 */
#include "record/retries.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <system_error>

#include "base/text.h"

namespace kr {

namespace {

constexpr int kAttempts = 6;
constexpr int64_t kPauseStep = 2000;

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

std::expected<void, std::string> record_with_retries(std::string_view url, const std::filesystem::path& path,
                                                     int64_t end_ms, RecorderJobState& state,
                                                     const RecordTiming& timing, const RecordAttempt& attempt) {
  // The query is cut first, so `x/Live.MPD?a=1` is caught too.
  if (ascii_lower(url.substr(0, url.find('?'))).ends_with(".mpd"))
    return std::unexpected("DASH streams cannot be recorded");
  if (path.has_parent_path()) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) return std::unexpected("cannot make the folder (" + ec.message() + ")");
  }
  // A stop set before the start is a success that creates no file.
  if (state.stop.load()) return {};
  const RecordAttempt run =
      attempt ? attempt : [&timing](std::string_view u, std::FILE* f, int64_t end, RecorderJobState& s) {
        return record_stream(u, f, end, s, timing);
      };

  int64_t pause = kPauseStep;
  std::optional<std::string> last_error;
  for (int attempts = 0; timing.now() < end_ms && attempts < kAttempts;) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "ab"));
    if (!file) return std::unexpected("cannot write the file (" + std::string(std::strerror(errno)) + ")");
    auto result = run(url, file.get(), end_ms, state);
    if (result && result->ended) return {};
    if (result) {
      // A clean end wipes the earlier error, so only a failure of the latest attempt can be
      // reported after the loop.
      last_error.reset();
    } else if (result.error().find("DRM") != std::string::npos || result.error() == kRecordingDiskFull) {
      return std::unexpected(result.error());
    } else {
      last_error = result.error();
      if (const int64_t left = end_ms - timing.now(); left > kPauseStep)
        pause_recording(timing, state, end_ms, std::min(pause, left));
    }
    file.reset();
    if (end_ms - timing.now() < kPauseStep) break;
    // Grows after clean ends too: failures in attempts 1 and 3 wait 2 s and 6 s, whatever attempt
    // 2 did.
    pause += kPauseStep;
    ++attempts;
    if (state.stop.load()) break;
  }
  if (!last_error || state.bytes_written.load() > 0) return {};
  return std::unexpected(*last_error);
}

}  // namespace kr
