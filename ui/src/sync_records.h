#pragma once
// The record of one row of the sync device list.

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>

namespace kr {

struct SyncPeerRowData {
  Q_GADGET
  QML_VALUE_TYPE(syncPeerRowData)
  Q_PROPERTY(QString status MEMBER status)
  Q_PROPERTY(QString name MEMBER name)
  Q_PROPERTY(bool online MEMBER online)
  Q_PROPERTY(bool same_account MEMBER same_account)

 public:
  QString status;
  QString name;
  bool online = false;
  bool same_account = false;
  bool operator==(const SyncPeerRowData&) const = default;
};

}  // namespace kr
