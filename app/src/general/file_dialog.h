#pragma once
// The one file dialog of the program (open or save), shown without blocking the window: the answer comes
// later through a callback. A dialog that cannot be shown answers at once with a sentence saying so.

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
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

// A name typed into a dialog's file name field, taken as desktop dialogs take it: a whole path as it is, "~"
// as the home folder, anything else inside the folder the dialog shows.
std::filesystem::path typed_file_path(const std::string& typed, const std::filesystem::path& folder,
                                      const std::filesystem::path& home);

// What an open dialog says of a chosen path that is no file: "The folder “…” does not exist." or "There is no
// file “…”.".
std::string missing_file_sentence(const std::filesystem::path& file);

// "the folder “…” does not exist" when the folder that would hold `file` is not there: the cause a failed
// save names, as the system's own "No such file or directory" does not say which folder.
std::optional<std::string> missing_folder_text(const std::filesystem::path& file);

// The path last typed into a drawn dialog's field, while it is still the dialog's choice. The open dialog keeps
// no choice of a file that does not exist, and such a typed path is answered with a sentence.
using TypedPath = std::shared_ptr<std::optional<std::filesystem::path>>;

// Hands the dialog's answer on once, then goes with the dialog.
class FileDialogRelay : public QObject {
  Q_OBJECT

 public:
  FileDialogRelay(QObject* dialog, bool save, TypedPath typed, FileAnswerDone done)
      : QObject(dialog), dialog_(dialog), save_(save), typed_(std::move(typed)), done_(std::move(done)) {}

 public Q_SLOTS:
  void accepted();
  void rejected();

 private:
  void finish(FileAnswer answer);
  QPointer<QObject> dialog_;
  bool save_;
  TypedPath typed_;
  FileAnswerDone done_;
};

// The drawn dialog's file name field. The toolkit makes any typed text a name inside the folder shown, so
// "/some/folder/b.json" would become "<folder>//some/folder/b.json": the typed text is taken as a path instead,
// on Return (which then presses the accept button, as a click on it does) and when the field is left. The open
// dialog's toolkit side refuses, with a warning of its own, a file that is not there: a path that names nothing
// is kept from it, and the accept button then says what is missing in a line of the dialog's own (the dialog
// stays open with what was typed); where no such line can be added it answers with `names_nothing`.
class TypedNameTaker : public QObject {
  Q_OBJECT

 public:
  TypedNameTaker(QObject* field, QObject* drawn, QObject* button, TypedPath typed, bool open)
      : QObject(field), typed_(std::move(typed)), field_(field), drawn_(drawn), button_(button), open_(open) {}

 public Q_SLOTS:
  void returned();
  void left();
  void accept_pressed();
  // A row picked, or a folder opened: the typed path is no longer the choice.
  void chosen_elsewhere();

 Q_SIGNALS:
  void names_nothing();

 private:
  void take(const QString& typed);
  bool names_nothing_here() const;
  void say(const QString& sentence);
  TypedPath typed_;
  QPointer<QObject> field_;
  QPointer<QObject> drawn_;
  QPointer<QObject> button_;
  QPointer<QObject> note_;
  bool open_;
};

// Names each row of the drawn dialog's list after its file or folder, as the toolkit leaves them nameless.
class RowNamer : public QObject {
  Q_OBJECT

 public:
  explicit RowNamer(QObject* rows) : QObject(rows), rows_(rows) {}

 public Q_SLOTS:
  void name_rows();
  void name_sender();

 private:
  QPointer<QObject> rows_;
};

}  // namespace kr
