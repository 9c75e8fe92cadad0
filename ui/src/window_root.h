#pragma once
// The main window's own logic beside its markup: the number-entry and bar-hide timers, the change
// handlers, and the C++ half of the window functions the application calls.

#include <QAccessible>
#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QTimer>
#include <array>
#include <functional>
#include <optional>

#include "ad_slots.h"
#include "main_window.h"

namespace kr {

inline constexpr int kNumberEntryIntervalMs = 200;
inline constexpr int kBarHideIntervalMs = 400;
inline constexpr qint64 kNumberEntryWaitMs = 1600;
inline constexpr double kChannelRowHeight = 72.0;

// Poster columns that fit beside the fixed columns of the films and series page; at least one.
int poster_columns_for_width(double window_width);
// `now` plus the bar delay in whole milliseconds; a delay below one second counts as one, and the sum
// saturates at the largest 64-bit value.
qint64 bar_hide_deadline(qint64 now_ms, int bar_hide_seconds);
// The channel list's new scroll offset (0 at the top, negative when scrolled down) that brings `index`
// into view, or none when it is fully visible. A sponsored entry at `sponsored_row` or above takes a row.
std::optional<double> channel_scroll_offset(int index, int sponsored_row, double offset, double visible_height);

class WindowRoot : public QObject {
  Q_OBJECT

 public:
  WindowRoot(MainWindow& window, AdSlots& ads, QQuickWindow* platform_window = nullptr);

  // The key handler calls this at each typed digit: the digits are due 1.6 s later.
  void note_channel_digit();

  void update_main_window_timers();
  void number_entry_tick();
  void bar_hide_tick();

  int poster_columns() const { return poster_columns_; }
  void set_window_width(double width);
  qint64 number_entry_deadline() const { return number_entry_deadline_; }
  bool number_entry_timer_running() const { return number_entry_timer_.isActive(); }
  bool bar_hide_timer_running() const { return bar_hide_timer_.isActive(); }
  bool pointer_hidden() const { return pointer_hidden_; }
  // Whether a screen reader listens (the platform's word by default; tests set their own).
  void set_screen_reader_check(std::function<bool()> check) { screen_reader_active_ = std::move(check); }

 private:
  enum Handler { kFullscreen, kNumberTimer, kBarTimer, kPage, kSettingsSection, kPosterColumns, kHandlerCount };
  void changed(Handler h);
  void run_pending_handlers();
  bool number_entry_condition() const;
  bool bar_hide_condition() const;
  // The pointer goes with the full-screen bar at once: the toolkit would change it only at its next move.
  void update_pointer();

  MainWindow& window_;
  AdSlots& ads_;
  QPointer<QQuickWindow> platform_window_;
  bool pointer_hidden_ = false;
  std::function<bool()> screen_reader_active_ = [] { return QAccessible::isActive(); };
  QTimer number_entry_timer_;
  QTimer bar_hide_timer_;
  qint64 number_entry_deadline_ = 0;
  int poster_columns_ = 1;
  std::array<bool, kHandlerCount> pending_{};
  bool flush_posted_ = false;
};

}  // namespace kr
