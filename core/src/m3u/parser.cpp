/*
 * Turns playlist text into entries, and entries into channel rows and guide addresses. Lines go
 * one by one through feed_m3u_line_in_place, which keeps its state in the M3uParser: an #EXTINF
 * line fills the pending entry, and the next line that is neither empty nor a '#' line completes
 * it as the address. The field caps are applied at that moment, so the channel builder receives
 * entries already within bounds. Catch-up settings are looked up in the entry and in the header,
 * so the header has to be read before the channels that rely on it are built.
 */
#include "m3u/parser.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <span>

#include "base/text.h"

namespace kr {

namespace {

size_t non_ascii_white_space_at(std::string_view s, size_t i) {
  size_t next = i;
  const char32_t cp = next_code_point(s, next);
  return is_white_space(cp) ? next - i : 0;
}

// The parser's inner loops: ASCII answered inline, the rest through ICU.
inline size_t ws_at(std::string_view s, size_t i) {
  // Without the unsigned cast, bytes from 0x80 up would be negative where char is signed and would
  // pass the ASCII test. The range '\t' to '\r' also covers line feed, vertical tab and form feed.
  const auto c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) return (c == ' ' || (c >= '\t' && c <= '\r')) ? 1 : 0;
  return non_ascii_white_space_at(s, i);
}

}  // namespace

namespace m3u_detail {

size_t white_space_at(std::string_view s, size_t i) { return ws_at(s, i); }

// One '+' is removed by hand because from_chars takes none, and the digit test then refuses a
// second sign. The number must fill the whole text: "+12" gives 12, while "12a", "++5" and
// "4294967296" (one past the range) give none.
std::optional<uint32_t> read_u32_plus(std::string_view s) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty() || s.front() < '0' || s.front() > '9') return std::nullopt;
  uint32_t v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

std::string_view url_path_part(std::string_view url) {
  size_t i = 0;
  while (i < url.size() && url[i] != '?' && url[i] != '#') ++i;
  return url.substr(0, i);
}

namespace {
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

// Only `hay` is lowered, so a needle with an upper-case letter would never match. A needle
// starting with a letter is tried at each position, since memchr could find just one of its two
// cases.
bool icontains(std::string_view hay, std::string_view needle) {
  if (needle.empty()) return true;
  if (needle.size() > hay.size()) return false;
  const char first = needle.front();
  const bool letter = first >= 'a' && first <= 'z';
  for (size_t i = 0; i + needle.size() <= hay.size(); ++i) {
    if (!letter) {
      // Jump to the next occurrence of the first byte (a '/' for the path tests).
      const void* p = std::memchr(hay.data() + i, first, hay.size() - needle.size() + 1 - i);
      if (!p) return false;
      // The search covered start positions that leave room for the whole needle, so hay[i + j]
      // below stays in bounds. With 10 bytes and a needle of 8 it covers positions 0 to 2.
      i = static_cast<size_t>(static_cast<const char*>(p) - hay.data());
    } else if (lower(hay[i]) != first) {
      continue;
    }
    size_t j = 1;
    while (j < needle.size() && lower(hay[i + j]) == needle[j]) ++j;
    if (j == needle.size()) return true;
  }
  return false;
}

bool iends_with(std::string_view hay, std::string_view suffix) {
  if (suffix.size() > hay.size()) return false;
  const size_t off = hay.size() - suffix.size();
  for (size_t i = 0; i < suffix.size(); ++i)
    if (lower(hay[off + i]) != suffix[i]) return false;
  return true;
}

}  // namespace m3u_detail

using namespace m3u_detail;

