// Handlers of the channel list, group list, hidden items and channel finder callbacks.
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <string>

#include "component_records.h"
#include "db/marks.h"
#include "db/settings_table.h"
#include "dialogs_screen.h"
#include "guide_screen.h"
#include "list_records.h"
#include "live/channel_list.h"
#include "live/channel_menu.h"
#include "live_screen.h"
#include "playback/status_text.h"
#include "player_screen.h"
#include "playlists_screen.h"
#include "profiles_screen.h"
#include "record_model.h"
#include "recordings_screen.h"
#include "screen_set.h"
#include "settings_screen.h"
#include "spine/event_actions.h"
#include "spine/setting_saved.h"
#include "window_screen.h"

namespace kr {

namespace {

void mark_group_row(LiveScreen& window, size_t row, bool selected) {
  auto* model = dynamic_cast<RecordListModel<ListEntryData>*>(window.get_group_rows().get());
  if (!model || row >= model->rows().size()) return;
  ListEntryData record = model->rows()[row];
  record.selected = selected;
  model->set_row(row, std::move(record));
}

}  // namespace

void select_group(LiveScreen& live_screen, GuideScreen& guide_screen, const AppStateBox& state, int32_t row) {
  const auto start = std::chrono::steady_clock::now();
  uint32_t previous = 0;
  {
    auto s = state->write();
    previous = s->selected_group_row;
    // A negative row lands past the end, which shows all channels.
    s->selected_group_row = static_cast<uint32_t>(row);
  }
  mark_group_row(live_screen, previous, false);
  if (row >= 0) mark_group_row(live_screen, static_cast<size_t>(row), true);
  refresh_channel_list(live_screen, guide_screen, state);
  print_timing("group click", start);
}

void choose_channel_sort(const ChannelListScreens& w, const AppStateBox& state, int32_t index) {
  const Status written = setting::write(state->write()->db, setting::kChannelSort, index);
  setting_saved(w.dialogs, written);
  apply_channel_display_settings(w.live, w.settings, state);
  refresh_channel_list(w.live, w.guide, state);
}

void unhide_item(const ChannelListScreens& w, const AppStateBox& state, int32_t row) {
  auto* model = dynamic_cast<RecordListModel<HiddenRowData>*>(w.settings.get_hidden_item_rows().get());
  if (!model || row < 0 || static_cast<size_t>(row) >= model->rows().size()) return;
  const HiddenRowData item = model->rows()[static_cast<size_t>(row)];
  {
    auto s = state->write();
    (void)set_flag(s->db, s->active_profile_id, item.is_group ? kMarkGroup : kMarkChannel, item.ref.toStdString(),
                   false, std::nullopt);
  }
  show_toast(w.dialogs, item.name + QStringLiteral(" is back"));
  reload_channel_lists(w.live, w.guide, state);
  apply_channel_display_settings(w.live, w.settings, state);
}

void find_channel(const AppStateBox& state, QTimer& timer, const QString& text) {
  state->write()->find_text = text.toStdString();
  timer.start(kFindChannelDelayMs);
}

void connect_find_channel(LiveScreen& live_screen, GuideScreen& guide_screen, const AppStateBox& state) {
  const WeakScreens weak(ScreenSet<LiveScreen, GuideScreen>(live_screen, guide_screen));
  QPointer<QTimer> timer = new QTimer(live_screen.window_object());
  timer->setSingleShot(true);
  QObject::connect(timer, &QTimer::timeout, live_screen.window_object(),
                   guarded(weak, [state](const auto& s) { refresh_channel_list(s.live, s.guide, state); }));
  live_screen.on_find_channel(guarded(weak, [state, timer](const auto&, const QString& text) {
    if (timer) find_channel(state, *timer, text);
  }));
}

void register_channel_list_callbacks(const ChannelMenuScreens& screens, SettingsScreen& settings_screen,
                                     const AppStateBox& state, LiveStatePtr live, std::shared_ptr<Player> player) {
  const WeakScreens weak(screens);
  // The settings section's handlers reach the channel list too.
  const WeakScreens weak_list(ChannelListScreens(screens.dialogs, screens.live, screens.guide, settings_screen));
  screens.live.on_channel_menu_action(
      guarded(weak, [state, live, player](const ChannelMenuScreens& s, int row, const QString& action) {
        channel_menu_action(s, state, live, *player, row, action);
      }));
  screens.live.on_group_menu_action(guarded(weak, [state](const ChannelMenuScreens& s, int row, const QString& action) {
    group_menu_action(s.dialogs, s.live, s.guide, state, row, action);
  }));
  settings_screen.on_choose_channel_sort(
      guarded(weak_list, [state](const ChannelListScreens& s, int index) { choose_channel_sort(s, state, index); }));
  settings_screen.on_unhide_item(
      guarded(weak_list, [state](const ChannelListScreens& s, int row) { unhide_item(s, state, row); }));
  settings_screen.on_toggle_channel_setting(guarded(
      weak_list, [state](const ChannelListScreens& s, const QString& key) { toggle_channel_setting(s, state, key); }));
  apply_channel_display_settings(screens.live, settings_screen, state);
}

}  // namespace kr
