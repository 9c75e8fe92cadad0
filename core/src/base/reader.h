#pragma once

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <span>

#include "base/error.h"

namespace kr {

// A pull-style byte source: a file, an HTTP body, an inflated stream.
class ByteReader {
 public:
  virtual ~ByteReader() = default;
  // Reads up to out.size() bytes; 0 means the end. A failure is the caller's to report.
  virtual Result<size_t> read(std::span<char> out) = 0;
};

class FileReader final : public ByteReader {
 public:
  static Result<std::unique_ptr<FileReader>> open(const std::filesystem::path& path);
  ~FileReader() override;
  Result<size_t> read(std::span<char> out) override;

 private:
  explicit FileReader(std::FILE* f) : f_(f) {}
  std::FILE* f_;
};

}  // namespace kr
