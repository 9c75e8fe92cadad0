/*
 * Reacts to changes in the main window's state. Change signals set a flag through changed(), and
 * one queued run_pending_handlers() call works through the flags in a fixed order, starting or
 * stopping the two timers and telling the window and the ad slots. The timers poll: each tick
 * compares the clock with a deadline stored elsewhere, so typing another digit or showing the bar
 * again just moves the deadline. The pointer skips the queue and follows its signals directly.
 */
#include "window_root.h"

#include <QQuickWindow>
#include <cmath>
#include <limits>

#include "settings_sections.h"
#include "ui_clock.h"

namespace kr {

int poster_columns_for_width(double window_width) {
  const double fit = std::floor((window_width - 104 - 236 - 440 - 40) / 166.0);
  // Written as a negated test so that NaN also gives one column. A width of 1920 leaves 1100 after
  // the fixed 820, which is 6.6 columns, so 6.
  if (!(fit >= 1.0)) return 1;
  return fit > 10000.0 ? 10000 : static_cast<int>(fit);
}

qint64 bar_hide_deadline(qint64 now_ms, int bar_hide_seconds) {
  const double seconds = std::max(static_cast<double>(bar_hide_seconds), 1.0);
  const double at = static_cast<double>(now_ms) + seconds * 1000.0;
  // As a double this limit rounds up to 2^63, one past the largest qint64, so equality must
  // saturate too: the cast below would be undefined there.
  if (at >= 9223372036854775807.0) return std::numeric_limits<qint64>::max();
  return static_cast<qint64>(at);
}

std::optional<double> channel_scroll_offset(int index, int sponsored_row, double offset, double visible_height) {
  // Rows from the sponsored one on sit one place lower; a negative `sponsored_row` means there is
  // none. The last test keeps ++index from overflowing.
  if (sponsored_row >= 0 && index >= sponsored_row && index < std::numeric_limits<int>::max()) ++index;
  const double top = kChannelRowHeight * index;
  const double bottom = kChannelRowHeight * (static_cast<double>(index) + 1.0);
  if (-offset > top) return -top;
  // Scrolls just far enough to put the row at the lower edge: index 10 ends at 792, so a 600 high
  // view at offset 0 moves to -192.
  if (bottom > visible_height - offset) return -(bottom - visible_height);
  return std::nullopt;
}

WindowRoot::WindowRoot(MainWindow& window, AdSlots& ads, QQuickWindow* platform_window)
    : QObject(&window), window_(window), ads_(ads), platform_window_(platform_window) {
  number_entry_timer_.setTimerType(Qt::PreciseTimer);
  bar_hide_timer_.setTimerType(Qt::PreciseTimer);
  connect(&number_entry_timer_, &QTimer::timeout, this, &WindowRoot::number_entry_tick);
  connect(&bar_hide_timer_, &QTimer::timeout, this, &WindowRoot::bar_hide_tick);

  window_.implement_show_player_bar([this] {
    window_.set_bar_visible(true);
    window_.set_bar_hide_at(bar_hide_deadline(UiClock::now_ms(), window_.get_bar_hide_seconds()));
  });

  // The change handlers, in their order; each runs once on the next turn of the event loop after its
  // value changed, however often it changed meanwhile.
  connect(&window_, &MainWindow::fullscreen_mode_changed, this, [this] { changed(kFullscreen); });
  connect(&window_, &MainWindow::side_panel_text_changed, this, [this] { changed(kNumberTimer); });
  for (auto signal : {&MainWindow::fullscreen_mode_changed, &MainWindow::bar_visible_changed,
                      &MainWindow::bar_hide_seconds_changed, &MainWindow::sound_picture_open_changed}) {
    connect(&window_, signal, this, [this] { changed(kBarTimer); });
  }
  for (auto signal : {&MainWindow::fullscreen_mode_changed, &MainWindow::bar_visible_changed,
                      &MainWindow::sound_picture_open_changed}) {
    connect(&window_, signal, this, &WindowRoot::update_pointer);
  }
  connect(&window_, &MainWindow::current_page_changed, this, [this] { changed(kPage); });
  connect(&window_, &MainWindow::settings_section_index_changed, this, [this] { changed(kSettingsSection); });

  if (platform_window) {
    poster_columns_ = poster_columns_for_width(platform_window->width());
    connect(platform_window, &QWindow::widthChanged, this, [this](int w) { set_window_width(w); });
  }
  // The signals report later changes only; this call sets the timers for the state the window
  // already has.
  update_main_window_timers();
}

void WindowRoot::set_window_width(double width) {
  const int columns = poster_columns_for_width(width);
  if (columns == poster_columns_) return;
  poster_columns_ = columns;
  changed(kPosterColumns);
}

// Moves the deadline only; the timer is started by the side panel text becoming non-empty. With a
// tick each 200 ms, the digits are tuned up to about 0.2 s after the deadline.
void WindowRoot::note_channel_digit() { number_entry_deadline_ = UiClock::now_ms() + kNumberEntryWaitMs; }

bool WindowRoot::number_entry_condition() const { return !window_.get_side_panel_text().isEmpty(); }

bool WindowRoot::bar_hide_condition() const {
  // A delay of zero or less keeps the bar up for good, although bar_hide_deadline() would count it
  // as one second.
  return window_.get_fullscreen_mode() && window_.get_bar_visible() && window_.get_bar_hide_seconds() > 0 &&
         !window_.get_sound_picture_open();
}

void WindowRoot::update_pointer() {
  const bool hide = window_.get_fullscreen_mode() && !window_.get_bar_visible() && !window_.get_sound_picture_open();
  if (!platform_window_ || hide == pointer_hidden_) return;
  pointer_hidden_ = hide;
  if (hide) {
    platform_window_->setCursor(Qt::BlankCursor);
  } else {
    // The items' own pointers again, from the next move on.
    platform_window_->unsetCursor();
  }
}

void WindowRoot::update_main_window_timers() {
  const auto keep = [](QTimer& timer, bool condition, int interval) {
    if (!condition) {
      timer.stop();
    } else if (!timer.isActive() || timer.interval() != interval) {
      // A running timer with the right interval keeps its phase.
      timer.start(interval);
    }
  };
  keep(number_entry_timer_, number_entry_condition(), kNumberEntryIntervalMs);
  keep(bar_hide_timer_, bar_hide_condition(), kBarHideIntervalMs);
}

void WindowRoot::number_entry_tick() {
  if (UiClock::now_ms() > number_entry_deadline_) {
    const QString digits = window_.get_side_panel_text();
    // Escape may have cleared the entry after the last look: nothing typed is nothing to tune.
    if (digits.isEmpty()) return;
    // The digits are a copy taken before the text is cleared. Clearing it makes
    // number_entry_condition() false, which stops the timer at its next update.
    window_.invoke_type_channel_number(digits);
    window_.set_side_panel_text(QString());
  }
}

void WindowRoot::bar_hide_tick() {
  // The bar fades for everyone; a screen reader finds only what is shown, so while one listens the
  // faded controls stay shown to it.
  window_.set_bar_readable(screen_reader_active_ && screen_reader_active_());
  if (UiClock::now_ms() > window_.get_bar_hide_at()) window_.set_bar_visible(false);
}

void WindowRoot::changed(Handler h) {
  // Set before the early return, so a change that arrives while a run is already queued is still
  // picked up by that run.
  pending_[h] = true;
  if (flush_posted_) return;
  flush_posted_ = true;
  QMetaObject::invokeMethod(this, &WindowRoot::run_pending_handlers, Qt::QueuedConnection);
}

void WindowRoot::run_pending_handlers() {
  // Cleared first, so a change raised by a handler below queues another run. If its flag is taken
  // further down, this run handles it already and the next finds it clear.
  flush_posted_ = false;
  const auto take = [this](Handler h) {
    const bool was = pending_[h];
    pending_[h] = false;
    return was;
  };
  // take() comes first so that leaving full screen clears the flag as well.
  if (take(kFullscreen) && window_.get_fullscreen_mode()) {
    window_.set_bar_visible(true);
    window_.set_bar_hide_at(bar_hide_deadline(UiClock::now_ms(), window_.get_bar_hide_seconds()));
  }
  // A plain | on purpose: || would skip the second take() and leave its flag set for a later run.
  const bool timers = take(kNumberTimer) | take(kBarTimer);
  if (timers) update_main_window_timers();
  const bool page = take(kPage);
  if (page) ads_.invoke_ad_page_changed(window_.get_current_page());
  // The About section comes into view when it is chosen, or when the settings page opens on it; the
  // facts are read once for both in one turn.
  const bool section = take(kSettingsSection);
  const bool about = window_.get_settings_section_index() == settings_section("about");
  if (about && (section || (page && window_.get_current_page() == u"settings"))) window_.invoke_refresh_about_info();
  if (take(kPosterColumns)) window_.invoke_vod_columns_changed(poster_columns_);
}

}  // namespace kr
