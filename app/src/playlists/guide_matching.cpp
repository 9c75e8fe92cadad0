/*
 * Runs the dialog that ties a playlist channel to a guide channel. Opening it looks up the channel
 * by its index in the shown list and stores its playlist id and source key as the target.
 * Filtering refills the rows, and choosing a row writes the override for that stored target,
 * closes the dialog and reloads the channel lists. A choice therefore has no effect until a
 * channel has been opened.
 */
#include "playlists/guide_matching.h"

#include <QPointer>

#include "db/guide_match.h"
#include "dialogs_screen.h"
#include "guide_screen.h"
#include "live/channel_list.h"
#include "live/live_overlay.h"
#include "live_screen.h"
#include "playlists/playlists_ui.h"
#include "playlists_screen.h"
#include "record_model.h"
#include "screen_set.h"
#include "spine/event_actions.h"

namespace kr {

// A manual match wins over an automatic one, and an empty automatic id counts as no match.
std::string matching_current_text(const std::optional<std::string>& manual, const std::optional<std::string>& matched) {
  if (manual) return "Matched by hand to " + *manual;
  if (!matched || matched->empty()) return "Not matched to the guide";
  return "Matched automatically to " + *matched;
}

void open_guide_matching(PlaylistsScreen& window, const AppStateBox& state, PlaylistsState& playlists, int32_t index) {
  std::optional<std::string> manual;
  Channel channel;
  {
    auto s = state->write();
    const SharedChannels shown = s->channels_shown;
    // The negative test must come before the cast, which would turn -1 into a huge index.
    if (index < 0 || !shown || static_cast<size_t>(index) >= shown->size()) return;
    // The channel is copied because it is used after this block, when the borrowed state has been
    // given back and fill_guide_matching_rows receives the state itself.
    channel = (*shown)[static_cast<size_t>(index)];
    if (auto found = get_guide_override(s->db, channel.playlist_id, channel.source_key)) manual = *found;
  }
  // The target is held by key, not by index, so a list that is reordered while the dialog is open
  // cannot redirect the choice to another channel.
  playlists.guide_match_target = std::make_pair(channel.playlist_id, channel.source_key);
  window.set_matching_channel_name(QString::fromStdString(channel.name));
  window.set_matching_current_text(QString::fromStdString(matching_current_text(manual, channel.epg_id)));
  window.set_matching_filter_text(QString());
  fill_guide_matching_rows(window, state, playlists, "");
  window.set_matching_open(true);
}

void choose_guide_channel(const GuideMatchingScreens& w, const AppStateBox& state, const PlaylistsState& playlists,
                          int32_t row) {
  // Left empty for a negative row, which set_guide_override receives as the request to drop the
  // manual match.
  std::optional<std::string> choice;
  if (row >= 0) {
    const auto& rows = w.playlists.get_matching_rows();
    if (!rows || row >= rows->rowCount()) return;
    choice = rows->data(rows->index(row, 0), RecordListModel<QString>::kRowRole).toString().toStdString();
  }
  if (!playlists.guide_match_target) return;
  {
    // The state is borrowed for the write alone and given back before reload_channel_lists is
    // handed it.
    auto s = state->write();
    const auto& [playlist_id, source_key] = *playlists.guide_match_target;
    // A failed write leaves the old match; the dialog still closes with the notice.
    (void)set_guide_override(s->db, playlist_id, source_key, choice);
  }
  w.playlists.set_matching_open(false);
  reload_channel_lists(w.live, w.guide, state, guarded<LiveScreen, GuideScreen>(w, [state](const auto& s) {
                         refresh_now_next(s.live, s.guide, state);
                       }));
  show_toast(w.dialogs,
             choice ? QString::fromStdString("Matched to " + *choice) : QStringLiteral("Back to automatic matching"));
}

void install_guide_matching(const GuideMatchingScreens& w, const AppStateBox& state,
                            const PlaylistsStatePtr& playlists) {
  w.playlists.on_open_guide_matching(guarded<PlaylistsScreen>(w, [state, playlists](const auto& s, int32_t index) {
    open_guide_matching(s.playlists, state, *playlists, index);
  }));
  w.playlists.on_filter_guide_channels(
      guarded<PlaylistsScreen>(w, [state, playlists](const auto& s, const QString& text) {
        fill_guide_matching_rows(s.playlists, state, *playlists, text.toStdString());
      }));
  // Choosing needs the whole screen set, since it also reloads the live and guide screens and
  // shows a notice; the two handlers above use the playlists screen only.
  w.playlists.on_choose_guide_channel(guarded(w, [state, playlists](const GuideMatchingScreens& s, int32_t row) {
    choose_guide_channel(s, state, *playlists, row);
  }));
}

}  // namespace kr
