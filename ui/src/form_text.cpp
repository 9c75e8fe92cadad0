/*
 * Masks a link's credentials by passing it through the HTTP helper as UTF-8.
 */
#include "form_text.h"

#include "http/http.h"

namespace kr {

QString masked_link_text(const QString& link) {
  return QString::fromStdString(http::mask_credentials(link.toStdString()));
}

}  // namespace kr
