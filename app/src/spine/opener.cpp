/*
 * Checks a web address and hands it to the replacement opener if one is set, else to xdg-open
 * where that is found, else to Qt's desktop services. The first and last answer at once through
 * the return value; xdg-open answers later through the callbacks.
 */
#include "spine/opener.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QUrl>

namespace kr {

namespace {
// Stays a slot: a test's stand-in for the platform call, below every module that opens a link.
UrlOpener& opener_slot() {
  static UrlOpener slot;
  return slot;
}

#if !defined(Q_OS_WIN)
// xdg-open itself rather than QDesktopServices, which reports only that the launcher started, not that
// it found no browser.
bool run_xdg_open(const QString& opener, const QString& url, std::function<void()> failed,
                  std::function<void()> opened) {
  // Has no parent and outlives this call; whichever handler sees the end of the launcher deletes
  // it.
  auto* process = new QProcess();
  process->setStandardOutputFile(QProcess::nullDevice());
  process->setStandardErrorFile(QProcess::nullDevice());
  QObject::connect(process, &QProcess::finished, process,
                   [process, failed, opened](int code, QProcess::ExitStatus status) {
                     process->deleteLater();
                     const bool done = status == QProcess::NormalExit && code == 0;
                     if (!done && failed) failed();
                     if (done && opened) opened();
                   });
  QObject::connect(process, &QProcess::errorOccurred, process, [process, failed](QProcess::ProcessError e) {
    // A launcher that fails to start never emits finished, so it is dealt with here. A crash emits
    // both signals and is left to the finished handler, so failed runs once.
    if (e != QProcess::FailedToStart) return;
    process->deleteLater();
    if (failed) failed();
  });
  process->start(opener, {url});
  // True means only that the launch was requested; a failure to start is reported through failed.
  return true;
}
#endif
}  // namespace

bool is_openable_web_url(std::string_view text) {
  const QUrl url(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), QUrl::StrictMode);
  if (!url.isValid() || url.host().isEmpty()) return false;
  const QString scheme = url.scheme();
  return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

bool open_web_url(std::string_view url, std::function<void()> failed, std::function<void()> opened) {
  if (!is_openable_web_url(url)) return false;
  const std::string text(url);
  // Holds opened by reference, so it serves only the openers that answer before this function
  // returns.
  const auto answered = [&opened](bool done) {
    if (done && opened) opened();
    return done;
  };
  if (const UrlOpener& opener = opener_slot()) return answered(opener(text));
  const QString address = QString::fromStdString(text);
#if !defined(Q_OS_WIN)
  if (const QString xdg = QStandardPaths::findExecutable(QStringLiteral("xdg-open")); !xdg.isEmpty())
    return run_xdg_open(xdg, address, std::move(failed), std::move(opened));
#endif
  return answered(QDesktopServices::openUrl(QUrl(address, QUrl::StrictMode)));
}

void set_url_opener(UrlOpener opener) { opener_slot() = std::move(opener); }

}  // namespace kr
