#include "spine/event_actions.h"

#include <QCoreApplication>
#include <QQuickWindow>
#include <QThread>
#include <QTimer>

#include "main/scripted_steps.h"

namespace kr {

bool window_here(const QObject* window) { return window && window->thread() == QThread::currentThread(); }

void show_toast(MainWindow& window, const QString& text) {
  window.set_toast_text(text);
  // Test runs that read the notice over AT-SPI keep it until the next one.
  static const bool hold = qEnvironmentVariableIsSet("KR_TEST_HOLD_NOTICES");
  if (hold) return;
  QPointer<MainWindow> weak(&window);
  QTimer::singleShot(kToastMs, &window, [weak, text] { clear_toast_if_unchanged(weak, text); });
}

void clear_toast_if_unchanged(const QPointer<MainWindow>& window, const QString& text) {
  if (!window_here(window)) return;
  if (window->get_toast_text() == text) window->set_toast_text(QString());
}

void request_main_redraw(const QPointer<QQuickWindow>& window) {
  if (window_here(window)) window->update();
}

void click_film_play_later(const QPointer<MainWindow>& window) {
  if (window_here(window)) window->invoke_film_play_clicked();
}

void pick_search_result_later(const QPointer<MainWindow>& window, const std::string& kind_and_index) {
  if (!window_here(window)) return;
  const size_t comma = kind_and_index.find(',');
  const std::string kind = kind_and_index.substr(0, comma);
  const int32_t index = comma == std::string::npos ? 0 : step_number(kind_and_index.substr(comma + 1));
  if (kind == "channels") {
    window->invoke_open_search_channel(index);
  } else if (kind == "programmes") {
    window->invoke_remind_search_programme(index);
  } else if (kind == "films") {
    window->invoke_play_search_result(index);
  } else {
    window->invoke_play_search_vod_result(index);
  }
}

void quit_after_step() {
  if (QCoreApplication::instance()) QCoreApplication::quit();
}

}  // namespace kr
