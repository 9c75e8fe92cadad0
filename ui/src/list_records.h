#pragma once
// Row records of the group list, the settings lists, the multiview tiles and its channel picker. Built in C++ by the
// row builders; QML only reads them.

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>
#include <QStringList>

namespace kr {

// One playlist of the settings page.
struct PlaylistRowData {
  Q_GADGET
  QML_VALUE_TYPE(playlistRowData)
  Q_PROPERTY(QString detail MEMBER detail)
  Q_PROPERTY(QString error MEMBER error)
  Q_PROPERTY(QString kind_label MEMBER kind_label)
  Q_PROPERTY(QString name MEMBER name)

 public:
  QString detail;
  QString error;
  QString kind_label;
  QString name;
  bool operator==(const PlaylistRowData&) const = default;
};

// One hidden channel or group of the channel settings; `ref` is what unhiding clears.
struct HiddenRowData {
  Q_GADGET
  QML_VALUE_TYPE(hiddenRowData)
  Q_PROPERTY(QString label MEMBER label)
  Q_PROPERTY(QString name MEMBER name)
  Q_PROPERTY(QString ref MEMBER ref)
  Q_PROPERTY(bool is_group MEMBER is_group)

 public:
  QString label;
  QString name;
  QString ref;
  bool is_group = false;
  bool operator==(const HiddenRowData&) const = default;
};

// One action of a key table on the keyboard settings: its key names, defaults first.
struct KeyRowData {
  Q_GADGET
  QML_VALUE_TYPE(keyRowData)
  Q_PROPERTY(QString action MEMBER action)
  Q_PROPERTY(QString caption MEMBER caption)
  Q_PROPERTY(QStringList keys MEMBER keys)
  Q_PROPERTY(bool unassigned MEMBER unassigned)

 public:
  QString action;
  QString caption;
  QStringList keys;
  bool unassigned = false;
  bool operator==(const KeyRowData&) const = default;
};

// One channel of the multiview picker.
struct PickerRowData {
  Q_GADGET
  QML_VALUE_TYPE(pickerRowData)
  Q_PROPERTY(QString group MEMBER group)
  Q_PROPERTY(QString name MEMBER name)
  Q_PROPERTY(QString number MEMBER number)

 public:
  QString group;
  QString name;
  QString number;
  bool operator==(const PickerRowData&) const = default;
};

// One tile of the multiview window: its tidied channel name, its status message, and whether it is empty
// or the one heard.
struct TileRow {
  Q_GADGET
  QML_VALUE_TYPE(tileRow)
  Q_PROPERTY(QString title MEMBER title)
  Q_PROPERTY(QString status MEMBER status)
  Q_PROPERTY(bool empty MEMBER empty)
  Q_PROPERTY(bool heard MEMBER heard)

 public:
  QString title;
  QString status;
  bool empty = true;
  bool heard = false;
  bool operator==(const TileRow&) const = default;
};

}  // namespace kr
