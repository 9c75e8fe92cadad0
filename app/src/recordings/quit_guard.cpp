/*
 * Holds back the closing of a window while `ask_` has a reason to, and hands that reason to
 * `show_`. The filter asks again at each close until allow_and_close or quit_without_asking sets
 * its flag.
 */
#include "recordings/quit_guard.h"

#include <QCoreApplication>
#include <atomic>
#include <utility>

#include "guide/programme_times.h"

namespace kr {
namespace {

std::atomic<bool> quitting_without_asking{false};

}  // namespace

void quit_without_asking() {
  // Set before quitting, because quitting can send windows a close event that the filter would
  // otherwise hold back.
  quitting_without_asking = true;
  if (QCoreApplication::instance()) QCoreApplication::quit();
}

std::optional<std::string> quit_while_recording_text(std::span<const Recording> running) {
  if (running.empty()) return std::nullopt;
  const Recording& first = running.front();
  // The padding is in minutes and the end in milliseconds: a programme ending at 21:00 with 5
  // minutes of padding adds 300,000 ms and is announced for 21:05.
  const std::string what = running.size() == 1
                               ? "“" + first.title + "” is being recorded until " +
                                     format_clock_time(first.end_ms + first.padding_after_min * 60'000) + "."
                               : std::to_string(running.size()) + " recordings are running.";
  return what + " Quitting stops " + (running.size() == 1 ? "it" : "them") +
         " now; if KORVANTE starts again before the programme ends, the recording goes on in the same file.";
}

QuitGuard::QuitGuard(QWindow* window, std::function<std::optional<std::string>()> ask,
                     std::function<void(std::string)> show)
    : QObject(window), window_(window), ask_(std::move(ask)), show_(std::move(show)) {
  if (window) window->installEventFilter(this);
}

void QuitGuard::allow_and_close() {
  // Must come first, as close() sends the event through eventFilter.
  allowed_ = true;
  if (window_) window_->close();
}

bool QuitGuard::eventFilter(QObject* watched, QEvent* event) {
  if (watched != window_ || event->type() != QEvent::Close || allowed_ || quitting_without_asking)
    return QObject::eventFilter(watched, event);
  std::optional<std::string> text = ask_ ? ask_() : std::nullopt;
  if (!text) return QObject::eventFilter(watched, event);
  // Ignoring the event keeps the window open; returning true stops it from going further.
  event->ignore();
  if (show_) show_(std::move(*text));
  return true;
}

}  // namespace kr
