/*
 * Builds provider URLs from stored references and does the reverse for two kinds of link, a
 * get.php one and a film or episode one. Building percent-encodes the user name and password, and
 * both parsers undo that through percent_decode. The parsers need a scheme in the text and give
 * none for whatever does not fit.
 */
#include "xtream/links.h"

#include <vector>

#include "base/text.h"
#include "db/stream_ref.h"
#include "http/url.h"
#include "xtream/client.h"

namespace kr::xtream {

std::optional<std::string> resolve_xtream_ref(std::string_view ref, const std::optional<XtreamAccountRef>& account) {
  const StreamRef read = StreamRef::read(ref);
  std::string_view kind;
  switch (read.kind()) {
    case StreamRefKind::XtreamLive:
      kind = "live";
      break;
    case StreamRefKind::XtreamFilm:
      kind = "movie";
      break;
    case StreamRefKind::XtreamEpisode:
      kind = "series";
      break;
    default:
      // Left before the account check, so a reference of another kind resolves without an account.
      return std::string(ref);
  }
  if (!account) return std::nullopt;
  // The kind is appended with no separator, so the normalised server has to end in "/".
  std::string url = normalize_xtream_server(account->server);
  url += kind;
  url += '/';
  url += http::percent_encode(account->username);
  url += '/';
  url += http::percent_encode(account->password);
  url += '/';
  url += read.rest();
  // A film's reference already carries its extension, as in 42.mp4; a live one gets it here.
  if (read.kind() == StreamRefKind::XtreamLive) url += ".ts";
  return url;
}

std::optional<XtreamGetLink> parse_xtream_get_url(std::string_view text) {
  const size_t q = text.find('?');
  // q is tested against 7 first, as q - 7 would wrap round below that.
  if (q == std::string_view::npos || q < 7 || text.substr(q - 7, 7) != "get.php") return std::nullopt;
  std::string_view server = text.substr(0, q - 7);
  while (!server.empty() && server.back() == '/') server.remove_suffix(1);
  if (server.find("://") == std::string_view::npos) return std::nullopt;
  std::optional<std::string> user;
  std::optional<std::string> pass;
  for (std::string_view piece : split(text.substr(q + 1), '&')) {
    const size_t eq = piece.find('=');
    const std::string_view name = piece.substr(0, eq);
    const std::string_view value = eq == std::string_view::npos ? std::string_view() : piece.substr(eq + 1);
    if (name == "username") user = percent_decode(value);
    if (name == "password") pass = percent_decode(value);
  }
  if (!user || user->empty() || !pass || pass->empty()) return std::nullopt;
  return XtreamGetLink{std::string(server), std::move(*user), std::move(*pass)};
}

std::optional<XtreamStreamLink> parse_xtream_stream_url(std::string_view text) {
  const size_t scheme = text.find("://");
  if (scheme == std::string_view::npos) return std::nullopt;
  const size_t slash = text.find('/', scheme + 3);
  if (slash == std::string_view::npos) return std::nullopt;
  const std::string_view base = text.substr(0, slash);
  std::string_view path = text.substr(slash + 1);
  path = path.substr(0, path.find_first_of("?#"));
  const auto segments = split(path, '/');
  size_t kind = 0;
  while (kind < segments.size() && segments[kind] != "movie" && segments[kind] != "series") ++kind;
  // What must remain is the kind, user name, password and file. For the path x/movie/u/p/42.mkv
  // kind is 1 and 5 - 1 = 4, so the id is 42 and "/x" joins the server.
  if (kind == segments.size() || segments.size() - kind != 4) return std::nullopt;
  const std::string_view last = segments[kind + 3];
  const std::string_view id = last.substr(0, last.find('.'));
  if (!is_ascii_digits(id)) return std::nullopt;
  std::string server(base);
  for (size_t i = 0; i < kind; ++i) {
    server += '/';
    server += segments[i];
  }
  return XtreamStreamLink{std::move(server), percent_decode(segments[kind + 1]), percent_decode(segments[kind + 2]),
                          std::string(id)};
}

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // A "%" without two hexadecimal digits after it stays as it is: "100%" comes back unchanged,
    // "%41" as "A".
    if (text[i] == '%' && i + 2 < text.size()) {
      const int hi = hex_digit_value(text[i + 1]);
      const int lo = hex_digit_value(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  // Repaired only once all bytes are joined, since one character may be spread over several
  // escapes.
  return to_valid_utf8(out);
}

}  // namespace kr::xtream
