#include "epg/guide_download.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/reader.h"

namespace kr {
namespace {

CoreError write_error(int err) {
  return CoreError::message(std::string("The guide could not be saved in the cache folder: ") + std::strerror(err) +
                            ".");
}

// Removes the file unless released.
struct FileGuard {
  std::filesystem::path path;
  int fd = -1;
  ~FileGuard() {
    if (fd >= 0) ::close(fd);
    if (!path.empty()) {
      std::error_code ec;
      std::filesystem::remove(path, ec);
    }
  }
};

}  // namespace

SpooledGuide::~SpooledGuide() {
  if (path_.empty()) return;
  std::error_code ec;
  std::filesystem::remove(path_, ec);
}

Result<SpooledGuide> download_guide(std::string_view url, const std::filesystem::path& cache_dir,
                                    const FetchSettings& settings, uint64_t max_bytes) {
  std::error_code ec;
  std::filesystem::create_directories(cache_dir, ec);
  if (ec) return fail(write_error(ec.value()));
  // mkstemps: a fresh name created exclusively, readable by this user only.
  std::string name = (cache_dir / "guide-XXXXXX.download").string();
  std::vector<char> templ(name.begin(), name.end());
  templ.push_back('\0');
  const int fd = ::mkstemps(templ.data(), static_cast<int>(std::strlen(".download")));
  if (fd < 0) return fail(write_error(errno));
  FileGuard guard{std::filesystem::path(templ.data()), fd};

  KR_TRY_ASSIGN(FetchStream stream, fetch_stream(url, settings));
  std::vector<char> buf(256 * 1024);
  uint64_t total = 0;
  for (;;) {
    KR_TRY_ASSIGN(const size_t got, stream.reader->read(std::span<char>(buf.data(), buf.size())));
    if (got == 0) break;
    total += got;
    if (total > max_bytes) {
      const std::string cap = max_bytes % (1024 * 1024) == 0 ? std::to_string(max_bytes / (1024 * 1024)) + " MB"
                                                             : std::to_string(max_bytes) + " bytes";
      return fail(CoreError::message("The guide is larger than " + cap + " and was not imported."));
    }
    for (size_t done = 0; done < got;) {
      const ssize_t n = ::write(fd, buf.data() + done, got - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        return fail(write_error(errno));
      }
      done += static_cast<size_t>(n);
    }
  }
  guard.fd = -1;
  if (::close(fd) != 0) return fail(write_error(errno));
  SpooledGuide spooled(guard.path, total);
  guard.path.clear();
  return spooled;
}

Result<GuideImportCounts> import_guide_from_url(Db& db, int64_t playlist_id, std::string_view url,
                                                const std::filesystem::path& cache_dir, int64_t window_start,
                                                int64_t window_end, const FetchSettings& settings, uint64_t max_bytes) {
  KR_TRY_ASSIGN(SpooledGuide spooled, download_guide(url, cache_dir, settings, max_bytes));
  KR_TRY_ASSIGN(auto file, FileReader::open(spooled.path()));
  return import_xmltv(db, playlist_id, *file, window_start, window_end);
}

}  // namespace kr
