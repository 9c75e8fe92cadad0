/*
 * Builds the short texts shown for playback, channels, form input and time, and prints timing
 * lines. The player texts read only reported properties, and an absent value either selects a
 * waiting text or drops its part of the line. Form input goes through trim_form_ends first, and
 * clean_form_text then removes the white space left inside. The clock takes one reading of now_ms
 * and hands both finished texts to the window. Timing lines measure from a steady clock instead,
 * so a change of the system time does not distort them.
 */
#include "playback/status_text.h"

#include <QChar>
#include <QList>
#include <QString>
#include <cmath>
#include <ctime>

#include "base/clock.h"
#include "base/text.h"
#include "playback/mpv_names.h"
#include "spine/console.h"
#include "spine/folders.h"
#include "spine/qt_text.h"
#include "window_screen.h"

namespace kr {

std::string read_playback_status(Player& player) {
  // Every read is the engine's last report: the watchdog asks while a first picture may wait for this thread.
  if (player.reported_flag_property(mpv::kIdleActive).value_or(false)) return "Not playing";
  // Both dimensions are needed before a size is shown. Until then the cache flag chooses between
  // the two waiting texts, and an unreported flag counts as not buffering.
  auto w = player.reported_int_property(mpv::kVideoWidth);
  auto h = player.reported_int_property(mpv::kVideoHeight);
  if (!w || !h) return player.reported_flag_property(mpv::kPausedForCache).value_or(false) ? "Buffering…" : "Tuning…";
  std::string out = std::to_string(*w) + "×" + std::to_string(*h);
  // The estimated rate is preferred, and the container's rate is used only when no estimate is
  // reported. A rate of 23.976 rounds to "24 fps"; the finite check keeps NaN and infinity away
  // from llround, whose result would be unspecified.
  auto fps = player.reported_double_property(mpv::kEstimatedVfFps);
  if (!fps) fps = player.reported_double_property(mpv::kContainerFps);
  if (fps && std::isfinite(*fps)) out += " · " + std::to_string(static_cast<long long>(std::llround(*fps))) + " fps";
  if (auto format = player.reported_text_property(mpv::kVideoFormat)) {
    out += " · " + QString::fromStdString(*format).toUpper().toStdString();
  }
  return out;
}

// The limits sit below the nominal heights so that slightly cropped pictures keep their badge:
// 1080 and 1036 both give "FHD", 720 gives "HD", 576 gives "SD". A height is always answered with
// a badge; only quality_badge_from_height returns none, when no height is reported.
std::optional<std::string> quality_badge_for_height(int64_t height) {
  if (height >= 1800) return "4K";
  if (height >= 1000) return "FHD";
  if (height >= 700) return "HD";
  return "SD";
}

std::optional<std::string> quality_badge_from_height(Player& player) {
  auto h = player.reported_int_property(mpv::kVideoHeight);
  if (!h) return std::nullopt;
  return quality_badge_for_height(*h);
}

// Splits the name at white space and at - : _ |, drops the quality words, then takes the first
// letter of the first two pieces, or up to two letters of a single piece. "BBC One HD" gives "BO",
// "Arte" gives "AR", and "HD" alone gives "TV".
std::string channel_initials(std::string_view name) {
  const QString text = to_qstring(name);
  std::vector<QList<uint>> pieces;
  QList<uint> current;
  const auto flush = [&] {
    if (current.isEmpty()) return;
    const QString upper =
        QString::fromUcs4(reinterpret_cast<const char32_t*>(current.constData()), current.size()).toUpper();
    // Initials are letters and digits: a mark such as "Ⓢ" or "★" is no word and gives none.
    QList<uint> kept;
    for (uint c : current)
      if (QChar::isLetterOrNumber(static_cast<char32_t>(c))) kept.push_back(c);
    // Only non-empty pieces are stored, which is what lets the code below read the first element
    // of a piece without a check.
    if (!kept.isEmpty() && upper != "HD" && upper != "FHD" && upper != "UHD" && upper != "4K" && upper != "SD")
      pieces.push_back(kept);
    current.clear();
  };
  for (uint c : text.toUcs4()) {
    if (is_white_space(static_cast<char32_t>(c)) || c == '-' || c == ':' || c == '_' || c == '|') {
      flush();
    } else {
      current.push_back(c);
    }
  }
  // The last word has no separator after it, so it is stored here.
  flush();
  QList<uint> letters;
  if (pieces.empty()) return "TV";
  if (pieces.size() == 1) {
    letters = pieces[0].mid(0, 2);
  } else {
    letters = {pieces[0][0], pieces[1][0]};
  }
  return QString::fromUcs4(reinterpret_cast<const char32_t*>(letters.constData()), letters.size())
      .toUpper()
      .toStdString();
}

namespace {

bool is_form_trim(char32_t c) {
  switch (c) {
    case U'"':
    case U'\'':
    case U'`':
    case U'<':
    case U'>':
    case U'\u201C':
    case U'\u201D':
    case U'\u2018':
    case U'\u2019':
    case U'\u00AB':
    case U'\u00BB':
      return true;
    default:
      return is_white_space(c);
  }
}

}  // namespace

std::string trim_form_ends(std::string_view text) {
  // Each code point is kept with its byte offset, so the ends can be tested by character and the
  // text cut by byte without splitting a UTF-8 sequence. For “ab” in curly quotes the offsets are
  // 0, 3, 4 and 5, and the cut runs from byte 3 to byte 5.
  std::vector<std::pair<size_t, char32_t>> cps;
  for (size_t pos = 0; pos < text.size();) {
    const size_t at = pos;
    cps.emplace_back(at, next_code_point(text, pos));
  }
  size_t begin = 0, end = cps.size();
  while (begin < end && is_form_trim(cps[begin].second)) ++begin;
  while (end > begin && is_form_trim(cps[end - 1].second)) --end;
  if (begin == end) return {};
  const size_t from = cps[begin].first;
  const size_t to = end < cps.size() ? cps[end].first : text.size();
  return to_valid_utf8(text.substr(from, to - from));
}

// Quotes go from the ends only, white space from everywhere: "ab c'd" in double quotes becomes
// abc'd.
std::string clean_form_text(std::string_view text) {
  const std::string ends = trim_form_ends(text);
  std::string out;
  for (size_t pos = 0; pos < ends.size();) {
    const char32_t c = next_code_point(ends, pos);
    if (!is_white_space(c)) append_utf8(out, c);
  }
  return out;
}

// Units are cut off, not rounded: 119'999 ms is "1 min ago" and 47 hours is "1 day ago". A moment
// in the future gives a negative difference and so reads "just now".
std::string format_time_ago(int64_t unix_ms) {
  const int64_t d = now_ms() - unix_ms;
  if (d < 60'000) return "just now";
  if (d <= 3'599'999) return std::to_string(d / 60'000) + " min ago";
  if (d <= 86'399'999) return std::to_string(d / 3'600'000) + " h ago";
  const int64_t days = d / 86'400'000;
  return std::to_string(days) + (days == 1 ? " day ago" : " days ago");
}

ClockTexts clock_texts(int64_t unix_ms) {
  // English names whatever the process locale (Qt sets it from the environment).
  static constexpr const char* kDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
  static constexpr const char* kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                            "July",    "August",   "September", "October", "November", "December"};
  const std::time_t t = static_cast<std::time_t>(unix_ms / 1000);
  std::tm local{};
  localtime_r(&t, &local);
  char time_text[16];
  std::snprintf(time_text, sizeof time_text, "%02d:%02d", local.tm_hour, local.tm_min);
  return {time_text, std::string(kDays[local.tm_wday % 7]) + " " + std::to_string(local.tm_mday) + " " +
                         kMonths[local.tm_mon % 12]};
}

std::string local_time_text(int64_t unix_ms, const char* format) {
  const std::time_t t = static_cast<std::time_t>(unix_ms / 1000);
  std::tm local{};
  localtime_r(&t, &local);
  char text[64];
  // strftime returns 0 when the text and its terminator do not fit the buffer, whose contents are
  // then unspecified. Building the string from the returned length gives an empty text in that
  // case.
  const size_t n = std::strftime(text, sizeof text, format, &local);
  return std::string(text, n);
}

std::string timing_line(std::string_view label, double elapsed_ms) {
  char number[64];
  std::snprintf(number, sizeof number, "%.1f", elapsed_ms);
  return "timing: " + std::string(label) + " " + number + " ms";
}

void refresh_clock(WindowScreen& window) {
  const ClockTexts texts = clock_texts(now_ms());
  window.set_clock_time_text(QString::fromStdString(texts.time));
  window.set_clock_date_text(QString::fromStdString(texts.date));
}

std::chrono::steady_clock::time_point process_start() {
  // The instant is taken on the first call and kept for later ones, so times measured from it
  // begin at that call.
  static const auto start = std::chrono::steady_clock::now();
  return start;
}

void print_timing(std::string_view label, std::chrono::steady_clock::time_point start) {
  if (!process_env("KR_TIMING")) return;
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  print_out(timing_line(label, ms));
}

}  // namespace kr
