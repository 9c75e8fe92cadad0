#pragma once

// Live channels of an Xtream account, as Channel rows with stream references only.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/error.h"
#include "db/channels.h"
#include "xtream/client.h"

namespace kr::xtream {

using CategoryMap = std::unordered_map<std::string, std::string>;
using TextReader = std::optional<std::string> (*)(const Json&);

// One entry per object element whose id and name members both give text; a later id wins.
// Names within kMaxTitleBytes (counted in `cuts`).
CategoryMap build_category_map(const Json& list, std::string_view id_member, std::string_view name_member,
                               TextReader reader, TextCuts* cuts = nullptr);

// The members read from each element of get_live_streams.
extern const std::vector<std::string_view> kLiveStreamKeys;

// One get_live_streams element; none when it is not a usable stream.
// Its texts within their caps (counted in `cuts`).
std::optional<Channel> read_xtream_live_stream(const Json& element, const CategoryMap& categories, int64_t playlist_id,
                                               uint32_t position, TextCuts* cuts = nullptr);
// Both answers already parsed (small answers, tests).
std::vector<Channel> read_xtream_live_streams(const Json& categories, const Json& streams, int64_t playlist_id);

// The channels as they download (see xtream_request_rows).
Status xtream_live_stream_rows(const XtreamClient& client, int64_t playlist_id,
                               const std::function<bool(Channel&&)>& on_channel,
                               const std::function<void(size_t)>& on_size_hint = {}, TextCuts* cuts = nullptr);
Result<std::vector<Channel>> xtream_live_streams(const XtreamClient& client, int64_t playlist_id);

}  // namespace kr::xtream
