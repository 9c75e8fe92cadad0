/*
 * Supplies bytes from files through the pull interface and can put a size limit around another
 * reader. Failures come back as error results, and a read of 0 bytes marks the end.
 */
#include "base/reader.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace kr {

std::string byte_cap_text(uint64_t bytes) {
  constexpr uint64_t kMb = 1024 * 1024;
  // 2097152 gives "2 MB", 1500000 gives "1500000 bytes".
  return bytes % kMb == 0 ? std::to_string(bytes / kMb) + " MB" : std::to_string(bytes) + " bytes";
}

Result<size_t> SizeCappedReader::read(std::span<char> out) {
  if (over_) return fail(CoreError::message(over_text_));
  KR_TRY_ASSIGN(const size_t got, inner_.read(out));
  total_ += got;
  // Exactly max_bytes still passes. The chunk that crosses the limit is reported as an error, not
  // as bytes, and later reads fail without touching the inner reader.
  if (total_ > max_bytes_) {
    over_ = true;
    return fail(CoreError::message(over_text_));
  }
  return got;
}

Result<std::unique_ptr<FileReader>> FileReader::open(const std::filesystem::path& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return fail(CoreError::message("Could not open " + path.string() + ": " + std::strerror(errno) + "."));
  return std::unique_ptr<FileReader>(new FileReader(f));
}

Result<std::unique_ptr<FileReader>> FileReader::reopen(int fd) {
  const auto failed = [] {
    return fail(CoreError::message(std::string("Could not read a file: ") + std::strerror(errno) + "."));
  };
  // A duplicated descriptor shares its file offset with the original, so the rewind and the reads
  // also move the caller's position.
  const int own = ::dup(fd);
  if (own < 0) return failed();
  if (::lseek(own, 0, SEEK_SET) < 0) {
    ::close(own);
    return failed();
  }
  std::FILE* f = ::fdopen(own, "rb");
  if (!f) {
    ::close(own);
    return failed();
  }
  return std::unique_ptr<FileReader>(new FileReader(f));
}

FileReader::~FileReader() { std::fclose(f_); }

Result<size_t> FileReader::read(std::span<char> out) {
  const size_t n = std::fread(out.data(), 1, out.size(), f_);
  // An error after some bytes is not reported yet: those bytes are returned first, and a later
  // read that gets none reports it.
  if (n == 0 && std::ferror(f_)) return fail(CoreError::network(std::string("read error: ") + std::strerror(errno)));
  return n;
}

}  // namespace kr
