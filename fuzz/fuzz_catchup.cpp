// Catch-up templates and archive URLs: the first bytes choose the times and the mode, the rest
// is the template and the live URL.
#include <cstring>

#include "catchup/catchup.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 20) return 0;
  int64_t times[2];
  std::memcpy(times, data, sizeof times);
  const uint8_t mode = data[16];
  const uint8_t split = data[17];
  const std::string_view rest = kr::fuzz::as_text(data + 20, size - 20);
  const std::string_view template_text = rest.substr(0, std::min<size_t>(rest.size(), split));
  const std::string_view live_url = rest.substr(template_text.size());

  (void)kr::expand_catchup_template(template_text, times[0], times[1], times[0] / 2 + times[1] / 2);
  (void)kr::flussonic_archive_url(live_url, times[0], times[1]);
  (void)kr::xtream_parts_from_url(live_url);
  (void)kr::utc_parts(times[0]);
  kr::CatchupRequest request;
  request.live_url = std::string(live_url);
  request.template_text = std::string(template_text);
  request.start = times[0];
  request.end = times[1];
  request.now = times[1];
  request.offset = static_cast<int8_t>(data[18]) * 3600;
  request.mode = static_cast<kr::CatchupMode>(mode % 6);
  if (request.mode == kr::CatchupMode::Xtream)
    request.account = kr::XtreamArchiveAccount{"http://x.test/", "Europe/Berlin", "u", "p", "1"};
  (void)kr::build_catchup_url(request);
  return 0;
}
