// The guide reader's packed road: a guide body as sent (gzip members, damaged or cut streams, or plain XML)
// through the inflater and its unpacked-size cap into the guide reader.
#include <zlib.h>

#include <cstdint>
#include <string>

#include "epg/guide_stream.h"
#include "epg/xmltv.h"
#include "fuzz_input.h"

namespace {

// Small enough that a packed bomb ends fast; the cap's bound is checked below.
constexpr uint64_t kCap = 4 * 1024 * 1024;

class CountingSink final : public kr::GuideSink {
 public:
  kr::Status channel(std::string_view, std::span<const std::string>) override { return {}; }
  kr::Status programme(const kr::Programme&) override { return {}; }
};

void read_guide(std::string_view body) {
  {
    kr::fuzz::PiecewiseReader source(body);
    CountingSink sink;
    auto xml = kr::open_guide_stream(source, kCap);
    (void)kr::read_xmltv(*xml, INT64_MIN, INT64_MAX, sink);
  }
  // However the members unpack, no more than the cap comes out.
  kr::fuzz::PiecewiseReader source(body);
  auto xml = kr::open_guide_stream(source, kCap);
  std::string buf(65'536, '\0');
  uint64_t total = 0;
  for (;;) {
    auto got = xml->read(std::span<char>(buf.data(), buf.size()));
    if (!got || *got == 0) break;
    total += *got;
    if (total > kCap) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t mode = data[0];
  const std::string_view rest = kr::fuzz::as_text(data + 1, size - 1);
  if ((mode & 1) == 0) {
    read_guide(rest);  // the body as sent
    return 0;
  }
  // The rest is the XML, packed as one to three members at a level the mode byte gives.
  const int members = 1 + (mode >> 1) % 3;
  const int level = (mode >> 3) % 10;
  std::string body;
  size_t from = 0;
  for (int m = 0; m < members; ++m) {
    const size_t to = m + 1 == members ? rest.size() : from + (rest.size() - from) / 2;
    body += kr::fuzz::packed(rest.substr(from, to - from), level, 16 + MAX_WBITS);
    from = to;
  }
  read_guide(body);
  return 0;
}