namespace {

// A blank value counts as absent, which is how the values emptied by cap_attributes drop out. The
// pointer leads into `attrs` and must not be kept past its next change.
const std::string* first_present(const M3uAttributes& attrs, std::string_view name) {
  const std::string* v = attrs.find(name);
  return (v && !is_blank(*v)) ? v : nullptr;
}

// The attributes a row keeps as an address or an id, and those read as numbers.
constexpr std::string_view kEntryAddressKeys[] = {"tvg-logo", "tvg-id", "catchup-source"};
constexpr std::string_view kHeaderAddressKeys[] = {"x-tvg-url", "url-tvg", "tvg-url", "catchup-source"};
constexpr std::string_view kNumberKeys[] = {"tvg-chno", "channel-number", "catchup-days", "timeshift", "tvg-rec"};

// Counted as left out when past the cap (entry_part_too_long without its copy).
bool address_too_long(const std::string& text, TextCuts& cuts) {
  if (text.size() <= kMaxAddressBytes) return false;
  ++cuts.dropped;
  return true;
}

// A refused value is emptied but its key stays, so the list keeps its size and its index stays
// right. After an entry's own catchup-source is emptied, the lookup goes on to the header's.
void cap_attributes(M3uAttributes& attrs, std::span<const std::string_view> addresses, TextCuts& cuts) {
  for (std::string_view key : addresses) {
    std::string* v = attrs.find(key);
    if (v && (address_too_long(*v, cuts) || holds_zero_byte(*v, cuts))) v->clear();
  }
  // Not kept as text: a number of megabytes of leading zeros is none, not a cut one.
  for (std::string_view key : kNumberKeys)
    if (std::string* v = attrs.find(key); v && v->size() > kMaxTitleBytes) v->clear();
}

void cap_title(std::string& text, TextCuts& cuts) {
  cut_at_zero_byte(text, cuts);
  if (text.size() <= kMaxTitleBytes) return;
  // What the cut keeps and one byte more, so that it still cuts.
  text.resize(kMaxTitleBytes + 1);
  text = capped_text(std::move(text), kMaxTitleBytes, &cuts).value_or(std::string());
}

// False when the entry is left out: part of an address is none.
bool cap_entry(M3uEntry& entry, TextCuts& cuts) {
  // The address is tested first, so an entry left out for it adds no title, group or attribute
  // cuts to the counts.
  if (address_too_long(entry.url, cuts) || holds_zero_byte(entry.url, cuts)) return false;
  cap_title(entry.title, cuts);
  if (entry.group) cap_title(*entry.group, cuts);
  cap_attributes(entry.attributes, kEntryAddressKeys, cuts);
  return true;
}

}  // namespace

// Gives size_ when the key is missing. The scan stops at size_ and not at items_.size(), because
// the slots beyond it still hold strings of earlier lines.
size_t M3uAttributes::slot_of(std::string_view key) const {
  if (size_ >= kIndexedFrom) {
    const auto it = index_.find(key);
    return it == index_.end() ? size_ : it->second;
  }
  for (size_t i = 0; i < size_; ++i)
    if (items_[i].first == key) return i;
  return size_;
}

const std::string* M3uAttributes::find(std::string_view key) const {
  const size_t i = slot_of(key);
  return i < size_ ? &items_[i].second : nullptr;
}

std::string* M3uAttributes::find(std::string_view key) {
  const size_t i = slot_of(key);
  return i < size_ ? &items_[i].second : nullptr;
}

void M3uAttributes::set(std::string_view key, std::string_view value) {
  if (const size_t i = slot_of(key); i < size_) {
    items_[i].second.assign(value);
    return;
  }
  // After a clear() the old slots are still there and are overwritten, so the list grows only when
  // a line has more pairs than any before it.
  if (size_ == items_.size()) items_.emplace_back();
  items_[size_].first.assign(key);
  items_[size_].second.assign(value);
  ++size_;
  // The 16th pair puts all 16 slots into the index at once, and each later new key adds just its
  // own. Repeated keys return above, so no key is indexed twice.
  if (size_ == kIndexedFrom) {
    for (size_t i = 0; i < size_; ++i) index_.emplace(items_[i].first, i);
  } else if (size_ > kIndexedFrom) {
    index_.emplace(items_[size_ - 1].first, size_ - 1);
  }
}

