#pragma once
// The add form's kinds as the providers table lists them, carried by the window interface: a new kind shows
// up as its tab and its fields component by its row of that table alone.

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QVariantList>

namespace kr {

// Each row: `kind` (the form's id of the kind, which its fields submit), `label` (its tab), `fields` (the
// component of its fields), `note` (the line under them) and `sign_in_again` (the playlist editor's block
// that takes its secret again).
QVariantList playlist_kind_rows();

struct PlaylistKinds {
  Q_GADGET
  QML_VALUE_TYPE(playlistKinds)
  Q_PROPERTY(QVariantList rows MEMBER rows)

 public:
  QVariantList rows = playlist_kind_rows();

  bool operator==(const PlaylistKinds& o) const { return rows == o.rows; }
};

}  // namespace kr
