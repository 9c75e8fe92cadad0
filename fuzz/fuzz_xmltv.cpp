// The XML pull reader, its attribute reader and the guide reader on top of it.
#include "epg/xml_reader.h"
#include "epg/xmltv.h"
#include "fuzz_input.h"

namespace {

// Both callbacks answer with a default Status and keep nothing, so how far a run gets is decided
// by the guide reader's own parsing.
class CountingSink final : public kr::GuideSink {
 public:
  kr::Status channel(std::string_view, std::span<const std::string>) override { return {}; }
  kr::Status programme(const kr::Programme&) override { return {}; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = kr::fuzz::as_text(data, size);
  {
    kr::fuzz::PiecewiseReader source(text);
    kr::xml::PullReader reader(source, 64);
    // The bound ends the loop even for a reader that reports neither End nor Error.
    for (int events = 0; events < 1'000'000; ++events) {
      const kr::xml::Event e = reader.next();
      if (e == kr::xml::Event::End || e == kr::xml::Event::Error) break;
      if (e == kr::xml::Event::StartTag || e == kr::xml::Event::EmptyTag) {
        for (std::string_view name : {"id", "channel", "start", "stop"})
          (void)kr::xml::xml_attribute(reader.tag(), name);
      }
    }
    if (reader.error().size() > 300) __builtin_trap();  // error texts stay short
  }
  {
    kr::fuzz::PiecewiseReader source(text);
    // The window runs from the smallest to the largest 64-bit time, so a programme's times do not
    // keep it from the sink.
    CountingSink sink;
    (void)kr::read_xmltv(source, INT64_MIN, INT64_MAX, sink);
  }
  (void)kr::parse_xmltv_time(text.substr(0, 64));
  return 0;
}
