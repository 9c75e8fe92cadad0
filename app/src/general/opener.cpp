#include "general/opener.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

namespace kr {

namespace {
UrlOpener& opener_slot() {
  static UrlOpener slot;
  return slot;
}
}  // namespace

bool is_openable_web_url(std::string_view text) {
  const QUrl url(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), QUrl::StrictMode);
  if (!url.isValid() || url.host().isEmpty()) return false;
  const QString scheme = url.scheme();
  return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

bool open_web_url(std::string_view url) {
  if (!is_openable_web_url(url)) return false;
  const std::string text(url);
  if (const UrlOpener& opener = opener_slot()) return opener(text);
  return QDesktopServices::openUrl(QUrl(QString::fromStdString(text), QUrl::StrictMode));
}

void set_url_opener(UrlOpener opener) { opener_slot() = std::move(opener); }

}  // namespace kr
