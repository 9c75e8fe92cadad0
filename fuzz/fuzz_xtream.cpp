// The Xtream answer readers: whole answers, streamed list elements and every row reader.
#include <string>

#include "fuzz_input.h"
#include "xtream/client.h"
#include "xtream/details.h"
#include "xtream/json_read.h"
#include "xtream/lists.h"
#include "xtream/live.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = kr::fuzz::as_text(data, size);
  using kr::xtream::Json;
  if (auto whole = kr::xtream::parse_json(text)) {
    (void)kr::xtream::read_xtream_live_streams(*whole, *whole, 1);
    (void)kr::xtream::read_xtream_vod_streams(*whole, *whole, 1);
    (void)kr::xtream::read_xtream_series(*whole, *whole, 1);
    (void)kr::xtream::read_xtream_episodes(*whole, 1, "7");
    (void)kr::xtream::read_vod_info(*whole);
    (void)kr::xtream::read_xtream_account(*whole);
    (void)kr::xtream::lenient_whole(*whole);
    (void)kr::xtream::lenient_float(*whole);
    (void)kr::xtream::xtream_int(*whole);
  }
  const kr::xtream::CategoryMap none;
  uint32_t position = 0;
  (void)kr::xtream::parse_json_elements(text, kr::xtream::kLiveStreamKeys, [&](Json&& element) {
    (void)kr::xtream::read_xtream_live_stream(element, none, 1, position);
    (void)kr::xtream::read_xtream_vod_stream(element, none, 1, position);
    (void)kr::xtream::read_xtream_series_element(element, none, 1, position);
    ++position;
  });
  (void)kr::xtream::title_match_key(text);
  return 0;
}