// set() keeps keys unique within a list, so equal sizes and a match for each key here prove that
// the other list has nothing more.
bool M3uAttributes::operator==(const M3uAttributes& other) const {
  if (size_ != other.size_) return false;
  for (size_t i = 0; i < size_; ++i) {
    const std::string* v = other.find(items_[i].first);
    if (!v || *v != items_[i].second) return false;
  }
  return true;
}

ParsedAttributes parse_m3u_attributes(std::string_view text) {
  ParsedAttributes out;
  out.title = std::string(parse_m3u_attributes_into(text, out.attributes));
  return out;
}

// A comma ends the list only where a key could start or after an unquoted value. From `
// tvg-id="a,b" group-title=News,City One` come the values "a,b" and "News", and the rest, "City
// One", is the title.
std::string_view parse_m3u_attributes_into(std::string_view text, M3uAttributes& out) {
  out.clear();
  std::string key;
  size_t i = 0;
  const size_t n = text.size();
  auto ends_key = [&](size_t at) { return text[at] == '=' || text[at] == ',' || ws_at(text, at) > 0; };
  while (i < n) {
    if (const size_t w = ws_at(text, i)) {
      i += w;
      continue;
    }
    if (text[i] == ',') return text.substr(i + 1);
    const size_t key_begin = i;
    while (i < n && !ends_key(i)) ++i;
    key.assign(text.substr(key_begin, i - key_begin));
    // `i` stays on the character that ended the key, so a comma there is seen by the next round
    // and still starts the title.
    if (i >= n || text[i] != '=') continue;  // a key without a value is dropped
    ++i;
    std::string_view value;
    if (i < n && (text[i] == '"' || text[i] == '\'')) {
      const char quote = text[i];
      const size_t close = text.find(quote, i + 1);
      // An unclosed quote takes the rest of the line, commas included, so the title comes back
      // empty and the caller falls back to another name.
      if (close == std::string_view::npos) {
        value = text.substr(i + 1);
        i = n;
      } else {
        value = text.substr(i + 1, close - i - 1);
        i = close + 1;
      }
    } else {
      const size_t vb = i;
      while (i < n && text[i] != ',' && ws_at(text, i) == 0) ++i;
      value = text.substr(vb, i - vb);
    }
    // Text such as "=x" has an empty key; its value is still read, to move past it, and then
    // dropped.
    if (!key.empty()) {
      for (char& c : key)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      out.set(key, value);
    }
  }
  return {};
}

const M3uEntry* feed_m3u_line_in_place(M3uParser& parser, std::string_view line) {
  line = trim(line);
  while (line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);
  if (line.empty()) return nullptr;

  if (line.starts_with("#EXTM3U")) {
    parse_m3u_attributes_into(line.substr(7), parser.header);
    cap_attributes(parser.header, kHeaderAddressKeys, parser.cuts);
    return nullptr;
  }
  if (line.starts_with("#EXTINF:")) {
    std::string_view rest = line.substr(8);
    size_t end_of_duration = 0;
    // The comma or space that ends the duration stays in `rest`. For "-1,News" the attribute
    // reader gets ",News", finds no attributes and returns "News" at once.
    while (end_of_duration < rest.size() && rest[end_of_duration] != ',' && rest[end_of_duration] != ' ')
      ++end_of_duration;
    rest.remove_prefix(end_of_duration);
    M3uEntry& entry = parser.entry;  // a pending entry that never got its URL is replaced
    entry.title.assign(trim(parse_m3u_attributes_into(rest, entry.attributes)));
    entry.url.clear();
    if (const std::string* g = first_present(entry.attributes, "group-title"))
      entry.group = *g;
    else
      entry.group.reset();
    parser.pending = true;
    return nullptr;
  }
  // The group holds for the entries that follow until another #EXTGRP line, and an empty one ends
  // it. `pending` is untouched, so the line may also stand between #EXTINF and its address.
  if (line.starts_with("#EXTGRP:")) {
    const std::string_view g = trim(line.substr(8));
    if (g.empty()) {
      parser.group.reset();
    } else {
      // Cut once here, not again in every entry it names.
      parser.group = std::string(g);
      cap_title(*parser.group, parser.cuts);
    }
    return nullptr;
  }
  if (line.front() == '#') return nullptr;
  // An address without an #EXTINF line before it is ignored, and so is a second address after the
  // same one.
  if (!parser.pending) return nullptr;

  M3uEntry& entry = parser.entry;
  // Cleared before the caps are applied, so that when this entry is left out the next address line
  // does not take over its title.
  parser.pending = false;
  entry.url.assign(line);
  // The entry's own group-title wins over the #EXTGRP group.
  if (!entry.group) entry.group = parser.group;
  // This runs before cap_entry, so a title taken from tvg-name or from the address is capped like
  // a written one.
  if (entry.title.empty()) {
    if (const std::string* name = first_present(entry.attributes, "tvg-name"))
      entry.title = *name;
    else
      entry.title = entry.url;
  }
  if (!cap_entry(entry, parser.cuts)) {
    ++parser.entries_left_out;
    return nullptr;
  }
  return &entry;
}

