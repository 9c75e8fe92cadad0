#include "playback/mpv_player.h"

#include <mpv/client.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QQuickWindow>
#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <variant>

#include "base/text.h"
#include "http/url.h"
#include "playback/library_logs.h"
#include "playback/mpv_names.h"
#include "playback/mpv_render.h"

namespace kr {

std::string mpv_refused_detail(int code) {
  const char* text = mpv_error_string(code);
  return "libmpv refused the call with error " + std::to_string(code) + " (" + (text ? text : "unknown") + ")";
}
std::string mpv_null_detail() { return "a null result, or a text holding a NUL character"; }
std::string mpv_utf8_detail() { return "an answer that is not valid UTF-8"; }

std::optional<std::string> client_api_mismatch(unsigned long built, unsigned long loaded) {
  if ((loaded >> 16) == 2) return std::nullopt;
  return "client API version mismatch: built against " + std::to_string(built) + ", the loaded library is " +
         std::to_string(loaded);
}

std::optional<std::string> refused_address_text(std::string_view address) {
  if (address.empty()) return "The address is empty: there is nothing to play.";
  if (address.front() == '/') return std::nullopt;  // a local recording or download
  const auto scheme = http::address_scheme(address);
  if (!scheme) return "The address does not say how to reach the stream.";
  // Network streams, and local files for recordings and downloads.
  if (!http::is_network_stream_scheme(*scheme) && *scheme != "file")
    return "This address begins with \"" + *scheme + ":\", which the player does not open.";
  if (!address.substr(scheme->size() + 1).starts_with("//"))
    return "The address does not say where the \"" + *scheme + "\" stream is.";
  return std::nullopt;
}

bool is_stream_address(std::string_view address) { return !refused_address_text(address); }

namespace {

std::string start_option(double seconds) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "start=%.1f", seconds);
  return buf;
}

bool has_nul(const std::string& s) { return s.find('\0') != std::string::npos; }

void print_err_line(const std::string& line) {
  std::fputs((line + "\n").c_str(), stderr);
  std::fflush(stderr);
}

}  // namespace

std::vector<std::string> loadfile_command(const std::string& address, std::optional<double> start_seconds,
                                          unsigned long client_api) {
  std::vector<std::string> args{mpv::kLoadfile, address, "replace"};
  if (!start_seconds) return args;
  if (client_api >= MPV_MAKE_VERSION(2, 3)) args.push_back("-1");
  args.push_back(start_option(*start_seconds));
  return args;
}

// Drains libmpv's event queue on the UI thread whenever libmpv wakes us, so it never fills up. The pump also
// keeps the last reported values of the properties that ticks read over and over, so those reads never wait
// on the engine: while a first picture waits for this thread to draw it, the engine answers a plain read
// only after giving the picture up.
class MpvEventPump {
 public:
  using Value = MpvReported;
  struct Watch {
    const char* name;
    mpv_format format;
  };
  static constexpr std::array<Watch, 13> kWatched = {{
      {mpv::kVideoWidth, MPV_FORMAT_INT64},
      {mpv::kVideoHeight, MPV_FORMAT_INT64},
      {mpv::kIdleActive, MPV_FORMAT_FLAG},
      {mpv::kMute, MPV_FORMAT_FLAG},
      {mpv::kTimePos, MPV_FORMAT_DOUBLE},
      {mpv::kDuration, MPV_FORMAT_DOUBLE},
      {mpv::kPause, MPV_FORMAT_FLAG},
      {mpv::kEofReached, MPV_FORMAT_FLAG},
      {mpv::kPausedForCache, MPV_FORMAT_FLAG},
      {mpv::kEstimatedVfFps, MPV_FORMAT_DOUBLE},
      {mpv::kContainerFps, MPV_FORMAT_DOUBLE},
      {mpv::kVideoFormat, MPV_FORMAT_STRING},
      {mpv::kVoConfigured, MPV_FORMAT_FLAG},
  }};
  static constexpr size_t kIdleIndex = 2;
  static constexpr size_t kVoConfiguredIndex = 12;

  // `picture_gone` runs on the UI thread when the engine has no picture any more: it went idle or closed its
  // video output (a stop, an address that failed, a stream without video).
  MpvEventPump(mpv_handle* handle, std::function<void()> picture_gone)
      : handle_(handle), picture_gone_(std::move(picture_gone)) {
    mpv_set_wakeup_callback(handle_, &MpvEventPump::wakeup, this);
    for (size_t i = 0; i < kWatched.size(); ++i)
      (void)mpv_observe_property(handle_, i + 1, kWatched[i].name, kWatched[i].format);
  }
  ~MpvEventPump() {
    // Returns only once no wakeup call is running, so none can reach a pump that is gone.
    mpv_set_wakeup_callback(handle_, nullptr, nullptr);
  }
  uint64_t drained() const { return drained_; }

