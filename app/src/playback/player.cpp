/*
 * Turns playback requests into mpv commands and property reads, and makes the player itself. Seeks
 * go out as text, so the two text functions decide the number format the engine gets. The toggle
 * and one of the two position readers use last reported values, while the other reader asks the
 * engine.
 */
#include "playback/player.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickWindow>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "engine_binding.h"
#include "playback/mpv_names.h"
#include "playback/mpv_player.h"
#include "player_screen.h"
#include "window_screen.h"

namespace kr {

std::string seek_seconds_text(double seconds) {
  char buf[512];
  // Fixed notation without a precision gives the shortest exact digits, so 30.0 becomes "30". The
  // longest fixed double needs a few hundred characters, hence the large buffer.
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, seconds, std::chars_format::fixed);
  if (ec != std::errc()) return "0";
  return std::string(buf, end);
}

std::string seek_percent_text(double fraction) {
  // NaN is replaced first because std::clamp would let it through. A fraction of 1.2 becomes 120
  // and then 100.
  const double p = std::isnan(fraction) ? 0.0 : std::clamp(fraction * 100.0, 0.0, 100.0);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3f", p);
  return buf;
}

bool Player::toggle_pause() {
  const auto paused = reported_flag_property(mpv::kPause);
  const bool next = paused ? !*paused : true;
  set_flag_property(mpv::kPause, next);
  return next;
}

void Player::seek_relative(double seconds) { command({mpv::kSeek, seek_seconds_text(seconds), "relative"}); }

void Player::seek_percent(double fraction) { command({mpv::kSeek, seek_percent_text(fraction), "absolute-percent"}); }

std::optional<std::pair<double, double>> Player::get_position_and_duration() {
  const auto pos = get_double_property(mpv::kTimePos);
  // It answers both numbers or nothing, so a stream without a known length has no position here
  // either.
  if (!pos) return std::nullopt;
  const auto length = get_double_property(mpv::kDuration);
  if (!length) return std::nullopt;
  return std::pair{*pos, *length};
}

std::optional<std::pair<double, double>> Player::reported_position_and_duration() {
  const auto pos = reported_double_property(mpv::kTimePos);
  if (!pos) return std::nullopt;
  const auto length = reported_double_property(mpv::kDuration);
  if (!length) return std::nullopt;
  return std::pair{*pos, *length};
}

namespace {

// The platform window that shows this interface: the one whose QML engine has it bound.
QQuickWindow* window_showing(WindowScreen& iface) {
  for (QWindow* w : QGuiApplication::topLevelWindows()) {
    auto* quick = qobject_cast<QQuickWindow*>(w);
    if (!quick) continue;
    QQmlEngine* engine = qmlEngine(quick);
    // The binding is compared by object identity, so other top-level windows are passed over; null
    // means that no engine has this one bound.
    if (engine &&
        engine->property(engine_binding_key("MainWindow").constData()).value<QObject*>() == iface.window_object()) {
      return quick;
    }
  }
  return nullptr;
}

}  // namespace

std::expected<std::shared_ptr<Player>, std::string> create_player(WindowScreen& window_screen,
                                                                  PlayerScreen& player_screen,
                                                                  PlayerWindowHooks hooks) {
  // A window given in the hooks wins, and the search runs only without one.
  QQuickWindow* platform = hooks.platform_window ? hooks.platform_window : window_showing(window_screen);
  auto player = create_mpv_player(platform, &player_screen);
  if (!player) return std::unexpected(player.error());
  return std::shared_ptr<Player>(*player);
}

}  // namespace kr
