#pragma once
// The platform's save dialog, shown without blocking the window: the answer comes later through a callback.

#include <QObject>
#include <QPointer>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace kr {

using SaveAnswer = std::function<void(std::optional<std::filesystem::path>)>;

// Opens the dialog over the program's window with `title`, the proposed file name and, when given, the
// starting folder; `done` gets the chosen path, or none when the dialog was cancelled or cannot be shown.
void ask_save_path(const std::string& title, const std::string& proposed_name,
                   const std::optional<std::filesystem::path>& start_folder, SaveAnswer done);

// Hands the dialog's answer on once, then goes with the dialog.
class SaveDialogRelay : public QObject {
  Q_OBJECT

 public:
  SaveDialogRelay(QObject* dialog, SaveAnswer done) : QObject(dialog), dialog_(dialog), done_(std::move(done)) {}

 public Q_SLOTS:
  void accepted();
  void rejected();

 private:
  void finish(std::optional<std::filesystem::path> path);
  QPointer<QObject> dialog_;
  SaveAnswer done_;
};

}  // namespace kr
