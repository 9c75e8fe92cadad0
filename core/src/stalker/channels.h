#pragma once

// A portal's live channels with their genres, and its account state.

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/field_caps.h"
#include "db/channels.h"
#include "stalker/session.h"

namespace kr {

// Genre id to title, from one get_genres answer.
using StalkerGenreMap = std::map<std::string, std::string, std::less<>>;

struct StalkerAccountInfo {
  std::optional<std::string> status;
  std::optional<int64_t> expires;  // Unix seconds
  bool operator==(const StalkerAccountInfo&) const = default;
};

// The genre map of a get_genres answer; anything but an array gives an empty map.
StalkerGenreMap stalker_genre_map(const nlohmann::json& answer, TextCuts* cuts = nullptr);

// Channel rows in the portal's order. Two portal calls.
// Texts within their caps (base/field_caps.h), counted in `cuts`.
Result<std::vector<Channel>> stalker_channels(StalkerSession& session, int64_t playlist_id, TextCuts* cuts = nullptr);

// One channel object as a row; none when its id, cmd or name is missing.
std::optional<Channel> read_stalker_channel(const StalkerSession& session, const StalkerGenreMap& genres,
                                            int64_t playlist_id, uint32_t position, const nlohmann::json& item,
                                            TextCuts* cuts = nullptr);

// A forced handshake, then get_main_info; only the handshake's failure is reported.
Result<StalkerAccountInfo> stalker_account_info(StalkerSession& session);

}  // namespace kr
