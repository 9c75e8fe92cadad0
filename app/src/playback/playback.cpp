/*
 * Turns the stored playback settings into mpv properties, and into the indexes and texts the
 * settings page shows. A setting is stored as an index into one of the tables below, so the engine
 * and the page read the same number through load_playback_number. At start register_playback
 * applies the settings, fills the screens, runs the handlers' install and starts the timer. Before
 * a new stream reset_track_choices puts back the track and speed defaults.
 */
#include "playback/playback.h"

#include <QtGlobal>
#include <array>

#include "db/settings_table.h"
#include "dialogs_screen.h"
#include "playback/mpv_names.h"
#include "playback/playback_timers.h"
#include "player_screen.h"
#include "screen_set.h"
#include "settings_screen.h"
#include "spine/setting_saved.h"

namespace kr {

namespace {

// The three properties are written together, so a mode leaves nothing of the one before: going
// from 16:9 to fill puts the aspect back to -1.
struct PictureMode {
  const char* keepaspect;
  const char* panscan;
  const char* aspect;
};
// The position is the stored value, so reordering the rows would change what a saved choice means.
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
// Forward and backward limits for the demuxer's cache, by stored index; each backward limit is
// half the forward one.
constexpr std::array<BufferSize, 3> kBufferSizes = {{{"50MiB", "25MiB"}, {"150MiB", "75MiB"}, {"400MiB", "200MiB"}}};

constexpr std::array<int, 5> kSeekBack = {5, 10, 15, 30, 60};
constexpr std::array<int, 6> kSeekForward = {10, 15, 30, 60, 120, 300};
constexpr std::array<int, 4> kBarHide = {3, 5, 10, 0};

// Ties each table to the count of its setting. An index read for that setting stays below the
// count, so the lookups below need no range check; a row added on one side alone stops the build.
static_assert(setting::kPicture.count == kPictureModes.size() && setting::kBuffer.count == kBufferSizes.size() &&
              setting::kSeekBack.count == kSeekBack.size() && setting::kSeekForward.count == kSeekForward.size() &&
              setting::kInfoTimeout.count == kBarHide.size());

// A missing setting reads as an empty list. The access from write() is a temporary that ends with
// the statement, here and in the two loaders below, so settings are read one by one and not as one
// snapshot.
std::string audio_languages(const AppStateBox& state) {
  return setting::read(state->write()->db, setting::kAudioLang).value_or("");
}

}  // namespace

// Lends the settings parser's rule to a value without a key of its own: with length 5, "+2" gives
// 2, while "5" gives the fallback.
size_t playback_index(std::optional<std::string_view> stored, size_t fallback, size_t length) {
  return setting::parse(setting::Index{{}, fallback, length}, stored);
}

bool load_playback_flag(const AppStateBox& state, const setting::Switch& key) {
  return setting::read(state->write()->db, key);
}

size_t load_playback_number(const AppStateBox& state, const setting::Index& key) {
  return setting::read(state->write()->db, key);
}

// An index past the table falls back to row 0, fit, since callers may pass a number that did not
// come from the settings.
void apply_picture_mode(Player& player, size_t index) {
  const PictureMode& m = kPictureModes[index < kPictureModes.size() ? index : 0];
  player.set_string_property(mpv::kKeepAspect, m.keepaspect);
  player.set_string_property(mpv::kPanscan, m.panscan);
  player.set_string_property(mpv::kVideoAspectOverride, m.aspect);
}

void apply_playback_settings(const AppStateBox& state, Player& player) {
  apply_picture_mode(player, load_playback_number(state, setting::kPicture));
  std::string languages = audio_languages(state);
  // The list may be typed with spaces, which would become part of a language code: "eng, fre" is
  // sent as "eng,fre".
  std::erase(languages, ' ');
  player.set_string_property(mpv::kAlang, languages);
  player.set_string_property(mpv::kSlang, languages);
  // Must agree with reset_track_choices, which sets the same property again before a stream.
  player.set_string_property(mpv::kSid, load_playback_flag(state, setting::kSubsOn) ? "auto" : "no");
  player.set_string_property(mpv::kHwdec, load_playback_flag(state, setting::kHwdec) ? "auto-safe" : "no");
  const size_t buffer = load_playback_number(state, setting::kBuffer);
  player.set_string_property(mpv::kDemuxerMaxBytes, kBufferSizes[buffer].max_bytes);
  player.set_string_property(mpv::kDemuxerMaxBackBytes, kBufferSizes[buffer].back_bytes);
  // Only the largest buffer, index 2 with 400MiB, makes mpv fill its cache before playback starts.
  player.set_string_property(mpv::kCachePauseInitial, buffer == 2 ? "yes" : "no");
  player.set_string_property(mpv::kDemuxerSeekableCache, "yes");
}

// Shows stored values without touching the engine; apply_playback_settings is the other half.
void load_playback_settings(PlayerScreen& player_screen, SettingsScreen& settings_screen, const AppStateBox& state) {
  const auto number = [&](const setting::Index& key) { return static_cast<int>(load_playback_number(state, key)); };
  settings_screen.set_seek_back_index(number(setting::kSeekBack));
  settings_screen.set_seek_forward_index(number(setting::kSeekForward));
  const int info = number(setting::kInfoTimeout);
  settings_screen.set_info_timeout_index(info);
  // The page gets the index, the player screen the seconds: index 1 shows the second choice and
  // sets 5.
  player_screen.set_bar_hide_seconds(kBarHide[static_cast<size_t>(info)]);
  // Test runs that read the level over AT-SPI keep it, as they keep the notices.
  player_screen.set_volume_level_held(qEnvironmentVariableIsSet("KR_TEST_HOLD_NOTICES"));
  settings_screen.set_picture_index(number(setting::kPicture));
  settings_screen.set_buffer_index(number(setting::kBuffer));
  show_switch_settings(settings_screen, state);
  settings_screen.set_audio_lang_text(QString::fromStdString(audio_languages(state)));
  // 2 is the other desktop system's player: kept as stored, and shown as not available here.
  settings_screen.set_external_player_index(number(setting::kExternalPlayer));
}

// Read from the settings at each call, so a changed step counts from the next seek. Index 2 gives
// 15 seconds here and 30 in the forward table.
int seek_back_seconds(const AppStateBox& state) { return kSeekBack[load_playback_number(state, setting::kSeekBack)]; }

int seek_forward_seconds(const AppStateBox& state) {
  return kSeekForward[load_playback_number(state, setting::kSeekForward)];
}

// mpv keeps these properties from one file to the next, so a track id picked by hand would
// otherwise be applied to a stream where that number is another track, or none.
void reset_track_choices(const AppStateBox& state, Player& player) {
  const bool subs = load_playback_flag(state, setting::kSubsOn);
  player.set_string_property(mpv::kAid, "auto");
  player.set_string_property(mpv::kSid, subs ? "auto" : "no");
  player.set_string_property(mpv::kSpeed, "1");
}

// Settings come first, so the handlers are installed on an engine and screens that already hold
// them.
std::unique_ptr<QTimer> register_playback(DialogsScreen& dialogs_screen, PlayerScreen& player_screen,
                                          SettingsScreen& settings_screen, AppStateBox state, PlaybackStatePtr playback,
                                          std::shared_ptr<Player> player, const PlaybackHandlers& handlers) {
  apply_playback_settings(state, *player);
  load_playback_settings(player_screen, settings_screen, state);
  if (handlers.install) handlers.install(state, playback, player);
  auto timer = std::make_unique<QTimer>();
  // The callback holds shared copies of state, playback and player, which therefore live at least
  // as long as the timer.
  QObject::connect(timer.get(), &QTimer::timeout,
                   guarded(ScreenSet<DialogsScreen, PlayerScreen>(dialogs_screen, player_screen),
                           [state, playback, player](const auto& s) {
                             playback_timer_tick(s.dialogs, s.player, state, *playback, *player,
                                                 std::chrono::steady_clock::now());
                           }));
  // The timer has no parent: destroying the returned pointer ends the ticks. The first one comes
  // after a second, not at once.
  timer->start(1000);
  return timer;
}

}  // namespace kr
