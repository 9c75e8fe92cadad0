/*
 * Cleans and takes apart display names with regular expressions: quality and country tags are
 * stripped from channel names, and a year or season and episode numbers are read from titles. The
 * patterns are compiled once, on first use, and shared by all callers. When a name is too long or
 * nothing matches, the functions fall back to the input text, default numbers or no value instead
 * of failing.
 */
#include "names/names.h"

#include <charconv>

#include "base/regex.h"
#include "base/text.h"

namespace kr {

namespace {

// Longer names are shown as they are: the patterns backtrack quadratically on long runs of
// white space, and no real channel or episode name comes near this.
constexpr size_t kMaxNameBytes = 1024;
constexpr uint32_t kMatchLimit = 200'000;

// Field order must match the initializer in patterns(), which fills them by position. Callers rely
// on the group numbers: name, season and episode are 1, 2 and 3 in both episode patterns, and the
// year is group 1.
struct Patterns {
  Regex prefix, suffix, season_episode, season_x_episode, trailing_year;
};

Regex compile_or_die(std::string_view pattern) {
  auto r = Regex::compile(pattern, {.caseless = false, .match_limit = kMatchLimit});
  if (!r) std::abort();  // a fixed pattern of ours; a failure is a programming error
  return std::move(*r);
}

const Patterns& patterns() {
  static const Patterns p{
      compile_or_die(
          R"(^\s*(?:\|\s*)?(?:[A-Za-z0-9+]{1,6}\s*\|+|[A-Z0-9+]{2,5}\s*:|[A-Z]{2,3}\s+[-–—]|\[[A-Za-z0-9+ ]{1,8}\]|\([A-Z]{2,4}\))\s*)"),
      compile_or_die(
          R"((?i)\s*[\[(|-]?\s*(?:FULL\s?HD|FHD|UHD|HD|SD|4K|8K|HEVC|H\.?26[45]|2160[PI]?|1080[PI]?|720[PI]?|50\s?FPS|60\s?FPS|ᴴᴰ|ᶠᴴᴰ|ᵁᴴᴰ|ᴿᴬᵂ|RAW)\s*[\])]?\s*$)"),
      compile_or_die(R"((?i)^(.*?)[\s._-]*S(\d{1,3})\s*[._-]?\s*E(\d{1,4}))"),
      compile_or_die(R"((?i)^(.*?)[\s._-]+(\d{1,2})x(\d{1,3})\b)"),
      compile_or_die(R"([(\[ ]((?:19|20)\d\d)[)\] ]?\s*$)"),
  };
  return p;
}

// Up to three removals of the pattern's match, stopping when nothing changes or nothing would be left.
void strip_repeatedly(std::string& s, const Regex& pattern) {
  // Tags can be stacked: "UK: HD| News" loses "UK: " in the first round and "HD| " in the second.
  // A name that is nothing but a tag, such as "UK:", stays whole.
  for (int i = 0; i < 3; ++i) {
    std::string t = pattern.replace_first(s, "");
    if (t == s || is_blank(t)) return;
    s = std::move(t);
  }
}

std::optional<uint32_t> read_u32(std::string_view digits) {
  uint32_t v = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
  // The whole text must be digits: a partial parse, an overflow or an empty group gives no value.
  if (ec != std::errc() || end != digits.data() + digits.size() || digits.empty()) return std::nullopt;
  return v;
}

}  // namespace

std::string tidy_channel_name(std::string_view name, bool prefixes, bool suffixes) {
  const std::string_view original = trim(name);
  if (original.size() > kMaxNameBytes || (!prefixes && !suffixes)) return std::string(original);
  std::string s(original);
  const Patterns& p = patterns();
  if (prefixes) strip_repeatedly(s, p.prefix);
  if (suffixes) {
    // Removing a tag can bare a separator: "News: HD" becomes "News:", and the loop below then
    // drops the colon.
    strip_repeatedly(s, p.suffix);
    while (!s.empty() && (s.back() == ' ' || s.back() == '-' || s.back() == ':' || s.back() == '|')) s.pop_back();
  }
  const std::string_view result = trim(s);
  // Reached when only separators were left: ": HD" shrinks to ":" and then to nothing, so the
  // original is shown.
  if (result.empty()) return std::string(original);
  return std::string(result);
}

// The year needs a space or bracket before it: "Heat (1995)" gives 1995, but the title "1984"
// alone gives none.
std::optional<uint32_t> title_year(std::string_view title) {
  const std::string_view t = trim(title);
  if (t.size() > kMaxNameBytes) return std::nullopt;
  auto m = patterns().trailing_year.find(t);
  if (!m) return std::nullopt;
  return read_u32(m->group(t, 1));
}

// Without a match the whole title is the name, with season 1 and episode 0. "Dark S01E02" is tried
// first, then the "Dark 1x02" form; text after the numbers is dropped from the name. A bare
// "S01E02" keeps itself as the name, so the name is not left empty.
EpisodeTitle split_episode_title(std::string_view title) {
  EpisodeTitle out{std::string(title), 1, 0};
  if (title.size() > kMaxNameBytes) return out;
  const Patterns& p = patterns();
  auto m = p.season_episode.find(title);
  if (!m) m = p.season_x_episode.find(title);
  if (!m) return out;
  const std::string_view name = trim(m->group(title, 1));
  if (!name.empty()) out.name = std::string(name);
  out.season = read_u32(m->group(title, 2)).value_or(1);
  out.episode = read_u32(m->group(title, 3)).value_or(0);
  return out;
}

// Swaps the size segment after the marker, so "w500/abc.jpg" becomes "original/abc.jpg". A URL
// without the marker, or with no slash after the size, is returned unchanged.
std::string full_size_poster_url(std::string_view url) {
  static constexpr std::string_view kMarker = "image.tmdb.org/t/p/";
  const size_t at = url.find(kMarker);
  if (at == std::string_view::npos) return std::string(url);
  const size_t size_begin = at + kMarker.size();
  const size_t slash = url.find('/', size_begin);
  if (slash == std::string_view::npos) return std::string(url);
  std::string out(url.substr(0, size_begin));
  out += "original";
  out += url.substr(slash);
  return out;
}

}  // namespace kr
