/*
 * Turns the millisecond times of a programme into what the guide shows. Both text formatters go
 * through local_time, which gives none for times it cannot express, and they pass that on as an
 * empty text. The same floor_div serves the seconds of local_time and the half-hour grid, so times
 * before 1970 round in the same direction as later ones. Nothing here keeps state.
 */
#include "guide/programme_times.h"

#include <QString>
#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <optional>

#include "spine/qt_text.h"

namespace kr {

namespace {

constexpr int64_t kHalfHourMs = 1'800'000;
// The date library's years run from -32767 to 32767.
constexpr int kMinYear = -32767;
constexpr int kMaxYear = 32767;

// C++ division truncates toward zero, so a remainder with differing signs means the quotient is
// one too high: -1 / 1000 is 0 and becomes -1.
int64_t floor_div(int64_t a, int64_t b) {
  int64_t q = a / b;
  if (a % b != 0 && (a < 0) != (b < 0)) --q;
  return q;
}

std::optional<std::tm> local_time(int64_t ms) {
  const int64_t seconds = floor_div(ms, 1000);
  // A year is below 3.2e7 s; anything this far out is past the date library's years anyway.
  constexpr int64_t kFar = int64_t{40'000} * 366 * 86'400;
  // The limit is tested before localtime_r, so the conversion only sees seconds within a bounded
  // range.
  if (seconds < -kFar || seconds > kFar) return std::nullopt;
  const auto t = static_cast<std::time_t>(seconds);
  std::tm local{};
  if (localtime_r(&t, &local) == nullptr) return std::nullopt;
  const int64_t year = int64_t{local.tm_year} + 1900;
  if (year < kMinYear || year > kMaxYear) return std::nullopt;
  return local;
}

}  // namespace

std::string format_clock_time(int64_t ms) {
  const auto local = local_time(ms);
  if (!local) return {};
  char text[8];
  std::snprintf(text, sizeof text, "%02d:%02d", local->tm_hour, local->tm_min);
  return text;
}

std::string format_short_day(int64_t ms) {
  // English names whatever the process locale.
  static constexpr std::array<const char*, 7> kDays = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const auto local = local_time(ms);
  if (!local) return {};
  return std::string(kDays[static_cast<size_t>(local->tm_wday) % 7]) + " " + std::to_string(local->tm_mday) + " " +
         kMonths[static_cast<size_t>(local->tm_mon) % 12];
}

int64_t floor_to_half_hour(int64_t ms) { return floor_div(ms, kHalfHourMs) * kHalfHourMs; }

std::string time_left_text(const Programme& programme, int64_t now_ms) {
  // Saturating, so that a far-off stop cannot overflow.
  int64_t left = 0;
  // The subtraction runs only while the stop lies ahead, so it can overflow only upward. A
  // programme already over keeps 0 and reads "0 min left".
  if (programme.stop > now_ms && __builtin_sub_overflow(programme.stop, now_ms, &left)) left = INT64_MAX;
  const int64_t r = left > INT64_MAX - 59'999 ? INT64_MAX : left + 59'999;
  const int64_t minutes = r / 60'000;
  // The hour test uses the rounded value: 3'540'001 ms left gives r = 3'600'000 and "1 h 0 min
  // left", not "60 min left".
  if (r < 3'600'000) return std::to_string(minutes) + " min left";
  return std::to_string(r / 3'600'000) + " h " + std::to_string(minutes % 60) + " min left";
}

float programme_progress(const Programme& programme, int64_t now_ms) {
  if (programme.stop <= programme.start) return 0.0f;
  // Subtracting as doubles avoids integer overflow for extreme times.
  const auto done = static_cast<float>(static_cast<double>(now_ms) - static_cast<double>(programme.start));
  const auto length = static_cast<float>(static_cast<double>(programme.stop) - static_cast<double>(programme.start));
  return std::clamp(done / length, 0.0f, 1.0f);
}

QColor placeholder_colour(std::string_view name) {
  static constexpr std::array<QRgb, 8> kColours = {0x1E4E8C, 0x0F6E6F, 0x6B3FA0, 0x9C3048,
                                                   0x2F6B3A, 0x8A5A14, 0x3B4A63, 0x7A2E7A};
  uint32_t h = 0;  // unsigned arithmetic wraps like the signed 32-bit hash it stands for
  const QString text = to_qstring(name);
  for (const QChar unit : text) h = h * 31u + unit.unicode();
  const auto signed_h = static_cast<int32_t>(h);
  // |h| with wrap-around: the most negative value stays as it is.
  const uint32_t magnitude = signed_h < 0 ? 0u - h : h;
  // The low three bits pick the colour, so the table must keep eight entries. A single unit of 65
  // hashes to 65, and 65 & 7 picks entry 1.
  return QColor::fromRgb(kColours[magnitude & 7u] | 0xFF000000u);
}

}  // namespace kr
