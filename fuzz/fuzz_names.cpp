// Channel-name tidying and the title helpers.
#include "fuzz_input.h"
#include "names/names.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = kr::fuzz::as_text(data, size);
  for (bool prefixes : {false, true})
    for (bool suffixes : {false, true}) (void)kr::tidy_channel_name(text, prefixes, suffixes);
  (void)kr::title_year(text);
  (void)kr::split_episode_title(text);
  (void)kr::full_size_poster_url(text);
  return 0;
}
