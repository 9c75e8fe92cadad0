#include "base/reader.h"

#include <cerrno>
#include <cstring>
#include <string>

namespace kr {

Result<std::unique_ptr<FileReader>> FileReader::open(const std::filesystem::path& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return fail(CoreError::message("Could not open " + path.string() + ": " + std::strerror(errno) + "."));
  return std::unique_ptr<FileReader>(new FileReader(f));
}

FileReader::~FileReader() { std::fclose(f_); }

Result<size_t> FileReader::read(std::span<char> out) {
  const size_t n = std::fread(out.data(), 1, out.size(), f_);
  if (n == 0 && std::ferror(f_)) return fail(CoreError::network(std::string("read error: ") + std::strerror(errno)));
  return n;
}

}  // namespace kr
