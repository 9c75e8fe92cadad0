#pragma once
// Small texts: the player's status line, the quality badge, channel initials, form clean-up, elapsed time,
// the clock and the timing lines.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "playback/player.h"

namespace kr {

class WindowScreen;

std::string read_playback_status(Player& player);
std::optional<std::string> quality_badge_from_height(Player& player);
std::optional<std::string> quality_badge_for_height(int64_t height);
std::string channel_initials(std::string_view name);
std::string clean_form_text(std::string_view text);
// White space and the quote characters clean_form_text trims, off both ends only; the inside is kept.
std::string trim_form_ends(std::string_view text);
// "just now", "N min ago", "N h ago" or "N days ago", measured from the one clock (now_ms).
std::string format_time_ago(int64_t unix_ms);

struct ClockTexts {
  std::string time;  // "%H:%M"
  std::string date;  // "%A %-d %B"
};
ClockTexts clock_texts(int64_t unix_ms);
// The moment in the local time zone, written with a strftime format.
std::string local_time_text(int64_t unix_ms, const char* format);

// "timing: <label> <ms with one decimal> ms"
std::string timing_line(std::string_view label, double elapsed_ms);

// Writes the window's clock texts, each only when it changed.
void refresh_clock(WindowScreen& window);
// The instant the program started, for the start-up timing lines.
std::chrono::steady_clock::time_point process_start();
// "timing: <label> <ms> ms" on standard output when KR_TIMING is set.
void print_timing(std::string_view label, std::chrono::steady_clock::time_point start);

}  // namespace kr
