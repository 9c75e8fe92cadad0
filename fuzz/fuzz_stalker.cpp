// The portal's answer readers: channel objects, genres, device records, times and links.
#include <nlohmann/json.hpp>

#include "fuzz_input.h"
#include "stalker/channels.h"
#include "stalker/device.h"
#include "stalker/links.h"
#include "stalker/session.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = kr::fuzz::as_text(data, size);
  (void)kr::read_device_json(text);
  (void)kr::parse_portal_time(text);
  (void)kr::strip_command_prefix(text);
  (void)kr::portal_absolute_url("http://portal.test/stalker_portal/", text);
  (void)kr::normalize_portal_address(text);
  (void)kr::portal_url_candidates(text);
  (void)kr::is_portal_stream_link(text);
  const nlohmann::json answer = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (answer.is_discarded()) return 0;
  const kr::StalkerGenreMap genres = kr::stalker_genre_map(answer);
  kr::StalkerSession session;
  session.portal_url = "http://portal.test/stalker_portal/";
  const nlohmann::json* items = &answer;
  if (answer.is_object() && answer.contains("js")) items = &answer["js"];
  if (items->is_object() && items->contains("data")) items = &(*items)["data"];
  if (items->is_array()) {
    uint32_t position = 0;
    for (const auto& item : *items) (void)kr::read_stalker_channel(session, genres, 1, position++, item);
  } else {
    (void)kr::read_stalker_channel(session, genres, 1, 0, *items);
    (void)kr::is_portal_flag_set(*items, "censored");
    (void)kr::json_text_field(*items, "cmd");
    (void)kr::portal_refusal_reason(*items);
    (void)kr::json_int_field(*items, "id");
  }
  return 0;
}
