#pragma once
// The full-screen player's texts and its pointer rule, for the `FullscreenLayout` singleton: the live
// bar's title and information line, the sleep-timer heading, and the bars shown by pointer activity.

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>

namespace kr {

class PlayerScreen;

// The programme on now, else the channel's name.
QString live_bar_title(const QString& programme_title, const QString& channel_name);
// Channel name, programme time and stream status with a programme; else number and stream status.
// Empty parts stay, with their separators, so the line keeps its shape.
QString live_bar_info(const QString& programme_title, const QString& channel_name, const QString& channel_number,
                      const QString& programme_time, const QString& stream_info);
// "SLEEP TIMER", with "  ·  " and the label when there is one.
QString sleep_heading_text(const QString& label);
// Pointer activity over the picture: the bars show and hide again after the delay (at least 1 s).
void show_bars_now(PlayerScreen& window);

class FullscreenLayout : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  using QObject::QObject;
  Q_INVOKABLE static QString title(const QString& programme_title, const QString& channel_name) {
    return live_bar_title(programme_title, channel_name);
  }
  Q_INVOKABLE static QString info(const QString& programme_title, const QString& channel_name,
                                  const QString& channel_number, const QString& programme_time,
                                  const QString& stream_info) {
    return live_bar_info(programme_title, channel_name, channel_number, programme_time, stream_info);
  }
  Q_INVOKABLE static QString sleep_heading(const QString& label) { return sleep_heading_text(label); }
  Q_INVOKABLE static void show_bars(QObject* window);
};

}  // namespace kr
