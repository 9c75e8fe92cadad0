// The M3U parser, the import loop over a stream, and the channel and film builders. Runs of
// megabytes come from a few bytes (see kr::fuzz::expand_runs), so that every field meets its cap: what
// is built stays within the caps (it aborts otherwise), and the import, which holds only the
// first MiB of a long run, builds what the parser builds with the whole text in hand.
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "base/field_caps.h"
#include "base/text.h"
#include "fuzz_input.h"
#include "m3u/diagnosis.h"
#include "m3u/import.h"
#include "m3u/parser.h"
#include "m3u/vod_entries.h"

namespace {

using kr::fuzz::within;

void check_caps(const std::vector<kr::Channel>& channels, const kr::M3uVodBatch& vod) {
  using kr::kMaxAddressBytes;
  using kr::kMaxTitleBytes;
  for (const kr::Channel& c : channels) {
    if (!within(c.name, kMaxTitleBytes) || !within(c.group_name, kMaxTitleBytes) || !within(c.logo, kMaxAddressBytes) ||
        !within(c.stream_url, kMaxAddressBytes) || !within(c.tvg_id, kMaxAddressBytes) ||
        (c.catchup && !within(c.catchup->source, kMaxAddressBytes)))
      std::abort();
  }
  for (const kr::VodTitle& f : vod.films)
    if (!within(f.name, kMaxTitleBytes) || !within(f.category, kMaxTitleBytes) || !within(f.poster, kMaxAddressBytes) ||
        !within(f.stream_url, kMaxAddressBytes))
      std::abort();
  for (const kr::SeriesTitle& s : vod.series)
    if (!within(s.name, kMaxTitleBytes) || !within(s.category, kMaxTitleBytes) || !within(s.poster, kMaxAddressBytes))
      std::abort();
  for (const kr::Episode& e : vod.episodes)
    if (!within(e.title, kMaxTitleBytes) || !within(e.image, kMaxAddressBytes) ||
        !within(e.stream_url, kMaxAddressBytes))
      std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An M3U list has no field of a plot's cap: runs past a title's are enough, but for the rare address-long ones.
  const std::string expanded = kr::fuzz::expand_runs(kr::fuzz::as_text(data, size), size_t{32} << 10);
  const std::string_view text = expanded;
  // The text held whole, made valid UTF-8 as the import makes each line.
  const std::string valid = kr::is_valid_utf8(text) ? std::string(text) : kr::to_valid_utf8(text);
  const kr::M3uPlaylist playlist = kr::parse_m3u(valid);
  check_caps(kr::m3u_channels(playlist, 0), {});
  for (const std::string& url : kr::m3u_guide_urls(playlist.header))
    if (url.size() > kr::kMaxAddressBytes) std::abort();
  // Its rows as the import builds them, each with the header of its time, from the whole lines.
  kr::M3uParser parser;
  kr::ChannelBatch whole_channels;
  kr::M3uVodBatch whole_vod;
  for (std::string_view rest = valid; !rest.empty();) {
    const size_t lf = rest.find('\n');
    if (const kr::M3uEntry* e = kr::feed_m3u_line_in_place(parser, rest.substr(0, lf))) {
      kr::build_m3u_channel(whole_channels, *e, parser.header, 0);
      kr::collect_m3u_vod_entry(whole_vod, *e, 0);
    }
    rest.remove_prefix(lf == std::string_view::npos ? rest.size() : lf + 1);
  }
  check_caps(whole_channels.channels, whole_vod);

  kr::fuzz::PiecewiseReader reader(text);
  kr::ChannelBatch channels;
  kr::M3uVodBatch vod;
  uint64_t entries = 0;
  kr::M3uCuts cuts;
  const auto header = kr::import_m3u_stream(reader, channels, vod, entries, {}, {}, &cuts);
  // The channel builder and the film collector judge an entry each by its own test.
  if (channels.channels.size() > entries || vod.films.size() + vod.episodes.size() > entries) __builtin_trap();
  check_caps(channels.channels, vod);
  // A line past the held bound refuses the list; any other gives the whole text's rows and guide addresses
  // (the header's other attributes are of no use, and a long one is held shortened).
  if (header && (kr::m3u_guide_urls(*header) != kr::m3u_guide_urls(parser.header) ||
                 entries != playlist.entries.size() || channels.channels != whole_channels.channels ||
                 vod.films != whole_vod.films || vod.series != whole_vod.series || vod.episodes != whole_vod.episodes ||
                 cuts.text.cut != parser.cuts.cut || cuts.text.dropped != parser.cuts.dropped))
    std::abort();
  (void)kr::check_playlist_answer(std::nullopt, text.substr(0, 1024), text.size(), {"secret"});
  return 0;
}
