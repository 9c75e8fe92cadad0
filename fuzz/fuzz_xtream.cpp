// The Xtream answer readers: whole answers, streamed list elements and every row reader. The
// element reader, over the whole text and over uneven pieces of it, must give what nlohmann's
// whole parse gives, and so must the reader of wanted members, with its open objects and its cap on items (it
// aborts otherwise).
#include <algorithm>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "support/json_oracle.h"
#include "xtream/client.h"
#include "xtream/details.h"
#include "xtream/json_read.h"
#include "xtream/lists.h"
#include "xtream/live.h"

using kr::xtream::Json;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = kr::fuzz::as_text(data, size);
  const std::optional<Json> whole = kr::xtream::parse_json(text);
  if (whole) {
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
  const std::vector<Json> want =
      whole ? kr::test::wanted_elements(*whole, kr::xtream::kLiveStreamKeys) : std::vector<Json>();

  const kr::xtream::CategoryMap none;
  uint32_t position = 0;
  std::vector<Json> got;
  bool is_array = false;
  bool ok = kr::xtream::parse_json_elements(
      text, kr::xtream::kLiveStreamKeys,
      [&](Json&& element) {
        (void)kr::xtream::read_xtream_live_stream(element, none, 1, position);
        (void)kr::xtream::read_xtream_vod_stream(element, none, 1, position);
        (void)kr::xtream::read_xtream_series_element(element, none, 1, position);
        ++position;
        got.push_back(std::move(element));
      },
      &is_array);
  const auto agrees = [&] {
    if (ok != whole.has_value()) return false;
    if (!ok) return true;  // a failed stream drops what came before
    return is_array == whole->is_array() && std::ranges::equal(got, want, kr::test::same_json);
  };
  if (!agrees()) std::abort();

  // Pieces of 1 to 16 bytes, their sizes following the text's own bytes.
  size_t at = 0;
  const kr::xtream::TextPieces pieces = [&] {
    const size_t n = at < text.size() ? 1 + static_cast<unsigned char>(text[at]) % 16 : 0;
    const std::string_view piece = text.substr(at, n);
    at += piece.size();
    return piece;
  };
  got.clear();
  ok = kr::xtream::parse_json_elements(
      pieces, kr::xtream::kLiveStreamKeys, [&](Json&& element) { got.push_back(std::move(element)); }, &is_array);
  if (!agrees()) std::abort();
  // The whole value with the wanted members only, as the login and the category lists read it.
  at = 0;
  const std::optional<Json> wanted = kr::xtream::parse_json_wanted(pieces, kr::xtream::kLiveStreamKeys);
  if (wanted.has_value() != whole.has_value() ||
      (wanted && !kr::test::same_json(*wanted, kr::test::only_wanted(*whole, kr::xtream::kLiveStreamKeys))))
    std::abort();
  // As a series' episodes are read: every season of the open object, and with a small cap on items, at most that
  // many built and, when none was left out, all of them.
  const kr::xtream::WantedMembers& series = kr::xtream::series_episodes_members();
  for (const uint64_t cap : {std::numeric_limits<uint64_t>::max(), uint64_t{5}}) {
    at = 0;
    uint64_t left_out = 0;
    const std::optional<Json> episodes =
        kr::xtream::parse_json_wanted(pieces, kr::xtream::WantedMembers{series.keys, series.open, cap}, &left_out);
    if (episodes.has_value() != whole.has_value()) std::abort();
    if (!episodes) continue;
    const Json all = kr::test::only_wanted(*whole, series.keys, series.open);
    if (kr::test::wanted_items(*episodes, series.open) > cap || (left_out == 0 && !kr::test::same_json(*episodes, all)))
      std::abort();
    kr::TextCuts cuts;
    (void)kr::xtream::read_xtream_episodes(*episodes, 1, "7", &cuts);
  }
  (void)kr::xtream::title_match_key(text);
  return 0;
}