  // The index of a watched name of that format, or none.
  static std::optional<size_t> watched(const std::string& name, mpv_format format) {
    for (size_t i = 0; i < kWatched.size(); ++i)
      if (name == kWatched[i].name && format == kWatched[i].format) return i;
    return std::nullopt;
  }
  // The last report, after taking the reports already queued: the queue is read without the engine.
  const Value& value(size_t i) {
    drain();
    return values_[i];
  }
  void set_value(size_t i, Value v) { values_[i] = std::move(v); }
  // A stop or a new address has no picture until the engine reports one.
  void forget_picture() { values_[0] = std::monostate{}, values_[1] = std::monostate{}; }

 private:
  static void wakeup(void* self) {
    auto* pump = static_cast<MpvEventPump*>(self);
    if (pump->posted_.exchange(true)) return;
    QMetaObject::invokeMethod(
        &pump->context_, [pump] { pump->drain(); }, Qt::QueuedConnection);
  }
  void drain() {
    posted_ = false;
    while (true) {
      mpv_event* e = mpv_wait_event(handle_, 0);
      if (!e || e->event_id == MPV_EVENT_NONE) break;
      ++drained_;
      if (e->event_id == MPV_EVENT_PROPERTY_CHANGE && e->reply_userdata >= 1 && e->reply_userdata <= kWatched.size())
        note(e->reply_userdata - 1, *static_cast<const mpv_event_property*>(e->data));
    }
  }
  void note(size_t i, const mpv_event_property& p) {
    note_value(i, p);
    const bool* flag = std::get_if<bool>(&values_[i]);
    const bool idle = i == kIdleIndex && flag && *flag;
    const bool no_output = i == kVoConfiguredIndex && !(flag && *flag);
    if ((idle || no_output) && picture_gone_) picture_gone_();
  }
  void note_value(size_t i, const mpv_event_property& p) {
    Value& v = values_[i];
    if (!p.data) {
      v = std::monostate{};  // unavailable, e.g. no picture yet
    } else if (p.format == MPV_FORMAT_INT64) {
      v = *static_cast<const int64_t*>(p.data);
    } else if (p.format == MPV_FORMAT_FLAG) {
      v = *static_cast<const int*>(p.data) != 0;
    } else if (p.format == MPV_FORMAT_DOUBLE) {
      v = *static_cast<const double*>(p.data);
    } else if (p.format == MPV_FORMAT_STRING) {
      const char* text = *static_cast<char* const*>(p.data);
      if (text && is_valid_utf8(text)) {
        v = std::string(text);
      } else {
        v = std::monostate{};
      }
    } else {
      v = std::monostate{};
    }
  }

  mpv_handle* handle_;
  std::function<void()> picture_gone_;
  QObject context_;
  std::atomic<bool> posted_{false};
  uint64_t drained_ = 0;
  std::array<Value, kWatched.size()> values_{};
};

static_assert(MpvEventPump::kWatched[MpvEventPump::kIdleIndex].name == mpv::kIdleActive &&
              MpvEventPump::kWatched[MpvEventPump::kVoConfiguredIndex].name == mpv::kVoConfigured);

namespace {

template <typename T>
std::optional<T> held(const MpvReported& v) {
  if (const T* x = std::get_if<T>(&v)) return *x;
  return std::nullopt;
}

}  // namespace

MpvPlayer::MpvPlayer(MpvHandle handle, std::shared_ptr<MpvSlots> shared)
    : handle_(std::move(handle)), slots_(std::move(shared)) {
  // The last frame drawn would otherwise stand, still, until another picture comes.
  pump_ = std::make_unique<MpvEventPump>(handle_.get(), [this] {
    if (VideoRenderer* r = renderer()) r->drop_picture();
  });
}

MpvPlayer::~MpvPlayer() = default;

uint64_t MpvPlayer::events_drained() const { return pump_->drained(); }

VideoRenderer* MpvPlayer::renderer() const { return static_cast<VideoRenderer*>(renderer_.data()); }
void MpvPlayer::attach_renderer(VideoRenderer* renderer) { renderer_ = renderer; }

