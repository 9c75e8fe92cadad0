/*
 * Composes the player's texts and shows its bars on request from QML.
 */
#include "fullscreen_layout.h"

#include "main_window.h"
#include "ui_clock.h"
#include "window_root.h"

namespace kr {

namespace {
const QString kSeparator = QStringLiteral("  \u00B7  ");
}

QString live_bar_title(const QString& programme_title, const QString& channel_name) {
  return programme_title.isEmpty() ? channel_name : programme_title;
}

QString live_bar_info(const QString& programme_title, const QString& channel_name, const QString& channel_number,
                      const QString& programme_time, const QString& stream_info) {
  // live_bar_title already gives the channel name in this case, so the number stands here instead.
  if (programme_title.isEmpty()) return channel_number + kSeparator + stream_info;
  return channel_name + kSeparator + programme_time + kSeparator + stream_info;
}

QString sleep_heading_text(const QString& label) {
  return label.isEmpty() ? QStringLiteral("SLEEP TIMER") : QStringLiteral("SLEEP TIMER") + kSeparator + label;
}

void show_bars_now(PlayerScreen& window) {
  window.set_bar_visible(true);
  // Each call sets a new deadline from the current time, so repeated activity keeps the bars up.
  window.set_bar_hide_at(bar_hide_deadline(UiClock::now_ms(), window.get_bar_hide_seconds()));
}

void FullscreenLayout::show_bars(QObject* window) {
  // A null object or one of another type is ignored.
  if (auto* w = qobject_cast<MainWindow*>(window)) show_bars_now(*w);
}

}  // namespace kr
