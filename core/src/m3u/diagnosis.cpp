/*
 * Works out why an M3U answer gave no channels and words it as one sentence for the user.
 * check_playlist_answer makes the first bytes valid text and masks the secrets in it, then tries
 * its cases in a fixed order and returns at the first that fits, so the order decides what an
 * ambiguous answer is called. The web page and snippet helpers get the already masked text from
 * it, so their quotes carry the mask too. Nothing here keeps state between calls.
 */
#include "m3u/diagnosis.h"

#include "base/text.h"

namespace kr {

namespace {

constexpr std::string_view kMask = "\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2";  // •••
constexpr std::string_view kEllipsis = "\xE2\x80\xA6";                      // …

// The words of the text (split at runs of Unicode white space) joined by single spaces.
std::string collapse_white_space(std::string_view s) {
  std::string out;
  bool pending_space = false;
  size_t i = 0;
  while (i < s.size()) {
    const size_t start = i;
    const char32_t c = next_code_point(s, i);
    if (is_white_space(c)) {
      // A space is only noted here and written before the next word, so leading and trailing white
      // space leaves none: "  a \n b " becomes "a b".
      pending_space = !out.empty();
      continue;
    }
    if (pending_space) out += ' ';
    pending_space = false;
    out.append(s.substr(start, i - start));
  }
  return out;
}

size_t count_chars(std::string_view s) {
  size_t n = 0, i = 0;
  while (i < s.size()) {
    next_code_point(s, i);
    ++n;
  }
  return n;
}

}  // namespace

std::vector<std::string> url_secret_values(std::string_view url) {
  std::vector<std::string> out;
  const size_t q = url.find('?');
  if (q == std::string_view::npos) return out;
  std::string_view query = url.substr(q + 1);
  for (;;) {
    const size_t amp = query.find('&');
    // Without a further '&', `amp` is npos and substr takes the rest, so the last pair is handled
    // before the loop ends.
    const std::string_view piece = query.substr(0, amp);
    const size_t eq = piece.find('=');
    if (eq != std::string_view::npos) {
      const std::string name = ascii_lower(piece.substr(0, eq));
      const std::string_view value = piece.substr(eq + 1);
      static const char* const kNames[] = {"key", "mac", "user", "pass", "auth", "token", "username", "password"};
      bool secret = false;
      for (const char* n : kNames) secret = secret || name == n;
      // The name must match whole, in any ASCII case, and the value stays percent-encoded:
      // "?User=a%20b&pass=&id=7" gives only "a%20b".
      if (secret && !value.empty()) out.emplace_back(value);
    }
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return out;
}

std::string text_snippet(std::string_view text, size_t max_chars) {
  const std::string collapsed = collapse_white_space(text);
  std::string out;
  size_t taken = 0, i = 0;
  while (i < collapsed.size() && taken < max_chars) {
    const size_t start = i;
    const char32_t c = next_code_point(collapsed, i);
    // Skipped control characters don't count towards max_chars. Tabs and line feeds are already
    // spaces by now.
    if (c <= 0x1F || (c >= 0x7F && c <= 0x9F)) continue;
    out.append(collapsed, start, i - start);
    ++taken;
  }
  if (count_chars(text) > max_chars) out += kEllipsis;
  return out;
}

std::optional<std::string> web_page_title_part(const std::optional<std::string>& content_type, std::string_view text) {
  const std::string lower = ascii_lower(text);
  const std::string ct = content_type ? ascii_lower(*content_type) : std::string();
  const std::string_view start = trim(lower);
  // Any one of the three signs is enough: an html tag anywhere, a leading doctype, or an html
  // content type.
  if (lower.find("<html") == std::string::npos && !start.starts_with("<!doctype") &&
      ct.find("html") == std::string::npos)
    return std::nullopt;
  const size_t open = lower.find("<title");
  if (open == std::string::npos) return std::string();
  const size_t gt = lower.find('>', open);
  if (gt == std::string::npos) return std::string();
  // The positions found in `lower` are used to cut `text`, so lower-casing must keep every byte in
  // its place.
  const size_t close = lower.find("</title", gt + 1);
  if (close == std::string::npos) return std::string();
  const std::string title(trim(collapse_white_space(text.substr(gt + 1, close - gt - 1))));
  if (title.empty()) return std::string();
  return " (\xE2\x80\x9C" + take_chars(title, 80) + "\xE2\x80\x9D)";
}

std::string check_playlist_answer(const std::optional<std::string>& content_type, std::string_view head, uint64_t total,
                                  const std::vector<std::string>& secrets) {
  if (total == 0)
    return "The provider sent an empty answer instead of the playlist. Usually the account has expired, is not "
           "active yet, or is only allowed on another device or connection: check with your provider.";

  // The head may stop in the middle of a character, and its text is quoted in the sentences below.
  std::string decoded = to_valid_utf8(head);
  std::string_view view = decoded;
  while (view.starts_with("\xEF\xBB\xBF")) view.remove_prefix(3);
  std::string text(trim(view));
  // Values under three bytes are left alone, since masking "a" would blot out ordinary words.
  for (const auto& s : secrets)
    if (s.size() >= 3) text = replace_all(text, s, kMask);
  const std::string lower = ascii_lower(text);
  const std::string ct = content_type ? ascii_lower(*content_type) : std::string();

  // Tested before the content type, so a bare #EXTM3U header served as text/html is still called
  // an empty playlist.
  if (lower.starts_with("#extm3u"))
    return "The provider's playlist is empty: it has no channels. The account may have expired or have no channels "
           "yet: check with your provider.";

  if (auto title_part = web_page_title_part(content_type, text))
    return "The provider sent a web page instead of the playlist" + *title_part +
           ". If it is a warning or block page, a security program or network filter on this computer may be "
           "stopping it.";

  // Comes after the web page test: a body starting with "{" but labelled html is reported as a
  // page.
  if (lower.starts_with("{") || lower.starts_with("[") || ct.find("json") != std::string::npos)
    return "The provider refused the playlist (it answered: " + text_snippet(text, 80) + ").";

  return "The provider's answer is not a playlist (it starts with \xE2\x80\x9C" + text_snippet(text, 60) +
         "\xE2\x80\x9D, " + std::to_string(total) + " bytes in all).";
}

}  // namespace kr
