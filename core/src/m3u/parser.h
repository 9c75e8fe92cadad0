#pragma once

// M3U/M3U8 playlists: a line parser fed one line at a time (a playlist of hundreds of
// megabytes is parsed while it downloads), the #EXTINF attribute reader, the channel builder
// and the guide addresses of the #EXTM3U header. Pure: text in, records out.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/field_caps.h"
#include "db/channels.h"
#include "m3u/key_counter.h"

namespace kr {

// Most bytes of a line the import holds; a line past it refuses the playlist, since a line cut
// short loses its title and group. The import keeps of each run of bytes that the line's grammar
// does not read (no quote, comma, equals sign or white space) only its first kM3uRunKeptBytes, so
// that one field of megabytes is read, cut or left out by its cap, and the line past this bound
// is one of many long parts, which no channel or film needs.
inline constexpr size_t kMaxM3uLineBytes = 8 * 1024 * 1024;
// Past every field's cap, so that a field shortened to it is still past its cap, and its first
// bytes are those of the playlist.
inline constexpr size_t kM3uRunKeptBytes = kMaxAddressBytes + 1;
inline constexpr std::string_view kM3uLineTooLong =
    "The playlist has a line longer than 8 MiB, which no channel or film needs, so it was not imported.";

// Attributes of an #EXTINF or #EXTM3U line: keys lower-cased (ASCII), values as written; a
// key given twice keeps its last value. A flat list: a line holds a handful of them.
class M3uAttributes {
 public:
  const std::string* find(std::string_view key) const;
  std::string* find(std::string_view key);
  void set(std::string_view key, std::string_view value);
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // Keeps the strings' storage for the next line: the import parses hundreds of thousands.
  void clear() {
    size_ = 0;
    index_.clear();
  }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.begin() + static_cast<std::ptrdiff_t>(size_); }
  // The same pairs, in any order.
  bool operator==(const M3uAttributes& other) const;

 private:
  // Past this many pairs a lookup goes through index_, so a line dense with attributes
  // costs no more per byte than a plain one.
  static constexpr size_t kIndexedFrom = 16;
  size_t slot_of(std::string_view key) const;

  std::vector<std::pair<std::string, std::string>> items_;
  size_t size_ = 0;
  struct KeyHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  // key to slot; filled once size_ reaches kIndexedFrom
  std::unordered_map<std::string, size_t, KeyHash, std::equal_to<>> index_;
};

struct M3uEntry {
  std::string title;
  std::string url;
  std::optional<std::string> group;
  M3uAttributes attributes;
};

struct M3uParser {
  M3uEntry entry;                    // the pending entry; its storage is reused from entry to entry
  bool pending = false;              // entry holds an #EXTINF line whose URL line has not come yet
  std::optional<std::string> group;  // the current #EXTGRP group
  M3uAttributes header;              // of the latest #EXTM3U line
  TextCuts cuts;                     // what the field caps took
  uint64_t entries_left_out = 0;     // for their stream addresses past the cap
};

struct M3uPlaylist {
  std::vector<M3uEntry> entries;
  M3uAttributes header;
  TextCuts cuts;
};

struct ChannelBatch {
  std::vector<Channel> channels;
  KeyCounter key_counts;
  uint32_t taken = 0;  // rows moved out before `channels`, for the positions of the next
};

struct ParsedAttributes {
  M3uAttributes attributes;
  std::string title;  // everything after the comma that ends the list, unchanged
};

ParsedAttributes parse_m3u_attributes(std::string_view text);
// The same into existing attributes; returns the title, a view into `text`.
std::string_view parse_m3u_attributes_into(std::string_view text, M3uAttributes& out);

// The parser gives entries and headers within the field caps of base/field_caps.h: a title or a
// group is cut at kMaxTitleBytes, a logo, a guide id, a catch-up source or a guide address past
// kMaxAddressBytes is left out (made blank, as an absent one is), and an entry whose stream
// address is past kMaxAddressBytes is left out whole. A number past kMaxTitleBytes is none.

// Returns the entry a URL line completes.
std::optional<M3uEntry> feed_m3u_line(M3uParser& parser, std::string_view line);
// The same without a copy: the completed entry lives in the parser until the next line.
const M3uEntry* feed_m3u_line_in_place(M3uParser& parser, std::string_view line);

M3uPlaylist parse_m3u(std::string_view text);

// The value when present and not blank, as written.
std::optional<std::string> m3u_attr(const M3uEntry& entry, std::string_view name);

// A film or series link by the channel builder's test.
bool looks_like_vod_url(const M3uEntry& entry);

std::optional<Catchup> m3u_catchup_attributes(const M3uEntry& entry, const M3uAttributes& header);

// Appends the entry's channel unless it is a film or series link.
void build_m3u_channel(ChannelBatch& batch, const M3uEntry& entry, const M3uAttributes& header, int64_t playlist_id);

std::vector<Channel> m3u_channels(const M3uPlaylist& playlist, int64_t playlist_id);

std::vector<std::string> m3u_guide_urls(const M3uAttributes& header);

// Shared small helpers of the M3U module.
namespace m3u_detail {
// Byte length of the Unicode white-space character at i, 0 when there is none.
size_t white_space_at(std::string_view s, size_t i);
// An unsigned 32-bit decimal with an optional leading '+'; anything else is none.
std::optional<uint32_t> read_u32_plus(std::string_view s);
// The URL before its first '?' or '#'.
std::string_view url_path_part(std::string_view url);
bool icontains(std::string_view hay, std::string_view lower_needle);
bool iends_with(std::string_view hay, std::string_view lower_suffix);
}  // namespace m3u_detail

}  // namespace kr
