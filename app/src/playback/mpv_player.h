#pragma once
// The libmpv engine behind `Player`: one handle configured for the OpenGL render API, its event pump, and
// the slots it shares with the window's video renderer (mpv_render.h).

#include <QObject>
#include <QPointer>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "playback/player.h"

struct mpv_handle;
class QQuickWindow;

namespace kr {

class VideoRenderer;

using MpvHandle = std::shared_ptr<mpv_handle>;

// What the player and the renderer share on the UI thread.
struct MpvSlots {
  bool render_ready = false;                 // the render context exists; never set back
  std::optional<std::string> pending_url;    // the latest address loaded before render_ready
  std::optional<std::string> snapshot_path;  // where the next drawn window frame goes
};

// One option set before mpv_initialize (tests and benchmarks add theirs after the built-in ones).
struct MpvOption {
  std::string name;
  std::string value;
  std::optional<int64_t> number = std::nullopt;  // set as a 64-bit integer instead of `value`
};

// The detail texts after "mpv: ", "mpv loadfile: " and "mpv set <name>: ".
std::string mpv_refused_detail(int code);
std::string mpv_null_detail();
std::string mpv_utf8_detail();
// A major version other than 2 gives the mismatch detail with both versions as decimal numbers.
std::optional<std::string> client_api_mismatch(unsigned long built, unsigned long loaded);

// Only stream addresses reach loadfile: the network streaming schemes (http(s) and its HLS forms, the rtmp,
// rtsp, rtp, udp, srt, rist, mms and ftp families) and local files (an absolute path or a file: URL) for
// recordings and downloads; schemes in any case. Anything else (mpv's own protocols, scripts,
// downloaders, devices) is refused with a sentence that names the scheme.
std::optional<std::string> refused_address_text(std::string_view address);
bool is_stream_address(std::string_view address);

// The loadfile command for this library: with a start position, libmpv from client API 2.3 takes an
// insertion index before the options, older ones take the options third.
std::vector<std::string> loadfile_command(const std::string& address, std::optional<double> start_seconds,
                                          unsigned long client_api);

class MpvEventPump;
// A property's last report: nothing (unavailable or not reported yet), a number, a flag or a text.
using MpvReported = std::variant<std::monostate, int64_t, bool, double, std::string>;

class MpvPlayer final : public Player {
 public:
  MpvPlayer(MpvHandle handle, std::shared_ptr<MpvSlots> shared);
  ~MpvPlayer() override;

  void command(const std::vector<std::string>& args) override;
  void set_property(const std::string& name, const std::string& value) override;
  std::optional<std::string> get_text_property(const std::string& name) override;
  std::optional<double> get_double_property(const std::string& name) override;
  std::optional<int64_t> get_int_property(const std::string& name) override;
  std::optional<bool> get_flag_property(const std::string& name) override;
  void set_flag_property(const std::string& name, bool value) override;
  std::optional<int64_t> reported_int_property(const std::string& name) override;
  std::optional<bool> reported_flag_property(const std::string& name) override;
  std::optional<double> reported_double_property(const std::string& name) override;
  std::optional<std::string> reported_text_property(const std::string& name) override;
  bool reported_muted() override { return reported_flag_property("mute").value_or(false); }
  void load_url(const std::string& url) override;
  void load_url_at(const std::string& url, double start_seconds) override;
  void request_frame_snapshot(const std::string& path) override;

  // A command's libmpv result: 0 or a negative error code (the null kind is MPV_ERROR_INVALID_PARAMETER).
  int run_command(const std::vector<std::string>& args);
  mpv_handle* handle() const { return handle_.get(); }
  const MpvHandle& shared_handle() const { return handle_; }
  const std::shared_ptr<MpvSlots>& shared_slots() const { return slots_; }
  // The window's video renderer; null once the window is gone.
  VideoRenderer* renderer() const;
  void attach_renderer(VideoRenderer* renderer);
  // Events drained so far (libmpv's queue is emptied whenever it wakes us).
  uint64_t events_drained() const;

 private:
  void send_loadfile(const std::vector<std::string>& args);

  MpvHandle handle_;
  std::shared_ptr<MpvSlots> slots_;
  std::unique_ptr<MpvEventPump> pump_;
  QPointer<QObject> renderer_;
};

// A handle with `options` set in order and initialised; the errors read "mpv: ...". A handle that fails is
// destroyed.
std::expected<MpvHandle, std::string> create_mpv_handle(const std::vector<MpvOption>& options);
// ytdl, load-scripts, input-default-bindings and config off: every player of the program sets them.
const std::vector<MpvOption>& safe_mpv_options();

// Builds the handle with the built-in options (then `extra`), initialises it and installs the video
// renderer on `window`. `iface` is the window interface whose video area and `video_frame` the renderer
// uses.
std::expected<std::shared_ptr<MpvPlayer>, std::string> create_mpv_player(QQuickWindow* window, PlayerScreen* iface,
                                                                         const std::vector<MpvOption>& extra = {});

}  // namespace kr