int MpvPlayer::run_command(const std::vector<std::string>& args) {
  std::vector<const char*> argv;
  argv.reserve(args.size() + 1);
  for (const std::string& a : args) {
    if (has_nul(a)) return MPV_ERROR_INVALID_PARAMETER;
    argv.push_back(a.c_str());
  }
  argv.push_back(nullptr);
  return mpv_command(handle_.get(), argv.data());
}

void MpvPlayer::command(const std::vector<std::string>& args) {
  if (!args.empty() && args[0] == mpv::kLoadfile) return send_loadfile(args);
  // A stop also drops an address still waiting for the render context.
  if (!args.empty() && args[0] == "stop") {
    slots_->pending_url.reset();
    pump_->forget_picture();
  }
  (void)run_command(args);
}

void MpvPlayer::send_loadfile(const std::vector<std::string>& args) {
  if (args.size() < 2) return print_err_line("mpv loadfile: no address");
  if (auto refused = refused_address_text(args[1])) return print_err_line("mpv loadfile: " + *refused);
  if (has_nul(args[1])) return print_err_line("mpv loadfile: " + mpv_null_detail());
  const int rc = run_command(args);
  if (rc < 0) return print_err_line("mpv loadfile: " + mpv_refused_detail(rc));
  pump_->forget_picture();
}

void MpvPlayer::load_url(const std::string& url) {
  if (!slots_->render_ready) {
    slots_->pending_url = url;
    return;
  }
  send_loadfile(loadfile_command(url, std::nullopt, mpv_client_api_version()));
}

void MpvPlayer::load_url_at(const std::string& url, double start_seconds) {
  if (!slots_->render_ready) {
    slots_->pending_url = url;
    return;
  }
  // Unpaused only once the load is under way: a file held at its end pauses itself again at once, before a
  // load sent after the unpause, so the next file would start paused while the pause reported said playing.
  send_loadfile(loadfile_command(url, start_seconds, mpv_client_api_version()));
  set_flag_property(mpv::kPause, false);
}

void MpvPlayer::set_property(const std::string& name, const std::string& value) {
  if (has_nul(name) || has_nul(value)) {
    std::string shown = name;
    std::replace(shown.begin(), shown.end(), '\0', '?');
    return print_err_line("mpv set " + shown + ": " + mpv_null_detail());
  }
  const int rc = mpv_set_property_string(handle_.get(), name.c_str(), value.c_str());
  if (rc < 0) print_err_line("mpv set " + name + ": " + mpv_refused_detail(rc));
}

std::optional<std::string> MpvPlayer::get_text_property(const std::string& name) {
  if (has_nul(name)) return std::nullopt;
  char* raw = nullptr;
  if (mpv_get_property(handle_.get(), name.c_str(), MPV_FORMAT_STRING, &raw) < 0 || !raw) return std::nullopt;
  std::string text(raw);
  mpv_free(raw);
  if (!is_valid_utf8(text)) return std::nullopt;
  return text;
}

std::optional<double> MpvPlayer::get_double_property(const std::string& name) {
  if (has_nul(name)) return std::nullopt;
  double v = 0;
  if (mpv_get_property(handle_.get(), name.c_str(), MPV_FORMAT_DOUBLE, &v) < 0) return std::nullopt;
  return v;
}

std::optional<int64_t> MpvPlayer::get_int_property(const std::string& name) {
  if (has_nul(name)) return std::nullopt;
  int64_t v = 0;
  if (mpv_get_property(handle_.get(), name.c_str(), MPV_FORMAT_INT64, &v) < 0) return std::nullopt;
  return v;
}

std::optional<bool> MpvPlayer::get_flag_property(const std::string& name) {
  if (has_nul(name)) return std::nullopt;
  int v = 0;
  if (mpv_get_property(handle_.get(), name.c_str(), MPV_FORMAT_FLAG, &v) < 0) return std::nullopt;
  return v != 0;
}

void MpvPlayer::set_flag_property(const std::string& name, bool value) {
  if (has_nul(name)) return;
  int v = value ? 1 : 0;
  // A read straight after the write sees it, before the engine reports it back.
  if (mpv_set_property(handle_.get(), name.c_str(), MPV_FORMAT_FLAG, &v) >= 0)
    if (const auto i = MpvEventPump::watched(name, MPV_FORMAT_FLAG)) pump_->set_value(*i, value);
}

