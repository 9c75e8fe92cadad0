#include "vod/vod_handoff.h"

#include "dialogs_screen.h"
#include "live_screen.h"
#include "player_screen.h"
#include "spine/qt_text.h"
#include "vod/vod_playback.h"
#include "vod_screen.h"
#include "window_screen.h"

namespace kr {

void play_on_demand_file(const OnDemandScreens& w, const AppStateBox& state, Player& player, const std::string& address,
                         const std::string& title) {
  play_on_demand(w, state, player, address, title);
}

// The local file stands in for the stream, so the film or episode keeps its watch position.
void play_downloaded_title(const OnDemandScreens& w, const AppStateBox& state, Player&, const Download& download) {
  play_vod_reference(w, state, download.path.value_or(""), download.kind, download.ref, download.title);
}

void open_followed_series(WindowScreen& window_screen, VodScreen& vod_screen, const AppStateBox&,
                          const std::string& series_name) {
  window_screen.set_current_page(QStringLiteral("series"));
  vod_screen.set_vod_filter_text(to_qstring(series_name));
}

}  // namespace kr
