/*
 * Copies the form texts of each provider into a QVariantMap keyed by the names QML reads, in the
 * order of the providers table.
 */
#include "playlist_kinds.h"

#include <QString>
#include <QVariantMap>
#include <string_view>

#include "providers/provider.h"

namespace kr {

QVariantList playlist_kind_rows() {
  // A string_view need not end in a null character, so its length is passed along.
  const auto text = [](std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); };
  QVariantList rows;
  for (const Provider& p : providers())
    rows.append(QVariantMap{{"kind", text(p.form_kind)},
                            {"label", text(p.form_label)},
                            {"fields", text(p.form_fields)},
                            {"note", text(p.form_note)},
                            {"sign_in_again", text(p.sign_in_again)}});
  return rows;
}

}  // namespace kr
