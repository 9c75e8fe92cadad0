#include "playback/playback.h"

#include <QPointer>
#include <array>
#include <charconv>

#include "db/settings.h"
#include "main_window.h"
#include "playback/mpv_names.h"
#include "playback/playback_timers.h"

namespace kr {

namespace {

struct PictureMode {
  const char* keepaspect;
  const char* panscan;
  const char* aspect;
};
constexpr std::array<PictureMode, 5> kPictureModes = {{
    {"yes", "0", "-1"},    // fit
    {"yes", "1.0", "-1"},  // fill the screen
    {"no", "0", "-1"},     // stretch
    {"yes", "0", "16:9"},
    {"yes", "0", "4:3"},
}};

struct BufferSize {
  const char* max_bytes;
  const char* back_bytes;
};
constexpr std::array<BufferSize, 3> kBufferSizes = {{{"50MiB", "25MiB"}, {"150MiB", "75MiB"}, {"400MiB", "200MiB"}}};

constexpr std::array<int, 5> kSeekBack = {5, 10, 15, 30, 60};
constexpr std::array<int, 6> kSeekForward = {10, 15, 30, 60, 120, 300};
constexpr std::array<int, 4> kBarHide = {3, 5, 10, 0};

std::optional<std::string> stored_text(const AppStateBox& state, std::string_view key) {
  auto s = state->write();
  auto value = get_setting(s->db, key);
  if (!value) return std::nullopt;
  return *value;
}

}  // namespace

size_t playback_index(std::optional<std::string_view> stored, size_t fallback, size_t length) {
  if (!stored) return fallback;
  std::string_view text = *stored;
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return fallback;
  for (char c : text) {
    if (c < '0' || c > '9') return fallback;
  }
  size_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value >= length) return fallback;
  return value;
}

bool load_playback_flag(const AppStateBox& state, std::string_view key, bool fallback) {
  auto value = stored_text(state, key);
  if (!value) return fallback;
  return *value == "1";
}

size_t load_playback_number(const AppStateBox& state, std::string_view key, size_t fallback, size_t length) {
  auto value = stored_text(state, key);
  return playback_index(value ? std::optional<std::string_view>(*value) : std::nullopt, fallback, length);
}

void apply_picture_mode(Player& player, size_t index) {
  const PictureMode& m = kPictureModes[index < kPictureModes.size() ? index : 0];
  player.set_string_property(mpv::kKeepAspect, m.keepaspect);
  player.set_string_property(mpv::kPanscan, m.panscan);
  player.set_string_property(mpv::kVideoAspectOverride, m.aspect);
}

void apply_playback_settings(const AppStateBox& state, Player& player) {
  apply_picture_mode(player, load_playback_number(state, "picture", 0, kPictureModes.size()));
  std::string languages = stored_text(state, "audio_lang").value_or("");
  std::erase(languages, ' ');
  player.set_string_property(mpv::kAlang, languages);
  player.set_string_property(mpv::kSlang, languages);
  player.set_string_property(mpv::kSid, load_playback_flag(state, "subs_on", false) ? "auto" : "no");
  player.set_string_property(mpv::kHwdec, load_playback_flag(state, "hwdec", true) ? "auto-safe" : "no");
  const size_t buffer = load_playback_number(state, "buffer", 1, kBufferSizes.size());
  player.set_string_property(mpv::kDemuxerMaxBytes, kBufferSizes[buffer].max_bytes);
  player.set_string_property(mpv::kDemuxerMaxBackBytes, kBufferSizes[buffer].back_bytes);
  player.set_string_property(mpv::kCachePauseInitial, buffer == 2 ? "yes" : "no");
  player.set_string_property(mpv::kDemuxerSeekableCache, "yes");
}

void load_playback_settings(MainWindow& window, const AppStateBox& state) {
  const auto number = [&](std::string_view key, size_t fallback, size_t length) {
    return static_cast<int>(load_playback_number(state, key, fallback, length));
  };
  window.set_seek_back_index(number("seek_back", 1, kSeekBack.size()));
  window.set_seek_forward_index(number("seek_forward", 2, kSeekForward.size()));
  const int info = number("info_timeout", 1, kBarHide.size());
  window.set_info_timeout_index(info);
  window.set_bar_hide_seconds(kBarHide[static_cast<size_t>(info)]);
  window.set_picture_index(number("picture", 0, kPictureModes.size()));
  window.set_buffer_index(number("buffer", 1, kBufferSizes.size()));
  window.set_autoplay_next_setting(load_playback_flag(state, "autoplay_next", true));
  window.set_resume_last_setting(load_playback_flag(state, "resume_last", true));
  window.set_subs_on_setting(load_playback_flag(state, "subs_on", false));
  window.set_hwdec_setting(load_playback_flag(state, "hwdec", true));
  window.set_audio_lang_text(QString::fromStdString(stored_text(state, "audio_lang").value_or("")));
  // 2 is the other desktop system's player: kept as stored, and shown as not available here.
  window.set_external_player_index(number("external_player", 0, 3));
}

int seek_back_seconds(const AppStateBox& state) {
  return kSeekBack[load_playback_number(state, "seek_back", 1, kSeekBack.size())];
}

int seek_forward_seconds(const AppStateBox& state) {
  return kSeekForward[load_playback_number(state, "seek_forward", 2, kSeekForward.size())];
}

void reset_track_choices(const AppStateBox& state, Player& player) {
  const bool subs = load_playback_flag(state, "subs_on", false);
  player.set_string_property(mpv::kAid, "auto");
  player.set_string_property(mpv::kSid, subs ? "auto" : "no");
  player.set_string_property(mpv::kSpeed, "1");
}

std::unique_ptr<QTimer> register_playback(MainWindow& window, AppStateBox state, PlaybackStatePtr playback,
                                          std::shared_ptr<Player> player, const PlaybackHandlers& handlers) {
  apply_playback_settings(state, *player);
  load_playback_settings(window, state);
  if (handlers.install) handlers.install(window, state, playback, player);
  auto timer = std::make_unique<QTimer>();
  QPointer<MainWindow> weak(&window);
  QObject::connect(timer.get(), &QTimer::timeout, [weak, state, playback, player] {
    if (weak) playback_timer_tick(*weak, state, *playback, *player, std::chrono::steady_clock::now());
  });
  timer->start(1000);
  return timer;
}

}  // namespace kr
