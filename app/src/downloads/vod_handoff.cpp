/*
 * Switches the main window to on-demand playback of an address, sends a finished download down the
 * same path, and opens the series page filtered by a series name.
 */
#include "downloads/vod_handoff.h"

#include "live/tuning.h"
#include "main_window.h"
#include "spine/qt_text.h"

namespace kr {

void play_on_demand_file(MainWindow& window, const AppStateBox& state, Player& player, const std::string& address,
                         const std::string& title) {
  state->write()->current_channel.reset();
  window.set_vod_mode(true);
  window.set_vod_paused(false);
  window.set_vod_player_title(to_qstring(title));
  window.set_vod_position_text(QStringLiteral("0:00"));
  window.set_vod_player_progress(0.0f);
  // The player is handed in and may still carry the speed of an earlier title, so it goes back to
  // 1 before the new address loads.
  player.set_property("speed", "1");
  player.load_url(address);
  set_fullscreen(window, state, true);
}

void play_downloaded_title(MainWindow& window, const AppStateBox& state, Player& player, const Download& download) {
  play_on_demand_file(window, state, player, download.path.value_or(""), download.title);
}

void open_followed_series(MainWindow& window, const AppStateBox&, const std::string& series_name) {
  window.set_current_page(QStringLiteral("series"));
  window.set_vod_filter_text(to_qstring(series_name));
}

}  // namespace kr
