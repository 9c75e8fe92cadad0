#pragma once
// Row records of the Recordings page's three tabs: recordings, downloads and Watch later. Built in C++ by
// the recordings, downloads and extras modules; QML only reads them.

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>

namespace kr {

struct RecordingListRow {
  Q_GADGET
  QML_VALUE_TYPE(recordingListRow)
  Q_PROPERTY(QString channel_name MEMBER channel_name)
  Q_PROPERTY(QString group_heading MEMBER group_heading)
  Q_PROPERTY(QString state_text MEMBER state_text)
  Q_PROPERTY(QString detail_text MEMBER detail_text)
  Q_PROPERTY(QString title MEMBER title)
  Q_PROPERTY(QString when_text MEMBER when_text)
  Q_PROPERTY(bool has_file MEMBER has_file)
  Q_PROPERTY(bool starts_group MEMBER starts_group)
  Q_PROPERTY(qint64 recording_id MEMBER recording_id)

 public:
  QString channel_name;
  QString group_heading;
  QString state_text;
  QString detail_text;
  QString title;
  QString when_text;
  bool has_file = false;
  bool starts_group = false;
  // Which recording the row shows: what the page's armed "Confirm delete" follows across refreshes.
  qint64 recording_id = 0;
  bool operator==(const RecordingListRow&) const = default;
};

struct DownloadRowData {
  Q_GADGET
  QML_VALUE_TYPE(downloadRowData)
  Q_PROPERTY(QString state MEMBER state)
  Q_PROPERTY(QString detail MEMBER detail)
  Q_PROPERTY(QString title MEMBER title)
  Q_PROPERTY(float progress MEMBER progress)
  Q_PROPERTY(bool completed MEMBER completed)
  Q_PROPERTY(qint64 download_id MEMBER download_id)

 public:
  QString state;
  QString detail;
  QString title;
  float progress = 0.0f;
  bool completed = false;
  // Keeps an armed Delete on its download across the list's refreshes.
  qint64 download_id = 0;
  bool operator==(const DownloadRowData&) const = default;
};

struct WatchLaterRowData {
  Q_GADGET
  QML_VALUE_TYPE(watchLaterRowData)
  Q_PROPERTY(QString channel_name MEMBER channel_name)
  Q_PROPERTY(QString title MEMBER title)
  Q_PROPERTY(QString when MEMBER when)
  Q_PROPERTY(bool playable MEMBER playable)

 public:
  QString channel_name;
  QString title;
  QString when;
  bool playable = false;
  bool operator==(const WatchLaterRowData&) const = default;
};

}  // namespace kr
