/*
 * Spools a guide from the network into a nameless file in the cache folder, then imports it from
 * there. import_guide_from_url runs both steps in order: download_guide copies the body through
 * one buffer into the file and hands its descriptor to a SpooledGuide, whose open() gives the
 * importer its reader. The descriptor has one owner at a time, an FdGuard while the body arrives
 * and the SpooledGuide afterwards.
 */
#include "epg/guide_download.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/reader.h"

namespace kr {
namespace {

CoreError write_error(int err) {
  // A used-up disk quota counts as a full disk, so both give the exact kGuideCacheFull text.
  if (err == ENOSPC || err == EDQUOT) return CoreError::message(std::string(kGuideCacheFull));
  return CoreError::message(std::string("The guide could not be saved in the cache folder: ") + std::strerror(err) +
                            ".");
}

// Closes the file unless released.
struct FdGuard {
  int fd = -1;
  ~FdGuard() {
    if (fd >= 0) ::close(fd);
  }
};

// A file in `dir` that no other process can reach and that goes with its last descriptor. Where the
// file system has no unnamed files, a named one is unlinked at once.
int open_unnamed_file(const std::filesystem::path& dir) {
#ifdef O_TMPFILE
  const int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  // Only these three errors lead on to the named file; any other, such as ENOSPC, returns -1 with
  // errno still set for write_error.
  if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
#endif
  // mkstemps: a fresh name created exclusively, readable by this user only.
  std::string name = (dir / "guide-XXXXXX.download").string();
  std::vector<char> templ(name.begin(), name.end());
  templ.push_back('\0');
  // The six X's are replaced inside the buffer, which must therefore be writable and end in a
  // zero; the suffix length, 9, tells where they stop.
  const int named = ::mkstemps(templ.data(), static_cast<int>(std::strlen(".download")));
  if (named >= 0) ::unlink(templ.data());
  return named;
}

bool is_spool_name(const std::string& name) {
  static constexpr std::string_view kHead = "guide-", kTail = ".download";
  // 6 + 6 + 9 = 21 characters, as in "guide-a1B2c3.download"; checked first, it keeps the index
  // loop below in range.
  if (name.size() != kHead.size() + 6 + kTail.size()) return false;
  if (!name.starts_with(kHead) || !name.ends_with(kTail)) return false;
  for (size_t i = kHead.size(); i < kHead.size() + 6; ++i)
    if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
  return true;
}

}  // namespace

SpooledGuide::~SpooledGuide() {
  if (fd_ >= 0) ::close(fd_);
}

Result<std::unique_ptr<ByteReader>> SpooledGuide::open() const {
  KR_TRY_ASSIGN(auto reader, FileReader::reopen(fd_));
  return std::unique_ptr<ByteReader>(std::move(reader));
}

Result<SpooledGuide> download_guide(std::string_view url, const std::filesystem::path& cache_dir,
                                    const FetchSettings& settings, uint64_t max_bytes) {
  std::error_code ec;
  std::filesystem::create_directories(cache_dir, ec);
  if (ec) return fail(write_error(ec.value()));
  // Opened before the request, so an unusable cache folder fails without any network traffic.
  const int fd = open_unnamed_file(cache_dir);
  if (fd < 0) return fail(write_error(errno));
  FdGuard guard{fd};

  KR_TRY_ASSIGN(FetchStream stream, fetch_stream(url, settings));
  SizeCappedReader capped(*stream.reader, max_bytes,
                          "The guide is larger than " + byte_cap_text(max_bytes) + " and was not imported.");
  std::vector<char> buf(256 * 1024);
  uint64_t total = 0;
  for (;;) {
    KR_TRY_ASSIGN(const size_t got, capped.read(std::span<char>(buf.data(), buf.size())));
    if (got == 0) break;
    total += got;
    // write() may take less than it was given: of 262144 bytes it may store 100000, and the next
    // turn offers the other 162144. An interrupted call repeats with `done` unchanged.
    for (size_t done = 0; done < got;) {
      const ssize_t n = ::write(fd, buf.data() + done, got - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        return fail(write_error(errno));
      }
      done += static_cast<size_t>(n);
    }
  }
  // Released just before the SpooledGuide takes over, else the descriptor would be closed twice.
  guard.fd = -1;
  return SpooledGuide(fd, total);
}

void remove_stale_guide_downloads(const std::filesystem::path& dir) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    std::error_code kind;
    if (!entry.is_regular_file(kind) || !is_spool_name(entry.path().filename().string())) continue;
    std::filesystem::remove(entry.path(), kind);
  }
}

Result<GuideImportCounts> import_guide_from_url(Db& db, int64_t playlist_id, std::string_view url,
                                                const std::filesystem::path& cache_dir, int64_t window_start,
                                                int64_t window_end, const FetchSettings& settings, uint64_t max_bytes) {
  KR_TRY_ASSIGN(SpooledGuide spooled, download_guide(url, cache_dir, settings, max_bytes));
  KR_TRY_ASSIGN(auto file, spooled.open());
  return import_xmltv(db, playlist_id, *file, window_start, window_end);
}

}  // namespace kr
