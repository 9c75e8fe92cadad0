#include "http/fetch.h"

#include <cstring>

#include "base/text.h"
#include "http/http.h"

namespace kr {

namespace {

std::optional<std::string> printable_content_type(const std::optional<std::string>& value) {
  if (!value) return std::nullopt;
  for (unsigned char c : *value)
    if (c != '\t' && (c < 0x20 || c > 0x7E)) return std::nullopt;
  return value;
}

}  // namespace

BufferedReader::BufferedReader(std::unique_ptr<ByteReader> inner, size_t capacity)
    : inner_(std::move(inner)), buf_(new char[capacity]), capacity_(capacity) {}

Result<size_t> BufferedReader::read(std::span<char> out) {
  if (out.empty()) return size_t{0};
  if (pos_ == len_) {
    // A large read goes straight through; a small one refills the buffer.
    if (out.size() >= capacity_) return inner_->read(out);
    KR_TRY_ASSIGN(len_, inner_->read(std::span<char>(buf_.get(), capacity_)));
    pos_ = 0;
    if (len_ == 0) return size_t{0};
  }
  const size_t n = std::min(out.size(), len_ - pos_);
  std::memcpy(out.data(), buf_.get() + pos_, n);
  pos_ += n;
  return n;
}

Result<std::string> fetch_text(std::string_view url, const FetchSettings& settings) {
  http::ClientOptions options;
  options.limits.total = settings.text_total;
  options.limits.max_body = settings.text_max_body;
  options.limits.low_speed = http::list_low_speed();
  http::Client client(std::move(options));
  auto response = client.get(url);
  if (!response) return fail(http::map_fetch_error(response.error()));
  if (!is_valid_utf8(response->body)) return fail(CoreError::network("the answer is not valid UTF-8 text"));
  return std::move(response->body);
}

Result<FetchStream> fetch_stream(std::string_view url, const FetchSettings& settings) {
  http::ClientOptions options;
  options.limits.connect = settings.stream_connect;
  options.limits.head = settings.stream_head;
  options.limits.stall = settings.stream_stall;
  options.limits.low_speed = http::list_low_speed();
  http::Client client(std::move(options));
  auto body = client.open(url);
  if (!body) return fail(http::map_fetch_error(body.error()));
  FetchStream out;
  out.status = (*body)->status();
  out.content_type = printable_content_type((*body)->header("content-type"));
  out.reader = std::make_unique<BufferedReader>(std::move(*body), settings.stream_buffer);
  return out;
}

}  // namespace kr
