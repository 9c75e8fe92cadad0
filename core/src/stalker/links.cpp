#include "stalker/links.h"

#include <date/date.h>
#include <date/tz.h>

#include <map>

#include "base/text.h"
#include "db/stream_ref.h"
#include "http/url.h"
#include "stalker/device.h"

namespace kr {

using nlohmann::json;

namespace {

// 0000-01-01 00:00:00 and 9999-12-31 23:59:59 UTC: the times a four-digit year can show.
constexpr int64_t kFirstSecond = -62167219200;
constexpr int64_t kLastSecond = 253402300799;

std::string two(unsigned v) {
  char buf[4];
  std::snprintf(buf, sizeof buf, "%02u", v % 100);
  return buf;
}

std::string four(int v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04d", v);
  return buf;
}

const date::time_zone* zone_or_utc(std::string_view name) {
  try {
    return date::locate_zone(name);
  } catch (...) {
  }
  try {
    return date::locate_zone("UTC");
  } catch (...) {
    return nullptr;
  }
}

}  // namespace

bool is_portal_ref(std::string_view ref) { return StreamRef::read(ref).road() == StreamRoad::Portal; }

bool is_portal_stream_link(std::string_view link) {
  const auto scheme = http::address_scheme(link);
  if (!scheme || !http::is_network_stream_scheme(*scheme)) return false;
  const std::string_view rest = link.substr(scheme->size() + 1);
  return rest.starts_with("//") && rest.size() > 2;
}

std::string format_xmltv_time(int64_t seconds) {
  if (seconds < kFirstSecond || seconds > kLastSecond) return {};
  const date::sys_seconds t{std::chrono::seconds(seconds)};
  const auto day = date::floor<date::days>(t);
  const date::year_month_day ymd{day};
  const date::hh_mm_ss hms{t - day};
  return four(static_cast<int>(ymd.year())) + two(static_cast<unsigned>(ymd.month())) +
         two(static_cast<unsigned>(ymd.day())) + two(static_cast<unsigned>(hms.hours().count())) +
         two(static_cast<unsigned>(hms.minutes().count())) + two(static_cast<unsigned>(hms.seconds().count())) +
         " +0000";
}

std::string local_date_text(int64_t seconds, std::string_view zone_name) {
  // A day's margin either way leaves room for any zone's offset; the year is checked after.
  if (seconds < kFirstSecond - 86400 || seconds > kLastSecond + 86400) return {};
  const date::sys_seconds t{std::chrono::seconds(seconds)};
  date::local_seconds local{t.time_since_epoch()};
  if (const auto* zone = zone_or_utc(zone_name)) local = zone->to_local(t);
  const date::year_month_day ymd{date::floor<date::days>(local)};
  const int year = static_cast<int>(ymd.year());
  if (year < 0 || year > 9999) return {};
  return four(year) + "-" + two(static_cast<unsigned>(ymd.month())) + "-" + two(static_cast<unsigned>(ymd.day()));
}

std::string xml_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t pos = 0;
  while (pos < text.size()) {
    const char32_t c = next_code_point(text, pos);
    switch (c) {
      case U'&':
        out += "&amp;";
        break;
      case U'<':
        out += "&lt;";
        break;
      case U'>':
        out += "&gt;";
        break;
      case U'"':
        out += "&quot;";
        break;
      default: {
        // XML 1.0 has no way to write these, not even as references; one would make the
        // whole document unreadable.
        const bool allowed = c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
                             (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
        if (allowed) append_utf8(out, c);
      }
    }
  }
  return out;
}

std::optional<std::string> portal_refusal_reason(const json& answer) {
  if (!answer.is_object()) return std::nullopt;
  const auto text_of = [&](const char* name) -> std::string {
    auto it = answer.find(name);
    if (it == answer.end() || !it->is_string()) return {};
    // Control characters and line breaks would break the one line the reason is shown on.
    std::string out;
    for (const char c : it->get_ref<const std::string&>()) {
      const bool space = static_cast<unsigned char>(c) < 0x20 || c == ' ' || c == 0x7f;
      if (!space)
        out += c;
      else if (!out.empty() && out.back() != ' ')
        out += ' ';
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
  };
  std::string reason = text_of("error");
  if (reason.empty()) {
    const std::string status = ascii_lower(json_text_field(answer, "status").value_or(""));
    const bool went_well = status == "1" || status == "ok" || status == "success" || status == "true";
    if (!went_well) reason = text_of("msg");
  }
  if (reason.empty()) return std::nullopt;
  if (reason.size() > kMaxPortalReasonBytes)
    return "it gave a reason longer than " + std::to_string(kMaxPortalReasonBytes) + " characters";
  return reason;
}

Result<std::string> stalker_create_link(StalkerSession& session, std::string_view ref) {
  const StreamRef read = StreamRef::read(ref);
  std::string_view type;
  switch (read.kind()) {
    case StreamRefKind::PortalChannel:
      type = "itv";
      break;
    case StreamRefKind::PortalFilm:
      type = "vod";
      break;
    case StreamRefKind::PortalArchive:
      type = "tv_archive";
      break;
    default:
      return std::string(ref);
  }
  const std::string_view rest = read.rest();
  const size_t hash = rest.find('#');
  const std::string cmd(rest.substr(0, hash));
  const std::string series(hash == std::string_view::npos ? std::string_view{} : rest.substr(hash + 1));
  KR_TRY_ASSIGN(
      const json answer,
      stalker_call(
          session, type, "create_link",
          {{"cmd", cmd}, {"series", series}, {"forced_storage", "undefined"}, {"disable_ad", "0"}, {"download", "0"}}));
  const std::string link = strip_command_prefix(json_text_field(answer, "cmd").value_or(""));
  // The player opens what it is given; only stream addresses are handed on.
  if (is_portal_stream_link(link)) return link;
  return fail(CoreError::message(portal_refusal_reason(answer).value_or("its answer held no stream link")));
}

Result<std::string> stalker_archive_link(StalkerSession& session, std::string_view channel_id, int64_t start) {
  const std::string day = local_date_text(start, session.timezone);
  for (const char* page : {"0", "1", "2"}) {
    auto answer = stalker_call(session, "epg", "get_simple_data_table",
                               {{"ch_id", std::string(channel_id)}, {"date", day}, {"p", page}});
    if (!answer) continue;
    const json* list = &*answer;
    if (answer->is_object()) {
      auto it = answer->find("data");
      if (it != answer->end()) list = &*it;
    }
    if (!list->is_array()) continue;
    const json* found = nullptr;
    for (const auto& p : *list) {
      if (!p.is_object()) continue;
      auto at = json_int_field(p, "start_timestamp");
      if (!at) continue;
      // Wide arithmetic: portal times may be anything in the 64-bit range.
      const __int128 distance = static_cast<__int128>(*at) - start;
      if (distance < -300 || distance > 300) continue;
      if (json_text_field(p, "mark_archive") == "0") continue;
      found = &p;
      break;
    }
    if (found == nullptr) continue;
    auto id = json_text_field(*found, "id");
    if (!id) continue;
    return stalker_create_link(session,
                               StreamRef::make(StreamRefKind::PortalArchive, "auto /media/" + *id + ".mpg").text());
  }
  return fail(CoreError::message(std::string(kNotInPortalArchive)));
}

Result<std::string> stalker_epg_to_xmltv(StalkerSession& session, std::span<const Channel> channels, uint32_t hours) {
  KR_TRY_ASSIGN(const json answer, stalker_call(session, "itv", "get_epg_info", {{"period", std::to_string(hours)}}));
  if (!answer.is_object()) return fail(CoreError::not_playlist("the portal has no guide"));
  auto data = answer.find("data");
  if (data == answer.end() || !data->is_object()) return fail(CoreError::not_playlist("the portal has no guide"));

  struct GuideChannel {
    std::string guide_id;
    std::string name;
  };
  std::map<std::string, GuideChannel, std::less<>> by_key;
  for (const auto& ch : channels) by_key.insert_or_assign(ch.source_key, GuideChannel{ch.tvg_id.value_or(""), ch.name});

  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tv>\n";
  // Object members come in byte order of their names.
  for (const auto& [key, programmes] : data->items()) {
    auto it = by_key.find(key);
    if (it == by_key.end() || it->second.guide_id.empty()) continue;
    const std::string g = xml_escape(it->second.guide_id);
    out += "<channel id=\"" + g + "\"><display-name>" + xml_escape(it->second.name) + "</display-name></channel>\n";
    if (!programmes.is_array()) continue;
    for (const auto& p : programmes) {
      if (!p.is_object()) continue;
      auto start = json_int_field(p, "start_timestamp");
      auto stop = json_int_field(p, "stop_timestamp");
      if (!start || !stop) continue;
      const std::string s = format_xmltv_time(*start);
      const std::string e = format_xmltv_time(*stop);
      if (s.empty() || e.empty()) continue;
      out += "<programme start=\"" + s + "\" stop=\"" + e + "\" channel=\"" + g + "\"><title>" +
             xml_escape(json_text_field(p, "name").value_or("\u2014")) + "</title>";
      if (auto d = json_text_field(p, "descr")) out += "<desc>" + xml_escape(*d) + "</desc>";
      out += "</programme>\n";
    }
  }
  out += "</tv>\n";
  return out;
}

}  // namespace kr
