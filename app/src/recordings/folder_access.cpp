#include "recordings/folder_access.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include "main/scripted_steps.h"

namespace kr {

namespace {

class DesktopFolders final : public FolderAccess {
 public:
  void open(const std::filesystem::path& folder) override {
    // The platform opener, never a shell.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder.string()))))
      print_err("The folder could not be opened: " + folder.string());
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
    if (!start.empty()) args << QStringLiteral("--filename=") + QString::fromStdString((start / "").string());
    process->start(program, args);
  }
};

std::shared_ptr<FolderAccess>& slot() {
  static std::shared_ptr<FolderAccess> access = std::make_shared<DesktopFolders>();
  return access;
}

}  // namespace

FolderAccess& folder_access() { return *slot(); }

void set_folder_access_for_tests(std::shared_ptr<FolderAccess> access) {
  slot() = access ? std::move(access) : std::make_shared<DesktopFolders>();
}

void make_and_open_folder(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (std::filesystem::is_directory(folder, ec)) folder_access().open(folder);
}

}  // namespace kr
