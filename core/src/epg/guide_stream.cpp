#include "epg/guide_stream.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

namespace kr {
namespace {

// Replays the bytes read to recognise the format, then reads on from the body. A failure
// while peeking is kept and reported by the first read.
class PeekedReader final : public ByteReader {
 public:
  PeekedReader(ByteReader& body, std::string head, std::optional<CoreError> error)
      : body_(body), head_(std::move(head)), error_(std::move(error)) {}

  Result<size_t> read(std::span<char> out) override {
    if (used_ < head_.size()) {
      const size_t n = std::min(out.size(), head_.size() - used_);
      std::memcpy(out.data(), head_.data() + used_, n);
      used_ += n;
      return n;
    }
    if (error_) return fail(*error_);
    return body_.read(out);
  }

 private:
  ByteReader& body_;
  std::string head_;
  size_t used_ = 0;
  std::optional<CoreError> error_;
};

class GzipReader final : public ByteReader {
 public:
  explicit GzipReader(std::unique_ptr<ByteReader> in) : in_(std::move(in)), buf_(kGuideBufferSize) {
    zs_.zalloc = Z_NULL;
    zs_.zfree = Z_NULL;
    zs_.opaque = Z_NULL;
    ok_ = inflateInit2(&zs_, 16 + MAX_WBITS) == Z_OK;
  }
  ~GzipReader() override {
    if (ok_) inflateEnd(&zs_);
  }

  Result<size_t> read(std::span<char> out) override {
    if (!ok_) return fail(CoreError::network("the compressed guide could not be opened"));
    if (out.empty()) return 0;
    for (;;) {
      if (done_) return 0;
      if (zs_.avail_in == 0) {
        KR_TRY_ASSIGN(const size_t got, in_->read(std::span<char>(buf_.data(), buf_.size())));
        if (got == 0) {
          // Between members the stream may end; inside one it is cut off.
          if (between_members_) {
            done_ = true;
            return 0;
          }
          return fail(CoreError::network("the compressed guide is cut off"));
        }
        zs_.next_in = reinterpret_cast<Bytef*>(buf_.data());
        zs_.avail_in = static_cast<uInt>(got);
      }
      if (between_members_) {
        // Another member may follow (concatenated gzip files); anything else after the end is padding.
        if (zs_.avail_in < 2 && !pull_one_more()) {
          done_ = true;
          return 0;
        }
        if (zs_.next_in[0] != 0x1F || zs_.next_in[1] != 0x8B) {
          done_ = true;
          return 0;
        }
        inflateReset(&zs_);
        between_members_ = false;
      }
      zs_.next_out = reinterpret_cast<Bytef*>(out.data());
      zs_.avail_out = static_cast<uInt>(std::min<size_t>(out.size(), 1u << 30));
      const int rc = inflate(&zs_, Z_NO_FLUSH);
      const size_t produced = std::min<size_t>(out.size(), 1u << 30) - zs_.avail_out;
      if (rc == Z_STREAM_END) {
        between_members_ = true;
      } else if (rc != Z_OK && rc != Z_BUF_ERROR) {
        return fail(CoreError::network("the compressed guide is damaged"));
      }
      if (produced > 0) return produced;
    }
  }

 private:
  // With one byte of input left, moves it to the front and reads more behind it.
  bool pull_one_more() {
    if (zs_.avail_in == 1) buf_[0] = static_cast<char>(zs_.next_in[0]);
    auto got = in_->read(std::span<char>(buf_.data() + zs_.avail_in, buf_.size() - zs_.avail_in));
    if (!got || *got == 0) return false;
    zs_.next_in = reinterpret_cast<Bytef*>(buf_.data());
    zs_.avail_in += static_cast<uInt>(*got);
    return zs_.avail_in >= 2;
  }

  std::unique_ptr<ByteReader> in_;
  std::vector<char> buf_;
  z_stream zs_{};
  bool ok_ = false;
  bool between_members_ = false;
  bool done_ = false;
};

// The XML of a guide, ended with an error past the cap: it counts what the inflater gives, so that every member
// of a packed guide counts, and asks it for no more than one byte past the cap.
class CappedGuide final : public ByteReader {
 public:
  CappedGuide(std::unique_ptr<ByteReader> in, uint64_t max_bytes) : in_(std::move(in)), max_bytes_(max_bytes) {}

  Result<size_t> read(std::span<char> out) override {
    if (over_) return over();
    // At the cap, one byte more tells the end of the guide from a guide past it.
    const uint64_t room = std::max<uint64_t>(max_bytes_ - total_, 1);
    if (out.size() > room) out = out.first(static_cast<size_t>(room));
    KR_TRY_ASSIGN(const size_t got, in_->read(out));
    total_ += got;
    if (total_ > max_bytes_) {
      over_ = true;
      return over();
    }
    return got;
  }

 private:
  Result<size_t> over() const {
    return fail(CoreError::message(std::string(kGuideTooLarge) + byte_cap_text(max_bytes_) + " once unpacked"));
  }

  std::unique_ptr<ByteReader> in_;
  uint64_t max_bytes_;
  uint64_t total_ = 0;
  bool over_ = false;
};

}  // namespace

Result<size_t> MemoryReader::read(std::span<char> out) {
  const size_t n = std::min(out.size(), text_.size());
  std::memcpy(out.data(), text_.data(), n);
  text_.remove_prefix(n);
  return n;
}

std::unique_ptr<ByteReader> open_guide_stream(ByteReader& body, uint64_t max_bytes) {
  std::string head;
  std::optional<CoreError> error;
  char b[2];
  while (head.size() < 2) {
    auto got = body.read(std::span<char>(b, 2 - head.size()));
    if (!got) {
      error = got.error();
      break;
    }
    if (*got == 0) break;
    head.append(b, *got);
  }
  const bool gzip =
      head.size() == 2 && static_cast<unsigned char>(head[0]) == 0x1F && static_cast<unsigned char>(head[1]) == 0x8B;
  std::unique_ptr<ByteReader> xml = std::make_unique<PeekedReader>(body, std::move(head), std::move(error));
  if (gzip) xml = std::make_unique<GzipReader>(std::move(xml));
  return std::make_unique<CappedGuide>(std::move(xml), max_bytes);
}

}  // namespace kr
