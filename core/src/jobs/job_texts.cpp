// What the playlist job says to the user: error wording, counts and the closing sentence, and the
// account links whose password is kept out of the library.

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "base/field_caps.h"
#include "base/text.h"
#include "epg/xmltv.h"
#include "http/http.h"
#include "http/url.h"
#include "jobs/link_parts.h"
#include "jobs/playlist_job.h"
#include "m3u/diagnosis.h"
#include "xtream/links.h"

namespace kr::jobs {

namespace {

// "connection lost" or "connection closed" come from a server that did answer.
bool names_connection_trouble(std::string_view text) {
  // Leaving out the first letter matches "Connect" and "connect" alike. A hit that is only
  // "connection" is passed over and the search goes on, so "connection lost, could not connect"
  // still counts.
  for (size_t at = text.find("onnect"); at != std::string_view::npos; at = text.find("onnect", at + 1))
    if (!text.substr(at).starts_with("onnection")) return true;
  return text.find("resolve") != std::string_view::npos || text.find("dns") != std::string_view::npos;
}

std::string without_full_stop(std::string text) {
  if (text.ends_with('.')) text.pop_back();
  return text;
}

}  // namespace

// Reads the digits straight after the first "status: ", so "status: 404 Not Found" gives 404. No
// digit there gives none, and later markers are not tried.
std::optional<uint16_t> status_code_of(std::string_view text) {
  constexpr std::string_view kMarker = "status: ";
  const size_t at = text.find(kMarker);
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view rest = text.substr(at + kMarker.size());
  rest = rest.substr(0, rest.find(kMarker));
  uint32_t value = 0;
  size_t digits = 0;
  for (char c : rest) {
    if (c < '0' || c > '9') break;
    value = value * 10 + static_cast<uint32_t>(c - '0');
    // Checked at each digit, so a long run of them leaves before the 32-bit value can wrap.
    if (value > 65'535) return std::nullopt;
    ++digits;
  }
  if (digits == 0) return std::nullopt;
  return static_cast<uint16_t>(value);
}

// Gives whole sentences for the user, where short_error_text gives a clause to be set inside
// another sentence. The Network tests run from the most specific wording to the most general, and
// the first that fits wins, so their order is part of the result.
std::string describe_load_error(const CoreError& error) {
  switch (error.kind()) {
    case CoreError::Kind::Database:
      return "Could not save the playlist (" + error.detail() + ")";
    case CoreError::Kind::Network: {
      const std::string& text = error.detail();
      // Texts with a known prefix are settled first, so that words in the rest of them cannot be
      // taken for connection trouble or a status. The prefix is cut off and the remainder shown.
      if (text.starts_with(http::kTooSlow))
        return "The provider sent too little for too long (" + text.substr(http::kTooSlow.size()) +
               "), so the download was given up. Try again later.";
      if (text.starts_with(http::kHeadTooLarge))
        return "The server answered, but " + text.substr(http::kHeadTooLarge.size()) +
               ", far longer than any server sends, so it could not be read.";
      // Stands before the status lookup: a text that names both is told as a server out of reach.
      if (names_connection_trouble(text)) return "Could not reach the server. Check the address and your connection.";
      // Refused here, before any server was asked.
      if (text.find("only http and https addresses can be fetched") != std::string::npos)
        return "Only http:// and https:// addresses can be used: check the address.";
      const auto status = status_code_of(text);
      // With no number to go by, the raw text is shown so that the cause is not lost.
      if (!status) return "The server did not answer properly (" + text + ")";
      if (*status == 404)
        return "There is no playlist at this link (error 404). Check the link, or ask your provider for the one meant "
               "for apps; some give one with the server's IP address.";
      if (*status == 444)
        return "This address does not give out the playlist: the provider closes the connection (error 444). Ask "
               "your provider for the link meant for apps, or use the same link with the server's IP address in "
               "place of its name.";
      if (*status >= 500 && *status <= 599)
        return "The provider's server is not answering properly right now (error " + std::to_string(*status) +
               "). Try again in a little while.";
      return "The server did not answer properly (error " + std::to_string(*status) + ")";
    }
    case CoreError::Kind::NotPlaylist:
      // The detail is set into the sentence after "sent", so texts that begin with kWebPageDetail
      // must read on from there.
      if (error.detail().starts_with(kWebPageDetail))
        return "The server sent " + error.detail() +
               " instead of an IPTV answer. Check the address: use the one your provider gave for apps, not the "
               "address of a website.";
      return "The server's answer is not an IPTV playlist. Check the address.";
    case CoreError::Kind::LoginRefused:
      return "The provider refused the username or password.";
    case CoreError::Kind::Message:
      break;
  }
  return error.detail();
}

// Only NotPlaylist gets wording of its own here; other kinds read as they do for a playlist.
// `head` is the start of the answer, used to tell a web page or an empty answer from a guide
// without channels.
std::string describe_guide_error(const CoreError& error, GuideSource source, std::string_view head) {
  if (error.kind() != CoreError::Kind::NotPlaylist) return describe_load_error(error);
  const std::string& detail = error.detail();
  // Read after "No TV guide: " in the summary, so it starts in lower case.
  if (source == GuideSource::Portal) return "the portal has no TV guide for these channels";
  // The head is made valid UTF-8 first, since what is taken from it goes into a text the user
  // sees. The page check comes before the kGuideHasNoChannels one, so a web page is named as such
  // even when the detail says no channels.
  if (auto page = web_page_title_part(std::nullopt, to_valid_utf8(head)))
    return "The guide address sent a web page" + *page + " instead of a TV guide";
  if (detail == kGuideHasNoChannels)
    return head.empty() ? "The guide address sent an empty answer instead of a TV guide"
                        : "The TV guide at this address holds no channels and no programmes";
  return "The answer at the guide address is " + detail;
}

std::optional<std::string> guide_window_note(const GuideCounts& counts) {
  // Speaks only when no programme was left and the date window dropped at least one. A guide that
  // held no programmes at all gets no note from here.
  if (counts.programmes > 0 || counts.before_window + counts.after_window == 0) return std::nullopt;
  // With 40 dropped before the window and 0 after, the guide may be old or the clock ahead, so
  // both are named. With 0 before and 40 after, the clock is the likely cause. Drops on both sides
  // reach the last text.
  if (counts.after_window == 0)
    return "Every programme of the TV guide ended before this computer's date: the provider's guide is out of "
           "date, or this computer's clock or date is wrong (then set it right and update the playlist)";
  if (counts.before_window == 0)
    return "Every programme of the TV guide starts more than 8 days after this computer's date, so this "
           "computer's clock or date is probably wrong: set it right, then update the playlist";
  return "None of the TV guide's programmes is on between 6 hours before and 8 days after this computer's date: "
         "check its clock and date, then update the playlist";
}

std::optional<std::string> guide_times_note(const GuideCounts& counts) {
  if (counts.impossible_times == 0) return std::nullopt;
  // Steers the verbs while count_text picks the noun: 1 gives "1 programme ... has ... was left
  // out", 2 gives "2 programmes ... have ... were left out".
  const bool one = counts.impossible_times == 1;
  return count_text(counts.impossible_times, "programme", "programmes") + " of the TV guide " + (one ? "has" : "have") +
         " times that cannot be (before 1970, after 2100 or longer than 31 days) and " + (one ? "was" : "were") +
         " left out";
}

std::optional<std::string> guide_cut_note(const GuideCounts& counts) {
  if (!counts.cut) return std::nullopt;
  const std::string note = "The TV guide could be read only up to byte " + format_count(counts.cut->at_byte) + " (" +
                           counts.cut->cause + ")";
  // `kept` is asked first and speaks for all the old programmes; kept_unreached counts only when
  // it is not set. With neither, the part after the cut is told as missing.
  if (counts.kept) return note + ", so the " + format_count(counts.kept_programmes) + " programmes you had are kept";
  if (counts.kept_unreached > 0)
    return note + "; the " + count_text(counts.kept_unreached, "programme", "programmes") +
           " you had for what comes after it " + (counts.kept_unreached == 1 ? "is" : "are") + " kept";
  return note + ", so what comes after it is missing";
}

std::string short_error_text(const CoreError& error) {
  switch (error.kind()) {
    case CoreError::Kind::Network: {
      const std::string& text = error.detail();
      // For the word searches only. The prefixes and the "status: " marker are matched in the
      // original text, as they are case-sensitive.
      const std::string lower = ascii_lower(text);
      if (text.starts_with(http::kTooSlow)) return "the provider sent too little for too long";
      if (text.starts_with(http::kHeadTooLarge)) return "the provider's answer had a line too long to read";
      // Before the connection tests, so that "connection timed out" is told as taking too long and
      // not as a broken connection.
      if (lower.find("timeout") != std::string::npos || lower.find("timed out") != std::string::npos)
        return "the provider took too long";
      // The number goes before the connection words here, so a text with both is told by its
      // status.
      if (const auto status = status_code_of(text)) return "error " + std::to_string(*status);
      // Must precede the plain "connection" search: "could not connect, connection refused" means
      // the server was not reached, while "connection reset" alone falls through to the next line.
      if (names_connection_trouble(lower)) return "the server could not be reached";
      if (lower.find("connection") != std::string::npos) return "the provider stopped sending it before the end";
      return text;
    }
    case CoreError::Kind::NotPlaylist:
      if (error.detail().starts_with(kWebPageDetail)) return "the provider sent " + error.detail();
      return "the provider sent something that is not a list";
    case CoreError::Kind::LoginRefused:
      return "the provider refused the login for it";
    case CoreError::Kind::Message:
      // Inside the list's own sentence.
      if (error.detail().starts_with(kAnswerTooLarge)) {
        // The full stop goes and a 't' is written over the first letter, not lower-cased from it,
        // so this fits only while kAnswerTooLarge begins with "T".
        std::string text = without_full_stop(error.detail());
        text[0] = 't';
        return text;
      }
      break;
    case CoreError::Kind::Database:
      break;
  }
  return error.detail();
}

// Only exactly 1 takes the singular; 0 reads "0 channels".
std::string count_text(uint64_t n, std::string_view one, std::string_view many) {
  return format_count(n) + " " + std::string(n == 1 ? one : many);
}

std::string format_channel_group_counts(uint64_t channels, uint64_t groups) {
  return count_text(channels, "channel", "channels") + " in " + count_text(groups, "group", "groups");
}

namespace {

// A sentence of its own read after a colon: its first word in lower case unless it is an abbreviation ("TV"), and
// one full stop at the end.
std::string cause_after_colon(std::string text) {
  // The second letter decides: "The server" becomes "the server", while "TV guide" stays. The size
  // test guards text[1], so a single letter is left as it is.
  if (text.size() >= 2 && text[0] >= 'A' && text[0] <= 'Z' && !(text[1] >= 'A' && text[1] <= 'Z'))
    text[0] = static_cast<char>(text[0] - 'A' + 'a');
  if (!text.ends_with('.')) text += '.';
  return text;
}

}  // namespace

std::string job_ready_text(const JobSummary& summary) {
  std::string out = "Ready: " + format_channel_group_counts(summary.channel_count, summary.group_count);
  // Added in 64 bits, so that two large 32-bit counts cannot wrap to 0 and hide the part. One
  // count above 0 shows both, as in "3 films and 0 series".
  if (uint64_t{summary.film_count} + summary.series_count != 0)
    out += ", " + count_text(summary.film_count, "film", "films") + " and " + format_count(summary.series_count) +
           " series";
  out += ".";
  // A string in `guide` is the reason there is no guide; otherwise it holds the counts.
  if (const auto* error = std::get_if<std::string>(&summary.guide)) {
    out += " No TV guide: " + cause_after_colon(*error);
  } else {
    const GuideCounts& counts = std::get<GuideCounts>(summary.guide);
    const uint64_t matched = counts.matched_channels;
    // Counted by what the guide shows: a channel matched to programmes long over shows nothing.
    const uint64_t shown = counts.shown_channels.value_or(matched);
    // Without a shown_channels count every matched channel counts as shown, so the "nothing
    // current" text needs that count to be present and 0 while matched is not.
    if (matched == 0) {
      out += " The TV guide matches none of these channels.";
    } else if (shown == 0) {
      out += " The TV guide holds nothing current for these channels.";
    } else {
      out += " TV guide for " + format_count(shown) + " of them.";
    }
  }
  // The full stop is added here, so a warning has to come without one.
  if (summary.warning) out += " " + *summary.warning + ".";
  return out;
}

// ---- account links ----

namespace {

using http::join_link;
using http::LinkParts;
using http::split_link;

// A piece without '=' is all name, since substr takes npos as "to the end". A bare "password" is
// therefore dropped by drop_passwords too.
std::string_view param_name(std::string_view piece) { return piece.substr(0, piece.find('=')); }

// Takes out every such parameter, not just the first. Only the list of views changes; the link's
// own text is untouched until join_link builds a new one.
void drop_passwords(LinkParts& parts) {
  std::erase_if(parts.params, [](std::string_view p) { return param_name(p) == "password"; });
}

}  // namespace

// Judged by the part before the '?' alone, so a "/get.php" inside a parameter does not count. The
// slash belongs to the match: "/forget.php" is no account link.
bool is_account_link(std::string_view link) {
  const LinkParts parts = split_link(link);
  if (parts.base.find("://") == std::string_view::npos) return false;
  return parts.base.ends_with("/get.php") || parts.base.ends_with("/xmltv.php");
}

std::optional<std::string> link_password(std::string_view link) {
  // Other links go by the rules of raw_link_password, which also looks in the user part. The value
  // is decoded, so add_link_password can encode it again.
  if (!is_account_link(link)) {
    if (auto raw = http::raw_link_password(link)) return xtream::percent_decode(*raw);
    return std::nullopt;
  }
  // The temporary LinkParts lives as long as the loop because `params` is its direct member; a
  // function call returning a reference into it would not extend its life this way in older C++.
  for (std::string_view piece : split_link(link).params) {
    if (param_name(piece) != "password") continue;
    const size_t eq = piece.find('=');
    // An empty value is passed over and the search goes on: "password=&password=x" gives "x".
    if (eq == std::string_view::npos || eq + 1 == piece.size()) continue;
    return xtream::percent_decode(piece.substr(eq + 1));
  }
  return std::nullopt;
}

std::optional<std::filesystem::path> local_playlist_file(std::string_view link) {
  constexpr std::string_view kScheme = "file://";
  if (link.size() < kScheme.size() || ascii_lower(link.substr(0, kScheme.size())) != kScheme) return std::nullopt;
  // Of "localhost/" only the nine letters are removed, so the slash that starts the path stays.
  // Any other host leaves a text without a leading slash, which the next test turns away.
  std::string_view rest = link.substr(kScheme.size());
  // "file:///path" or "file://localhost/path"; a link of another computer is not read.
  if (ascii_lower(rest.substr(0, 10)) == "localhost/") rest.remove_prefix(9);
  if (!rest.starts_with('/')) return std::nullopt;
  // Decoded only after the host is settled, so "%2F" cannot stand in for the leading slash.
  const std::string path = xtream::percent_decode(rest);
  // A "%00" decodes to a zero byte, at which system calls would end the path early and open
  // another file.
  if (path.find('\0') != std::string::npos) return std::nullopt;
  // Folds "." and ".." by text alone; the disk is not asked and symbolic links stay unresolved.
  return std::filesystem::path(path).lexically_normal();
}

std::string local_playlist_link(const std::filesystem::path& path) {
  return "file://" + http::percent_encode(path.lexically_normal().string(), "/");
}

std::string strip_link_password(std::string_view link) {
  // The empty `from` means any password in the clear. These links keep a "***" to mark the place,
  // whereas an account link loses the whole parameter, because add_link_password knows where to
  // put it back.
  if (!is_account_link(link)) return http::replace_link_passwords(link, {}, http::kKeptPassword);
  LinkParts parts = split_link(link);
  drop_passwords(parts);
  return join_link(parts);
}

std::string add_link_password(std::string_view link, std::string_view password) {
  if (password.empty()) return std::string(link);
  // Only places that hold "***" are filled; a password already in the clear stays.
  if (!is_account_link(link))
    return http::replace_link_passwords(link, http::kKeptPassword, http::percent_encode(password));
  LinkParts parts = split_link(link);
  // Old ones go first, so the result carries exactly one password.
  drop_passwords(parts);
  // The list holds only a view of this string, so it must live until join_link. Encoding keeps an
  // '&' in the password from splitting it: "a&b" becomes "a%26b".
  const std::string piece = "password=" + http::percent_encode(password);
  auto user = std::find_if(parts.params.begin(), parts.params.end(),
                           [](std::string_view p) { return param_name(p) == "username"; });
  // Goes right after the user name, or last without one: "username=u&type=m3u" becomes
  // "username=u&password=p&type=m3u". The end is tested first, as stepping past it would be
  // undefined.
  parts.params.insert(user == parts.params.end() ? user : user + 1, piece);
  return join_link(parts);
}

}  // namespace kr::jobs
