// The M3U parser, the import loop over a stream, and the channel and film builders.
#include "fuzz_input.h"
#include "m3u/diagnosis.h"
#include "m3u/import.h"
#include "m3u/parser.h"
#include "m3u/vod_entries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = kr::fuzz::as_text(data, size);
  const kr::M3uPlaylist playlist = kr::parse_m3u(text);
  (void)kr::m3u_channels(playlist, 1);
  (void)kr::m3u_guide_urls(playlist.header);

  kr::fuzz::PiecewiseReader reader(text);
  kr::ChannelBatch channels;
  kr::M3uVodBatch vod;
  uint64_t entries = 0;
  (void)kr::import_m3u_stream(reader, channels, vod, entries, {});
  // The channel builder and the film collector judge an entry each by its own test.
  if (channels.channels.size() > entries || vod.films.size() + vod.episodes.size() > entries) __builtin_trap();
  (void)kr::check_playlist_answer(std::nullopt, text.substr(0, 1024), size, {"secret"});
  return 0;
}
