// The Xtream answer readers: whole answers, streamed list elements and every row reader. The
// element reader, over the whole text and over uneven pieces of it, must give what nlohmann's
// whole parse gives, and so must the reader of wanted members (it aborts otherwise).
#include <algorithm>
#include <cstdlib>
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
  (void)kr::xtream::title_match_key(text);
  return 0;
}
