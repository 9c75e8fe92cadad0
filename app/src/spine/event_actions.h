#pragma once
// Small actions of the UI event loop: notices that clear themselves and redraw requests. Each holds a weak
// window handle and does nothing once the window is gone or when it would run on another thread.

#include <QPointer>
#include <QString>
#include <string>

#include "dialogs_screen.h"
#include "screen_set.h"

class QQuickWindow;

namespace kr {

inline constexpr int kToastMs = 2200;
// A failure said over a picture or an ad: a sentence to read, not a passing word.
inline constexpr int kLongToastMs = 6000;

// Sets toast_text and clears it `ms` later (2.2 s unless told) unless a newer notice replaced it.
void show_toast(DialogsScreen& window, const QString& text, int ms = kToastMs);
void clear_toast_if_unchanged(DialogsScreen& window, const QString& text);
void request_main_redraw(const QPointer<QQuickWindow>& window);

// True when the handle still names a window of this thread.
bool window_here(const QObject* window);

}  // namespace kr