std::optional<M3uEntry> feed_m3u_line(M3uParser& parser, std::string_view line) {
  if (const M3uEntry* e = feed_m3u_line_in_place(parser, line)) return *e;
  return std::nullopt;
}

// The last line needs no line feed: substr with npos takes all that is left, and the loop then
// breaks. The header is moved out at the end, so with several #EXTM3U lines the last one serves
// all entries.
M3uPlaylist parse_m3u(std::string_view text) {
  M3uParser parser;
  M3uPlaylist out;
  while (!text.empty()) {
    const size_t lf = text.find('\n');
    std::string_view line = text.substr(0, lf);
    if (lf != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    if (auto e = feed_m3u_line(parser, line)) out.entries.push_back(std::move(*e));
    if (lf == std::string_view::npos) break;
    text.remove_prefix(lf + 1);
  }
  out.header = std::move(parser.header);
  out.cuts = parser.cuts;
  return out;
}

std::optional<std::string> m3u_attr(const M3uEntry& entry, std::string_view name) {
  if (const std::string* v = first_present(entry.attributes, name)) return *v;
  return std::nullopt;
}

bool looks_like_vod_url(const M3uEntry& entry) {
  const std::string_view path = url_path_part(entry.url);
  if (icontains(path, "/movie/") || icontains(path, "/series/")) return true;
  for (std::string_view ext : {".mp4", ".mkv", ".avi", ".mov", ".m4v", ".wmv"})
    if (iends_with(path, ext)) return true;
  return false;
}

namespace {

// The first value that is not blank for any of the names, the entry asked before the header.
const std::string* lookup(const M3uEntry& entry, const M3uAttributes& header,
                          std::initializer_list<std::string_view> names) {
  // The order of names outranks the order of places: a header's "catchup" is found before an
  // entry's "catchup-type".
  for (std::string_view name : names) {
    if (const std::string* v = first_present(entry.attributes, name)) return v;
    if (const std::string* v = first_present(header, name)) return v;
  }
  return nullptr;
}

}  // namespace

// Gives none when there is neither a mode nor a source, even if days are given, and when the mode
// is unknown. Default and append also need a source; the other modes do without.
std::optional<Catchup> m3u_catchup_attributes(const M3uEntry& entry, const M3uAttributes& header) {
  const std::string* mode_value = lookup(entry, header, {"catchup", "catchup-type"});
  const std::string* days_value = lookup(entry, header, {"catchup-days", "timeshift", "tvg-rec"});
  const std::string* source_value = lookup(entry, header, {"catchup-source"});

  Catchup c;
  c.days = 1;
  // Days that cannot be read count as 1, and larger numbers are held to kMaxCatchupDays. "+5"
  // gives 5 if the cap allows it.
  if (days_value) c.days = std::min(read_u32_plus(trim(*days_value)).value_or(1), kMaxCatchupDays);
  if (source_value) c.source = *source_value;

  if (!mode_value) {
    if (!c.source) return std::nullopt;
    c.mode = CatchupMode::Default;
    return c;
  }
  const std::string mode = ascii_lower(trim(*mode_value));
  if (mode == "default" || mode == "append") {
    if (!c.source) return std::nullopt;
    c.mode = mode == "default" ? CatchupMode::Default : CatchupMode::Append;
  } else if (mode == "shift" || mode == "timeshift") {
    c.mode = CatchupMode::Shift;
  } else if (mode == "flussonic" || mode == "flussonic-hls" || mode == "flussonic-ts" || mode == "fs") {
    c.mode = CatchupMode::Flussonic;
  } else if (mode == "xc") {
    c.mode = CatchupMode::Xtream;
  } else {
    return std::nullopt;
  }
  return c;
}

// The film and series test comes first, so such links use up neither a key count nor a position.
// Two entries "News" in group "Local" get the keys "News|Local" and "News|Local#2"; without a
// group the key is "News|".
void build_m3u_channel(ChannelBatch& batch, const M3uEntry& entry, const M3uAttributes& header, int64_t playlist_id) {
  if (looks_like_vod_url(entry)) return;
  std::string key;
  key.reserve(entry.title.size() + 1 + (entry.group ? entry.group->size() : 0));
  key += entry.title;
  key += '|';
  if (entry.group) key += *entry.group;
  const uint32_t seen = batch.key_counts.add(key);
  if (seen > 1) {
    key += '#';
    key += std::to_string(seen);
  }

  // Built in place: these rows are large and a playlist has hundreds of thousands.
  const auto position = batch.taken + static_cast<uint32_t>(batch.channels.size());
  // `position` is computed before this call, which makes the batch one longer. With 4096 rows
  // taken and 3 in the batch, the new row gets 4099.
  Channel& c = batch.channels.emplace_back();
  c.playlist_id = playlist_id;
  c.source_key = std::move(key);
  c.name = entry.title;
  // The first number that is not blank decides: when tvg-chno has text that is no number,
  // channel-number is not tried and the channel has no number.
  const std::string* number = first_present(entry.attributes, "tvg-chno");
  if (!number) number = first_present(entry.attributes, "channel-number");
  if (number) c.number = read_u32_plus(trim(*number));
  c.group_name = entry.group;
  if (const std::string* v = first_present(entry.attributes, "tvg-logo")) c.logo = *v;
  c.stream_url = entry.url;
  if (const std::string* v = first_present(entry.attributes, "tvg-id")) c.tvg_id = *v;
  c.catchup = m3u_catchup_attributes(entry, header);
  c.position = position;
}

// The batch is new on each call, so positions start at 0 and repeated keys are counted within this
// playlist alone.
std::vector<Channel> m3u_channels(const M3uPlaylist& playlist, int64_t playlist_id) {
  ChannelBatch batch;
  for (const auto& e : playlist.entries) build_m3u_channel(batch, e, playlist.header, playlist_id);
  return std::move(batch.channels);
}

// Each attribute may list several addresses: "a.xml, b.xml," gives two, as empty pieces are
// skipped. Addresses keep the order of the names above, and one given under two names appears
// twice.
std::vector<std::string> m3u_guide_urls(const M3uAttributes& header) {
  std::vector<std::string> out;
  for (std::string_view name : {"x-tvg-url", "url-tvg", "tvg-url"}) {
    const std::string* v = header.find(name);
    if (!v) continue;
    std::string_view rest = *v;
    for (;;) {
      const size_t comma = rest.find(',');
      const std::string_view piece = trim(rest.substr(0, comma));
      if (!piece.empty()) out.emplace_back(piece);
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
  }
  return out;
}

}  // namespace kr
