#pragma once

// Playable links for stored portal references, archive links of past programmes, and the
// portal's own guide as XMLTV text for the guide import.

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/error.h"
#include "db/channels.h"
#include "stalker/session.h"

namespace kr {

// True for a stored reference whose link must be asked of the portal.
bool is_portal_ref(std::string_view ref);

// True for an address the player may open: http, https, rtmp, rtsp or udp.
bool is_portal_stream_link(std::string_view link);

// A portal reference turned into a playable link; any other reference comes back unchanged. A portal that
// gives no link is answered with its own reason when it says one.
Result<std::string> stalker_create_link(StalkerSession& session, std::string_view ref);

// The longest reason of a portal's own that is shown as it came.
inline constexpr size_t kMaxPortalReasonBytes = 300;

// The reason a create_link answer gives for holding no link, in the portal's words: its "error" text, or its
// "msg" text unless its "status" says all went well. White space runs become one space; none when the answer
// says nothing, and a sentence saying so when the reason is longer than kMaxPortalReasonBytes.
std::optional<std::string> portal_refusal_reason(const nlohmann::json& answer);

inline constexpr std::string_view kNotInPortalArchive = "This programme is not in the portal's archive";

// The archive link of the programme of `channel_id` starting at `start` (Unix seconds); kNotInPortalArchive when
// the portal's guide has no such programme, or the error of its link.
Result<std::string> stalker_archive_link(StalkerSession& session, std::string_view channel_id, int64_t start);

// The portal's guide for the next `hours` as XMLTV, for the channels given.
Result<std::string> stalker_epg_to_xmltv(StalkerSession& session, std::span<const Channel> channels, uint32_t hours);

// "%Y%m%d%H%M%S +0000" in UTC; empty when the time is outside the years 0 to 9999.
std::string format_xmltv_time(int64_t seconds);

// The local date ("%Y-%m-%d") of a time in the named zone (UTC when unknown); empty when out of range.
std::string local_date_text(int64_t seconds, std::string_view zone);

// Escapes & < > and the double quote, and drops the characters XML 1.0 forbids.
std::string xml_escape(std::string_view text);

}  // namespace kr
