// An answer read whole, as its Content-Encoding unpacks it: damaged, cut or padded gzip members and deflate
// bodies, within the unpacked cap; members packed from the input unpack to it exactly.
#include <zlib.h>

#include <cstdint>
#include <string>

#include "fuzz_input.h"
#include "http/http.h"

namespace {

constexpr uint64_t kCap = 4 * 1024 * 1024;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t mode = data[0];
  const std::string_view rest = kr::fuzz::as_text(data + 1, size - 1);
  const char* encodings[] = {"gzip", "deflate", "x-gzip", "identity"};
  const kr::http::Headers headers = {{"Content-Encoding", encodings[mode % 4]}};
  if ((mode & 4) == 0) {
    // The body as sent.
    auto got = kr::http::unpack_body(headers, std::string(rest), kCap);
    if (got && (mode % 4) < 3 && got->size() > kCap) __builtin_trap();
    return 0;
  }
  // The rest packed as one to three gzip members, which must come back whole.
  const int members = 1 + (mode >> 3) % 3;
  std::string body;
  size_t from = 0;
  for (int m = 0; m < members; ++m) {
    const size_t to = m + 1 == members ? rest.size() : from + (rest.size() - from) / 2;
    body += kr::fuzz::packed(rest.substr(from, to - from), (mode >> 5) % 10, 16 + MAX_WBITS);
    from = to;
  }
  auto got = kr::http::unpack_body({{"Content-Encoding", "gzip"}}, body, kCap);
  if (rest.size() <= kCap && (!got || *got != rest)) __builtin_trap();
  return 0;
}