std::optional<int64_t> MpvPlayer::reported_int_property(const std::string& name) {
  const auto i = MpvEventPump::watched(name, MPV_FORMAT_INT64);
  return i ? held<int64_t>(pump_->value(*i)) : get_int_property(name);
}

std::optional<bool> MpvPlayer::reported_flag_property(const std::string& name) {
  const auto i = MpvEventPump::watched(name, MPV_FORMAT_FLAG);
  return i ? held<bool>(pump_->value(*i)) : get_flag_property(name);
}

std::optional<double> MpvPlayer::reported_double_property(const std::string& name) {
  const auto i = MpvEventPump::watched(name, MPV_FORMAT_DOUBLE);
  return i ? held<double>(pump_->value(*i)) : get_double_property(name);
}

std::optional<std::string> MpvPlayer::reported_text_property(const std::string& name) {
  const auto i = MpvEventPump::watched(name, MPV_FORMAT_STRING);
  return i ? held<std::string>(pump_->value(*i)) : get_text_property(name);
}

void MpvPlayer::request_frame_snapshot(const std::string& path) {
  slots_->snapshot_path = path;
  if (renderer_) {
    if (auto* window = qobject_cast<QQuickWindow*>(renderer_->parent())) window->update();
  }
}

std::expected<MpvHandle, std::string> create_mpv_handle(const std::vector<MpvOption>& options) {
  if (auto mismatch = client_api_mismatch(MPV_CLIENT_API_VERSION, mpv_client_api_version())) {
    return std::unexpected("mpv: " + *mismatch);
  }
  quiet_audio_libraries();
  mpv_handle* raw = mpv_create();
  if (!raw) return std::unexpected("mpv: " + mpv_null_detail());
  // A handle that fails below is destroyed with this reference.
  MpvHandle handle(raw, [](mpv_handle* h) { mpv_terminate_destroy(h); });
  // First, so that a caller's option of the same name wins.
  static const bool cuda = cuda_driver_present();
  std::vector<MpvOption> all = quiet_player_options(cuda);
  all.insert(all.end(), options.begin(), options.end());
  for (const MpvOption& o : all) {
    if (has_nul(o.name) || has_nul(o.value)) return std::unexpected("mpv: " + mpv_null_detail());
    int rc = 0;
    if (o.number) {
      int64_t n = *o.number;
      rc = mpv_set_property(raw, o.name.c_str(), MPV_FORMAT_INT64, &n);
    } else {
      rc = mpv_set_property_string(raw, o.name.c_str(), o.value.c_str());
    }
    if (rc < 0) return std::unexpected("mpv: " + mpv_refused_detail(rc));
  }
  if (const int rc = mpv_initialize(raw); rc < 0) return std::unexpected("mpv: " + mpv_refused_detail(rc));
  return handle;
}

const std::vector<MpvOption>& safe_mpv_options() {
  // A failing address must not start a downloader, run scripts, read a user's configuration or take keys.
  static const std::vector<MpvOption> options = {
      {mpv::kYtdl, "no"},
      {mpv::kLoadScripts, "no"},
      {mpv::kInputDefaultBindings, "no"},
      {mpv::kConfig, "no"},
  };
  return options;
}

std::expected<std::shared_ptr<MpvPlayer>, std::string> create_mpv_player(QQuickWindow* window, PlayerScreen* iface,
                                                                         const std::vector<MpvOption>& extra) {
  // The player's own options, then the safe ones, then the caller's.
  std::vector<MpvOption> options = {
      {mpv::kVo, "libmpv"},
      {mpv::kHwdec, "auto-safe"},
      {mpv::kKeepOpen, "yes"},
      {mpv::kCache, "yes"},
      {mpv::kDemuxerMaxBytes, "64MiB"},
      {mpv::kNetworkTimeout, "", 15},
      {mpv::kUserAgent, "KORVANTE Desktop"},
      {mpv::kTerminal, "no"},
  };
  options.insert(options.end(), safe_mpv_options().begin(), safe_mpv_options().end());
  options.insert(options.end(), extra.begin(), extra.end());
  auto handle = create_mpv_handle(options);
  if (!handle) return std::unexpected(handle.error());

  auto shared = std::make_shared<MpvSlots>();
  auto player = std::make_shared<MpvPlayer>(*handle, shared);
  auto renderer = VideoRenderer::install(window, iface, *handle, shared);
  if (!renderer) return std::unexpected("rendering notifier: " + renderer.error());
  player->attach_renderer(*renderer);
  return player;
}

}  // namespace kr
