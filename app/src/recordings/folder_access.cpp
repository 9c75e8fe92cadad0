/*
 * Opens a folder in the desktop's file manager, or lets the user pick one, by starting outside
 * programs and returning without waiting for them. make_and_open_folder first makes sure that the
 * folder exists, then passes it to DesktopFolders with a callback that shows any failure as a
 * notice. Outside Windows, the opener's error output is reduced to one line by
 * opener_failure_reason for the console.
 */
#include "recordings/folder_access.h"

#include <QDesktopServices>
#include <QDir>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <cctype>

#include "base/text.h"
#include "dialogs_screen.h"
#include "spine/console.h"
#include "spine/event_actions.h"
#include "spine/qt_text.h"

namespace kr {

namespace {

constexpr std::string_view kNoFileManagerText = "no file manager is set up to show folders on this computer.";

class DesktopFolders final : public FolderAccess {
 public:
  void open(const std::filesystem::path& folder, std::function<void(std::string)> failed) override {
    const QString path = QString::fromStdString(folder.string());
#if defined(Q_OS_WIN)
    if (!QProcess::startDetached(QStringLiteral("explorer"), {QDir::toNativeSeparators(path)}))
      failed("Windows Explorer could not be started.");
#else
    // xdg-open itself rather than QDesktopServices, which reports only that it started a launcher, not
    // that the launcher found no file manager. The folder is one argument, never a shell word.
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
      if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        failed("no program to open folders is installed (xdg-open, from the xdg-utils package).");
      return;
    }
    // The process has no parent and must outlive this call, so its handlers free it: `finished`
    // after a run, `errorOccurred` when it never started. They use deleteLater because the process
    // is still emitting the signal.
    auto* process = new QProcess();
    process->setStandardOutputFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::finished, process, [process, failed](int code, QProcess::ExitStatus status) {
      const std::string errors = QString::fromLocal8Bit(process->readAllStandardError()).toStdString();
      process->deleteLater();
      if (status != QProcess::NormalExit) return failed("the file manager stopped unexpectedly.");
      if (code == 0) return;
      // The opener's own words name the whole path and its tools: they go to the console, the person gets
      // a sentence.
      print_err("xdg-open: " + opener_failure_reason(errors, code));
      failed(std::string(kNoFileManagerText));
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, failed](QProcess::ProcessError e) {
      // Other errors are left alone: a crash is followed by `finished`, which reports it and frees
      // the process. Handling it here too would report twice.
      if (e != QProcess::FailedToStart) return;
      const std::string why = process->errorString().toStdString();
      process->deleteLater();
      failed(why + ".");
    });
    // Started only after both handlers are connected, so that an early failure is not missed.
    process->start(opener, {path});
#endif
  }

  void pick(const std::string& title, const std::filesystem::path& start,
            std::function<void(std::optional<std::filesystem::path>)> chosen) override {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("zenity"));
    if (program.isEmpty()) {
      print_err("No folder picker is installed (zenity); set the folder with the rec_folder setting.");
      return chosen(std::nullopt);
    }
    auto* process = new QProcess();
    QObject::connect(process, &QProcess::finished, process, [process, chosen](int code, QProcess::ExitStatus status) {
      const QString out = QString::fromUtf8(process->readAllStandardOutput()).trimmed();
      process->deleteLater();
      // Cancelling ends zenity with a non-zero code, so it gives nothing, as a crash or empty
      // output does. The trimming above removes the line break that follows the printed path.
      if (status != QProcess::NormalExit || code != 0 || out.isEmpty()) return chosen(std::nullopt);
      chosen(std::filesystem::path(out.toStdString()));
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, chosen](QProcess::ProcessError e) {
      if (e != QProcess::FailedToStart) return;
      process->deleteLater();
      chosen(std::nullopt);
    });
    QStringList args = {QStringLiteral("--file-selection"), QStringLiteral("--directory"),
                        QStringLiteral("--title=") + QString::fromStdString(title)};
    // Joining with an empty part adds a closing separator, /srv/rec becoming /srv/rec/, so the
    // dialog starts inside the folder rather than beside it.
    if (!start.empty()) args << QStringLiteral("--filename=") + QString::fromStdString((start / "").string());
    process->start(program, args);
  }
};

}  // namespace

std::unique_ptr<FolderAccess> desktop_folder_access() { return std::make_unique<DesktopFolders>(); }

std::string opener_failure_reason(const std::string& error_output, int exit_code) {
  std::string last;
  size_t begin = 0;
  // The bound includes the size so that text after the last line break is read too. For "a\nb\n"
  // the passes see "a", "b" and an empty line, which is skipped, so "b" is returned. Empty output
  // makes one pass and falls through to the exit code.
  while (begin <= error_output.size()) {
    size_t end = error_output.find('\n', begin);
    if (end == std::string::npos) end = error_output.size();
    const std::string line(trim(std::string_view(error_output).substr(begin, end - begin)));
    if (!line.empty()) last = line;
    begin = end + 1;
  }
  if (!last.empty()) return last;
  return "the file manager ended with code " + std::to_string(exit_code) + ".";
}

void make_and_open_folder(DialogsScreen& window, const std::filesystem::path& folder) {
  const auto failed = guarded(window, [](const ScreenSet<DialogsScreen>& s, std::string why) {
    show_toast(s.dialogs, to_qstring("Could not open the folder: " + why));
  });
  // Two codes, so that the directory test cannot overwrite the reason left by create_directories.
  // What counts is whether the folder is there afterwards, not whether this call made it.
  std::error_code ec, probe;
  std::filesystem::create_directories(folder, ec);
  if (!std::filesystem::is_directory(folder, probe)) {
    if (!ec) return failed("a file stands where the folder should be.");
    std::string why = ec.message();
    // The reason lands in the middle of a sentence: "Permission denied" becomes "permission
    // denied". The cast is needed because tolower is undefined for negative char values.
    if (!why.empty()) why[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(why[0])));
    return failed("it could not be made (" + why + ").");
  }
  desktop_folder_access()->open(folder, failed);
}

}  // namespace kr
