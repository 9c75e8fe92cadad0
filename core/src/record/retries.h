#pragma once
// Runs the stream recorder until the end time: up to six attempts on one file with growing pauses.

#include <cstdint>
#include <cstdio>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "record/recorder.h"

namespace kr {

using RecordAttempt =
    std::function<StreamResult(std::string_view url, std::FILE* file, int64_t end_ms, RecorderJobState& state)>;

// Success, or the error text the recording fails with. Every attempt appends to `path`; a DASH address
// and an error naming DRM are final. `attempt` is the stream recorder unless a test gives its own.
std::expected<void, std::string> record_with_retries(std::string_view url, const std::filesystem::path& path,
                                                     int64_t end_ms, RecorderJobState& state,
                                                     const RecordTiming& timing, const RecordAttempt& attempt = {});

}  // namespace kr
