#pragma once

// Why an M3U answer held no entry: nothing, a header without channels, a web page, a JSON
// refusal, or something else, told in one sentence with a short, masked quote of what came.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kr {

// Account values the playlist URL carries in its query (key, mac, user, pass, auth, token,
// username, password), raw as written.
std::vector<std::string> url_secret_values(std::string_view url);

// White space collapsed, control characters left out, at most max_chars characters, "…" when cut.
std::string text_snippet(std::string_view text, size_t max_chars);

// The detail of a NotPlaylist error whose answer was a web page begins with this, its title part after it.
inline constexpr std::string_view kWebPageDetail = "a web page";

// When `text` (an answer's first bytes) is a web page: its title quoted in parentheses after a blank
// (" (“Sign in”)"), or empty when it has none; none when it is not a web page.
std::optional<std::string> web_page_title_part(const std::optional<std::string>& content_type, std::string_view text);

// `head` is the answer's first bytes (up to 1024), `total` its whole size.
std::string check_playlist_answer(const std::optional<std::string>& content_type, std::string_view head, uint64_t total,
                                  const std::vector<std::string>& secrets);

}  // namespace kr
