#pragma once
// Bodies of the program's two repeating timers: every 30 s the programme information on screen is
// read again, every 15 s the reminders that fall due are announced.

#include <QPointer>

#include "main_window.h"
#include "screen_set.h"
#include "spine/app_state.h"

namespace kr {

class DialogsScreen;

inline constexpr int kRefreshRowsIntervalMs = 30'000;
inline constexpr int kReminderIntervalMs = 15'000;

// Reports the channel list's rows (when they show programmes) and the guide's rows changed, then renews the
// guide header, the live view's programme strip and the playlists' "updated … ago". Nothing once the window
// is gone or off its thread.
void refresh_rows_tick(const WeakScreens<MainWindow>& window, const AppStateBox& state);
// Takes the reminders due within the `remind_before` lead (at least one tick) out of the library, queues
// them and shows the front one.
void reminder_tick(const WeakScreens<DialogsScreen>& window, const AppStateBox& state);
// The reminder tick's steps, run once at start-up before its timer starts.
void check_reminders_now(MainWindow& window, const AppStateBox& state);

}  // namespace kr
