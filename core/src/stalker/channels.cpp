#include "stalker/channels.h"

#include <algorithm>
#include <limits>

#include "db/stream_ref.h"
#include "stalker/device.h"
#include "stalker/links.h"

namespace kr {

using nlohmann::json;

StalkerGenreMap stalker_genre_map(const json& answer, TextCuts* cuts) {
  StalkerGenreMap genres;
  if (!answer.is_array()) return genres;
  for (const auto& g : answer) {
    auto id = json_text_field(g, "id");
    auto title = json_text_field(g, "title");
    // A genre whose id is past its cap is no genre: its channels stay without a group, counted.
    if (entry_part_too_long(id, kMaxTitleBytes, cuts)) continue;
    if (id && title) genres.insert_or_assign(std::move(*id), *capped_text(std::move(title), kMaxTitleBytes, cuts));
  }
  return genres;
}

std::optional<Channel> read_stalker_channel(const StalkerSession& session, const StalkerGenreMap& genres,
                                            int64_t playlist_id, uint32_t position, const json& item, TextCuts* cuts) {
  auto id = json_text_field(item, "id");
  auto cmd = json_text_field(item, "cmd");
  auto name = json_text_field(item, "name");
  if (!id || !cmd || !name) return std::nullopt;
  // Both go into the channel's link: past their caps it has none.
  if (entry_part_too_long(id, kMaxTitleBytes, cuts) || entry_part_too_long(cmd, kMaxAddressBytes, cuts))
    return std::nullopt;

  Channel ch;
  ch.playlist_id = playlist_id;
  ch.source_key = *id;
  ch.name = *capped_text(std::move(name), kMaxTitleBytes, cuts);
  ch.position = position;

  // A command that is not a plain stream address (a temporary link, a box-local address, or
  // anything the player should not open directly) is asked of the portal at play time.
  const std::string direct = strip_command_prefix(*cmd);
  const bool via_portal = is_portal_flag_set(item, "use_http_tmp_link") ||
                          cmd->find("localhost") != std::string::npos || cmd->find("://") == std::string::npos ||
                          !is_portal_stream_link(direct);
  ch.stream_url = via_portal ? StreamRef::make(StreamRefKind::PortalChannel, *cmd).text() : direct;

  if (auto number = json_int_field(item, "number");
      number && *number > 0 && *number <= std::numeric_limits<uint32_t>::max()) {
    ch.number = static_cast<uint32_t>(*number);
  }
  if (auto genre = json_text_field(item, "tv_genre_id"); !entry_part_too_long(genre, kMaxTitleBytes, cuts) && genre) {
    if (auto it = genres.find(*genre); it != genres.end()) ch.group_name = it->second;
  }
  if (auto logo = capped_address(json_text_field(item, "logo"), cuts))
    ch.logo = portal_absolute_url(session.portal_url, *logo);
  ch.tvg_id = capped_address(json_text_field(item, "xmltv_id"), cuts).value_or("stalker:" + *id);

  const int64_t hours = std::max<int64_t>(json_int_field(item, "tv_archive_duration").value_or(0), 0);
  if (hours > 0 && is_portal_flag_set(item, "tv_archive")) {
    const int64_t days = hours / 24 + (hours % 24 != 0 ? 1 : 0);
    ch.catchup =
        Catchup{CatchupMode::Stalker, static_cast<uint32_t>(std::min<int64_t>(days, kMaxCatchupDays)), std::nullopt};
  }
  return ch;
}

Result<std::vector<Channel>> stalker_channels(StalkerSession& session, int64_t playlist_id, TextCuts* cuts) {
  KR_TRY_ASSIGN(const json genres_answer, stalker_call(session, "itv", "get_genres"));
  const StalkerGenreMap genres = stalker_genre_map(genres_answer, cuts);
  KR_TRY_ASSIGN(const json answer, stalker_call(session, "itv", "get_all_channels"));

  const json* list = &answer;
  if (answer.is_object()) {
    auto it = answer.find("data");
    if (it != answer.end()) list = &*it;
  }
  std::vector<Channel> rows;
  if (!list->is_array()) return rows;
  rows.reserve(list->size());
  uint32_t position = 0;
  for (const auto& item : *list) {
    if (!item.is_object()) continue;
    if (auto ch = read_stalker_channel(session, genres, playlist_id, position, item, cuts))
      rows.push_back(std::move(*ch));
    ++position;
  }
  return rows;
}

Result<StalkerAccountInfo> stalker_account_info(StalkerSession& session) {
  KR_TRY_VOID(stalker_handshake(session, true));
  StalkerAccountInfo info;
  auto answer = stalker_call(session, "account_info", "get_main_info");
  if (!answer) return info;
  info.status = capped_text(json_text_field(*answer, "status"), kMaxAccountWordBytes, nullptr);
  auto end = json_text_field(*answer, "end_date");
  if (!end) end = json_text_field(*answer, "expire_billing_date");
  if (end) info.expires = parse_portal_time(*end);
  return info;
}

}  // namespace kr
