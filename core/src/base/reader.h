#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

#include "base/error.h"

namespace kr {

// A pull-style byte source: a file, an HTTP body, an inflated stream.
class ByteReader {
 public:
  virtual ~ByteReader() = default;
  // Reads up to out.size() bytes; 0 means the end. A failure is the caller's to report.
  virtual Result<size_t> read(std::span<char> out) = 0;
};

// "1024 MB", or the bytes when not a whole number of megabytes.
std::string byte_cap_text(uint64_t bytes);

// Ends another reader with an error once it has given more than `max_bytes`: a body that unpacks
// without end must not hold the reader's thread and memory.
class SizeCappedReader final : public ByteReader {
 public:
  SizeCappedReader(ByteReader& inner, uint64_t max_bytes, std::string over_text)
      : inner_(inner), max_bytes_(max_bytes), over_text_(std::move(over_text)) {}
  Result<size_t> read(std::span<char> out) override;
  bool over() const { return over_; }

 private:
  ByteReader& inner_;
  uint64_t max_bytes_;
  std::string over_text_;
  uint64_t total_ = 0;
  bool over_ = false;
};

class FileReader final : public ByteReader {
 public:
  static Result<std::unique_ptr<FileReader>> open(const std::filesystem::path& path);
  // Reads a copy of an open descriptor from its start; the caller keeps its own.
  static Result<std::unique_ptr<FileReader>> reopen(int fd);
  ~FileReader() override;
  Result<size_t> read(std::span<char> out) override;

 private:
  explicit FileReader(std::FILE* f) : f_(f) {}
  std::FILE* f_;
};

}  // namespace kr
