#pragma once
// A byte source that gives its text and then fails as a dropped connection does.

#include <algorithm>
#include <cstring>
#include <string>

#include "base/error.h"
#include "base/reader.h"

namespace kr::test {

class FailingReader final : public ByteReader {
 public:
  explicit FailingReader(std::string data) : data_(std::move(data)) {}
  Result<size_t> read(std::span<char> out) override {
    if (pos_ == data_.size()) return fail(CoreError::network("connection reset by peer"));
    const size_t n = std::min(out.size(), data_.size() - pos_);
    std::memcpy(out.data(), data_.data() + pos_, n);
    pos_ += n;
    return n;
  }

 private:
  std::string data_;
  size_t pos_ = 0;
};

}  // namespace kr::test
