#include "xtream/live.h"

#include <algorithm>

#include "base/text.h"
#include "db/stream_ref.h"

namespace kr::xtream {

namespace {

bool archive_flag(const Json& v) {
  if (v.is_boolean()) return v.get<bool>();
  if (v.is_number_unsigned()) return v.get<uint64_t>() == 1;
  if (v.is_string()) {
    const std::string t = ascii_lower(trim(v.get_ref<const std::string&>()));
    return t == "1" || t == "yes" || t == "true" || t == "active";
  }
  return false;
}

}  // namespace

const std::vector<std::string_view> kLiveStreamKeys = {
    "stream_id", "name", "category_id", "num", "stream_icon", "epg_channel_id", "tv_archive", "tv_archive_duration"};

CategoryMap build_category_map(const Json& list, std::string_view id_member, std::string_view name_member,
                               TextReader reader, TextCuts* cuts) {
  CategoryMap map;
  if (!list.is_array()) return map;
  for (const Json& element : list) {
    if (!element.is_object()) continue;
    auto id = reader(member(element, id_member));
    auto name = reader(member(element, name_member));
    // A category whose id is past its cap is no category: its entries stay without one, counted.
    if (xtream_part_unusable(id, kMaxTitleBytes, cuts)) continue;
    if (id && name) map.insert_or_assign(std::move(*id), *xtream_capped_text(std::move(name), kMaxTitleBytes, cuts));
  }
  return map;
}

std::optional<Channel> read_xtream_live_stream(const Json& element, const CategoryMap& categories, int64_t playlist_id,
                                               uint32_t position, TextCuts* cuts) {
  if (!element.is_object() || element.empty()) return std::nullopt;
  auto id = xtream_text(member(element, "stream_id"));
  // An id goes into every link of the channel: one past an address's cap makes none.
  if (xtream_part_unusable(id, kMaxTitleBytes, cuts)) return std::nullopt;
  if (!id) return std::nullopt;
  Channel ch;
  ch.playlist_id = playlist_id;
  ch.name = *xtream_capped_text(trimmed(xtream_text(member(element, "name")).value_or(*id)), kMaxTitleBytes, cuts);
  if (auto cat = xtream_text(member(element, "category_id"));
      !xtream_part_unusable(cat, kMaxTitleBytes, cuts) && cat && !categories.empty()) {
    if (auto it = categories.find(*cat); it != categories.end()) ch.group_name = it->second;
  }
  if (auto num = xtream_int(member(element, "num")); num && *num >= 1 && *num <= 4294967295) {
    ch.number = static_cast<uint32_t>(*num);
  }
  ch.logo = xtream_capped_address(xtream_text(member(element, "stream_icon")), cuts);
  ch.stream_url = StreamRef::make(StreamRefKind::XtreamLive, *id).text();
  ch.tvg_id = xtream_capped_address(xtream_text(member(element, "epg_channel_id")), cuts);
  ch.position = position;
  const int64_t days = xtream_int(member(element, "tv_archive_duration")).value_or(0);
  if (archive_flag(member(element, "tv_archive")) && days > 0) {
    const int64_t kept = std::min<int64_t>(days, kMaxCatchupDays);
    ch.catchup = Catchup{CatchupMode::Xtream, static_cast<uint32_t>(kept), std::nullopt};
  }
  ch.source_key = std::move(*id);
  return ch;
}

std::vector<Channel> read_xtream_live_streams(const Json& categories, const Json& streams, int64_t playlist_id) {
  const CategoryMap map = build_category_map(categories, "category_id", "category_name", xtream_text);
  std::vector<Channel> out;
  if (!streams.is_array()) return out;
  for (const Json& element : streams) {
    if (auto ch = read_xtream_live_stream(element, map, playlist_id, static_cast<uint32_t>(out.size()))) {
      out.push_back(std::move(*ch));
    }
  }
  return out;
}

Status xtream_live_stream_rows(const XtreamClient& client, int64_t playlist_id,
                               const std::function<bool(Channel&&)>& on_channel,
                               const std::function<void(size_t)>& on_size_hint, TextCuts* cuts) {
  KR_TRY_ASSIGN(const Json categories, xtream_request_wanted(client, "get_live_categories", kCategoryKeys));
  const CategoryMap map = build_category_map(categories, "category_id", "category_name", xtream_text, cuts);
  KeyCounter seen;
  const auto read = [&](const Json& element, uint32_t position) {
    auto row = read_xtream_live_stream(element, map, playlist_id, position, cuts);
    count_repeated(seen, row, cuts);
    return row;
  };
  return xtream_request_rows(client, "get_live_streams", kLiveStreamKeys, read, on_channel, on_size_hint);
}

Result<std::vector<Channel>> xtream_live_streams(const XtreamClient& client, int64_t playlist_id) {
  return gather_rows<Channel>([&](const auto& on_channel, const auto& on_size_hint) {
    return xtream_live_stream_rows(client, playlist_id, on_channel, on_size_hint);
  });
}

}  // namespace kr::xtream
