#pragma once
// The one file dialog of the program (open or save), shown without blocking the window: the answer comes
// later through a callback. A dialog that cannot be shown answers at once with a sentence saying so.

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kr {

class WindowScreen;

struct FileDialogAsk {
  bool save = true;  // false: pick an existing file to open
  std::string title;
  std::string proposed_name;  // save only
  std::optional<std::filesystem::path> start_folder;
  std::vector<std::string> name_filters;  // "KORVANTE backup (*.json)"
};

// The chosen path, none when the user cancelled, or why no dialog could be shown.
using FileAnswer = std::expected<std::optional<std::filesystem::path>, std::string>;
using FileAnswerDone = std::function<void(FileAnswer)>;

// Opens the dialog over the program's main window; `done` runs once.
void ask_file(WindowScreen& window, const FileDialogAsk& ask, FileAnswerDone done);

// The sentence for a dialog that could not open; `detail` is what the toolkit said, when it said anything.
std::string file_dialog_failure_text(const std::string& detail);

// The file a dialog's selected address names, when it names a local file.
std::optional<std::filesystem::path> chosen_file_path(const QUrl& url);

// Hands the dialog's answer on once, then goes with the dialog.
class FileDialogRelay : public QObject {
  Q_OBJECT

 public:
  FileDialogRelay(QObject* dialog, FileAnswerDone done) : QObject(dialog), dialog_(dialog), done_(std::move(done)) {}

 public Q_SLOTS:
  void accepted();
  void rejected();

 private:
  void finish(FileAnswer answer);
  QPointer<QObject> dialog_;
  FileAnswerDone done_;
};

// Return in a drawn dialog's file name field: a click on its accept button.
class ReturnAccepts : public QObject {
  Q_OBJECT

 public:
  ReturnAccepts(QObject* field, QObject* button) : QObject(field), button_(button) {}

 public Q_SLOTS:
  void accept() {
    if (button_) QMetaObject::invokeMethod(button_, "clicked");
  }

 private:
  QPointer<QObject> button_;
};

}  // namespace kr
