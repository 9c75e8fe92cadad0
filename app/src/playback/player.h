#pragma once
// The main player as the rest of the application sees it: thin synchronous wrappers around the engine on
// the UI thread. Operations never fail: refused commands are reported on standard error by the engine and
// playback goes on; reads answer false or nothing.

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QQuickWindow;

namespace kr {

class PlayerScreen;
class WindowScreen;

class Player {
 public:
  virtual ~Player() = default;

  // Engine primitives. `command` ignores the engine's answer; `set_property` prints "mpv set <name>: ..."
  // when the engine refuses the value.
  virtual void command(const std::vector<std::string>& args) = 0;
  virtual void set_property(const std::string& name, const std::string& value) = 0;
  virtual std::optional<std::string> get_text_property(const std::string& name) = 0;
  virtual std::optional<double> get_double_property(const std::string& name) = 0;
  virtual std::optional<int64_t> get_int_property(const std::string& name) = 0;
  // Yes/no properties; the write's answer is ignored.
  virtual std::optional<bool> get_flag_property(const std::string& name) {
    auto text = get_text_property(name);
    if (!text) return std::nullopt;
    return *text == "yes";
  }
  virtual void set_flag_property(const std::string& name, bool value) { command({"set", name, value ? "yes" : "no"}); }
  // What the engine last reported of a property the ticks read (the picture's size, format and frame rate,
  // idle-active, mute, pause, paused-for-cache, eof-reached, time-pos, duration), read without asking it:
  // while a first picture waits for this thread to draw it, the engine answers a plain read only after
  // giving up on that picture. Other names are read as usual.
  virtual std::optional<int64_t> reported_int_property(const std::string& name) { return get_int_property(name); }
  virtual std::optional<bool> reported_flag_property(const std::string& name) { return get_flag_property(name); }
  virtual std::optional<double> reported_double_property(const std::string& name) { return get_double_property(name); }
  virtual std::optional<std::string> reported_text_property(const std::string& name) { return get_text_property(name); }

  // Plays `url` from its start, replacing what plays. Before the window's first frame only the latest
  // address is kept and played once rendering exists.
  virtual void load_url(const std::string& url) { command({"loadfile", url, "replace"}); }
  // Un-pauses and plays `url` from `start_seconds`. Before the first frame the position is not kept.
  virtual void load_url_at(const std::string& url, double start_seconds) {
    (void)start_seconds;
    load_url(url);
  }

  virtual void set_mute(bool muted) { set_flag_property("mute", muted); }
  virtual bool is_muted() { return get_flag_property("mute").value_or(false); }
  // `is_muted` as the engine last reported it (see reported_int_property).
  virtual bool reported_muted() { return is_muted(); }

  // Saves the window's next drawn frame as a PNG file at `path`; a newer request replaces one not served.
  virtual void request_frame_snapshot(const std::string& path) = 0;

  void stop() { command({"stop"}); }
  void stop_playback() { stop(); }
  // Pauses when `pause` was not reported; answers the value written.
  bool toggle_pause();
  void set_pause(bool paused) { set_flag_property("pause", paused); }
  // As last reported (see reported_int_property).
  bool is_paused() { return reported_flag_property("pause").value_or(false); }
  // Asked of the engine, which does not report eof-reached as it changes.
  bool is_eof_reached() { return get_flag_property("eof-reached").value_or(false); }
  // Seconds, negative for back.
  void seek_relative(double seconds);
  // A fraction of the length, clamped to 0..1.
  void seek_percent(double fraction);
  std::optional<std::pair<double, double>> get_position_and_duration();
  // time-pos and duration as last reported.
  std::optional<std::pair<double, double>> reported_position_and_duration();
  std::optional<std::string> get_string_property(const std::string& name) { return get_text_property(name); }
  void set_string_property(const std::string& name, const std::string& value) { set_property(name, value); }
};

// "30", "-2.5", "0.1": the shortest text that reads back as the same number, never with an exponent.
std::string seek_seconds_text(double seconds);
// The fraction as a percentage clamped to 0..100 with three decimals: 0.5 gives "50.000".
std::string seek_percent_text(double fraction);

// What the window gives the player: the platform window whose rendering shows the video, and how to save
// the next drawn frame when there is no video renderer (a window not drawn with OpenGL).
struct PlayerWindowHooks {
  std::function<void(const std::string& path)> save_next_frame;
  QQuickWindow* platform_window = nullptr;  // found from the window's QML engine when not given
};

// The libmpv player drawn into `window`. Fails with "mpv: ..." or "rendering notifier: ...".
std::expected<std::shared_ptr<Player>, std::string> create_player(WindowScreen& window_screen,
                                                                  PlayerScreen& player_screen, PlayerWindowHooks hooks);

}  // namespace kr
