/*
 * Shows a notice that a timer later takes down by comparing text, and requests redraws from the
 * window's own thread.
 */
#include "spine/event_actions.h"

#include <QQuickWindow>
#include <QThread>
#include <QTimer>

#include "screen_set.h"

namespace kr {

// The null test must come first, since thread() is called through the pointer.
bool window_here(const QObject* window) { return window && window->thread() == QThread::currentThread(); }

void show_toast(DialogsScreen& window, const QString& text, int ms) {
  window.set_toast_text(text);
  // Test runs that read the notice over AT-SPI keep it until the next one.
  static const bool hold = qEnvironmentVariableIsSet("KR_TEST_HOLD_NOTICES");
  if (hold) return;
  QTimer::singleShot(ms, window.window_object(), guarded(window, [text](const ScreenSet<DialogsScreen>& s) {
                       clear_toast_if_unchanged(s.dialogs, text);
                     }));
}

void clear_toast_if_unchanged(DialogsScreen& window, const QString& text) {
  // The text identifies the notice: if B has replaced A, A's timer finds B here and leaves it.
  if (window.get_toast_text() == text) window.set_toast_text(QString());
}

void request_main_redraw(const QPointer<QQuickWindow>& window) {
  if (window_here(window)) window->update();
}

}  // namespace kr
