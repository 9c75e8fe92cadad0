// The program's one file dialog, opened for real over a window on the offscreen platform, and the sentence
// it answers with when it cannot open.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QColor>
#include <QCoreApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QUrl>
#include <QtGlobal>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine_binding.h"
#include "general/file_dialog.h"
#include "main_window.h"
#include "support/temp_dir.h"
#include "theme.h"

namespace kr::test {
namespace {

constexpr const char* kCannotOpen = "The file dialog could not open on this computer";

// The main window's interface with a real Quick window of its own engine, as the program makes it.
struct WindowWithEngine {
  explicit WindowWithEngine(int width = 800, int height = 600) {
    bind_to_engine(&engine, "MainWindow", &iface);
    bind_to_engine(&engine, "Theme", &theme);
    QQmlComponent component(&engine);
    component.setData(
        QStringLiteral("import QtQuick\nWindow { width: %1; height: %2 }\n").arg(width).arg(height).toUtf8(), QUrl());
    window.reset(qobject_cast<QQuickWindow*>(component.create()));
  }
  QObject* open_dialog() const {
    for (QObject* child : window->children())
      if (child->property("fileMode").isValid() && child->property("visible").toBool()) return child;
    return nullptr;
  }
  // An item of the drawn dialog by its object name.
  QQuickItem* drawn(const QString& name, QQuickItem* from = nullptr) const {
    if (!from) from = window->contentItem();
    if (from->objectName() == name) return from;
    for (QQuickItem* child : from->childItems())
      if (QQuickItem* found = drawn(name, child)) return found;
    return nullptr;
  }
  // Opens the program's dialog over this window and shows the window; the answer lands in `answer`.
  void ask(bool save, const std::filesystem::path& folder, const std::string& proposed = {}) {
    FileDialogAsk a;
    a.save = save;
    a.proposed_name = proposed;
    a.start_folder = folder;
    ask_file(iface, a, [this](FileAnswer got) { answer = std::move(got); });
    window->show();
  }
  std::optional<FileAnswer> answer;
  // A button of the drawn dialog by its text.
  QQuickItem* button(const QString& text, QQuickItem* from = nullptr) const {
    if (!from) from = window->contentItem();
    if (from->inherits("QQuickAbstractButton") && from->property("text").toString() == text) return from;
    for (QQuickItem* child : from->childItems())
      if (QQuickItem* found = button(text, child)) return found;
    return nullptr;
  }
  // Runs the window's events until `done` holds; false when 5 s pass first.
  static bool until(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }
  MainWindow iface{nullptr};
  Theme theme{nullptr};
  QQmlEngine engine;
  std::unique_ptr<QQuickWindow> window;
};

// The drawn dialog's own object (the popup that holds the field), where the toolkit keeps the typed choice.
QObject* drawn_dialog_of(QQuickItem* field) {
  QQuickItem* popup = field;
  while (popup->parentItem() && !popup->inherits("QQuickPopupItem")) popup = popup->parentItem();
  return popup->parent();
}

// Text typed into the field, then Return: a Qt 6.4 field raises `editingFinished`, then `accepted`; by then the
// field shows only the taken file's name, and it is left again as the dialog closes.
void type_and_return(QQuickItem* field, const std::string& text) {
  field->setProperty("text", QString::fromStdString(text));
  QMetaObject::invokeMethod(field, "editingFinished");
  QMetaObject::invokeMethod(field, "editingFinished");
  QMetaObject::invokeMethod(field, "accepted");
}

// The toolkit's warnings while it lives, still printed as before.
class HeardWarnings {
 public:
  HeardWarnings() {
    heard_ = &lines_;
    previous_ = qInstallMessageHandler(hear);
  }
  ~HeardWarnings() {
    qInstallMessageHandler(previous_);
    heard_ = nullptr;
  }
  HeardWarnings(const HeardWarnings&) = delete;
  HeardWarnings& operator=(const HeardWarnings&) = delete;
  // The toolkit's own word on a chosen file, which the dialog's sentence says better.
  std::vector<std::string> about_the_chosen_file() const {
    std::vector<std::string> out;
    for (const std::string& l : lines_)
      if (l.find("selected file") != std::string::npos) out.push_back(l);
    return out;
  }

 private:
  static void hear(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (heard_ && type != QtDebugMsg && type != QtInfoMsg) heard_->push_back(text.toStdString());
    if (previous_) previous_(type, context, text);
  }
  static inline std::vector<std::string>* heard_ = nullptr;
  static inline QtMessageHandler previous_ = nullptr;
  std::vector<std::string> lines_;
};

// Sets HOME for one test and puts the runner's back.
class HomeFolder {
 public:
  explicit HomeFolder(const std::filesystem::path& home) {
    if (const char* was = std::getenv("HOME")) was_ = was;
    setenv("HOME", home.c_str(), 1);
  }
  ~HomeFolder() {
    if (was_)
      setenv("HOME", was_->c_str(), 1);
    else
      unsetenv("HOME");
  }
  HomeFolder(const HomeFolder&) = delete;
  HomeFolder& operator=(const HomeFolder&) = delete;

 private:
  std::optional<std::string> was_;
};

TEST(FileDialog, WithoutAWindowTheAnswerSaysWhyNoDialogOpened) {
  MainWindow iface{nullptr};
  std::optional<FileAnswer> answer;
  FileDialogAsk ask;
  ask.title = "Save a backup";
  ask_file(iface, ask, [&](FileAnswer a) { answer = std::move(a); });
  ASSERT_TRUE(answer.has_value());
  ASSERT_FALSE(answer->has_value());
  EXPECT_TRUE(answer->error().starts_with(kCannotOpen)) << answer->error();
  EXPECT_TRUE(answer->error().ends_with(".")) << answer->error();
}

TEST(FileDialog, TheFailureSentenceNamesWhatTheToolkitLacked) {
  EXPECT_EQ(file_dialog_failure_text(""), std::string(kCannotOpen) + ".");
  EXPECT_EQ(file_dialog_failure_text("module \"Qt.labs.folderlistmodel\" is not installed"),
            std::string(kCannotOpen) + " (module \"Qt.labs.folderlistmodel\" is not installed).");
}

// A name typed into the drawn save dialog comes back as a bare path: it is the chosen file all the same.
TEST(FileDialog, TheChosenAddressBecomesALocalPath) {
  const std::pair<QUrl, std::optional<std::filesystem::path>> cases[] = {
      {QUrl::fromLocalFile("/home/anna/backup one.json"), "/home/anna/backup one.json"},
      {QUrl("/home/anna/picked.json"), "/home/anna/picked.json"},
      {QUrl::fromLocalFile("/home/anna/r\u00e9sum\u00e9.txt"), "/home/anna/r\u00e9sum\u00e9.txt"},
      {QUrl("http://example.com/a.json"), std::nullopt},
      {QUrl("picked.json"), std::nullopt},
      {QUrl(), std::nullopt},
  };
  for (const auto& [url, path] : cases) EXPECT_EQ(chosen_file_path(url), path) << url.toString().toStdString();
}

TEST(FileDialog, ATypedNameIsTakenAsADesktopDialogTakesIt) {
  const std::filesystem::path folder = "/home/anna/Documents";
  const std::filesystem::path home = "/home/anna";
  const std::pair<std::string, std::filesystem::path> cases[] = {
      {"backup.json", "/home/anna/Documents/backup.json"},
      {"old/backup.json", "/home/anna/Documents/old/backup.json"},
      {"/srv/share/backup.json", "/srv/share/backup.json"},
      {"/srv/share/../keep/./backup.json", "/srv/keep/backup.json"},
      {"~/backup.json", "/home/anna/backup.json"},
      {"~", "/home/anna"},
      {"~bob/backup.json", "/home/anna/Documents/~bob/backup.json"},
      {"../backup.json", "/home/anna/backup.json"},
  };
  for (const auto& [typed, path] : cases) EXPECT_EQ(typed_file_path(typed, folder, home), path) << typed;
}

TEST(FileDialog, AMissingFolderIsNamed) {
  TempDir dir;
  EXPECT_EQ(missing_folder_text(dir.file("b.json")), std::nullopt);
  EXPECT_EQ(missing_folder_text(dir.file("gone") / "b.json"),
            "the folder \u201c" + dir.file("gone").string() + "\u201d does not exist");
  // A file where the folder should be is no folder either.
  std::ofstream(dir.file("plain")) << "x";
  EXPECT_EQ(missing_folder_text(dir.file("plain") / "b.json"),
            "the folder \u201c" + dir.file("plain").string() + "\u201d does not exist");
}

// The drawn dialogs' file name field, with text typed and then Return pressed, or the field left (focus
// moving on to the accept button, then its click): Return in a Qt 6.4 field raises `editingFinished`, then
// `accepted`; a field that is left raises `editingFinished` alone. A whole path and "~/…" are taken as typed,
// in the save dialog and in the open one.
TEST(FileDialog, ATypedPathIsTheChoiceInBothDialogs) {
  TempDir dir;
  const std::filesystem::path start = dir.file("start");
  const std::filesystem::path elsewhere = dir.file("elsewhere");
  const std::filesystem::path home = dir.file("home");
  for (const auto& folder : {start, elsewhere, home}) std::filesystem::create_directories(folder);
  std::ofstream(elsewhere / "picked.json") << "{}";
  std::ofstream(home / "picked.json") << "{}";
  HomeFolder home_folder(home);
  struct Case {
    bool save;
    bool by_return;
    std::string typed;
    std::filesystem::path chosen;
  } cases[] = {
      {true, true, (elsewhere / "typed.json").string(), elsewhere / "typed.json"},
      {true, false, (elsewhere / "typed.json").string(), elsewhere / "typed.json"},
      {true, true, "~/typed.json", home / "typed.json"},
      {true, false, "~/typed.json", home / "typed.json"},
      {true, true, "bare.json", start / "bare.json"},
      {false, true, (elsewhere / "picked.json").string(), elsewhere / "picked.json"},
      {false, false, "~/picked.json", home / "picked.json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "save " << c.save << " return " << c.by_return << " typed " << c.typed);
    HeardWarnings warnings;
    WindowWithEngine w(1440, 900);
    ASSERT_TRUE(w.window);
    w.ask(c.save, start, "proposed.json");
    QQuickItem* field = w.drawn("fileNameTextField");
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->isVisible()) << "no field to type a path into";
    if (c.by_return) {
      type_and_return(field, c.typed);
    } else {
      field->setProperty("text", QString::fromStdString(c.typed));
      QMetaObject::invokeMethod(field, "editingFinished");
      // The accept button's click, as the button box hears it.
      QQuickItem* button = w.button(c.save ? "Save" : "Open");
      ASSERT_NE(button, nullptr);
      QMetaObject::invokeMethod(button, "clicked");
    }
    ASSERT_TRUE(WindowWithEngine::until([&] { return w.answer.has_value(); })) << "the dialog did not answer";
    ASSERT_TRUE(w.answer->has_value()) << w.answer->error();
    EXPECT_EQ(w.answer->value(), c.chosen);
    EXPECT_EQ(warnings.about_the_chosen_file(), std::vector<std::string>{});
  }
}

// Return on a typed folder opens it, as a click on a folder's row does; a path that names nothing in the open
// dialog is named inside the dialog, which stays open with it until a file that is there is typed.
TEST(FileDialog, ATypedFolderOpensAndAMissingOneIsNamed) {
  TempDir dir;
  const std::filesystem::path other = dir.file("other");
  std::filesystem::create_directories(other);
  {
    WindowWithEngine w(1440, 900);
    w.ask(true, dir.path(), "b.json");
    QQuickItem* field = w.drawn("fileNameTextField");
    ASSERT_NE(field, nullptr);
    type_and_return(field, other.string());
    QCoreApplication::processEvents();
    EXPECT_FALSE(w.answer.has_value()) << "a folder was taken as the file";
    EXPECT_EQ(drawn_dialog_of(field)->property("currentFolder").toUrl().toLocalFile().toStdString(), other.string());
  }
  const std::pair<std::filesystem::path, std::string> cases[] = {
      {dir.file("gone") / "b.json", "The folder \u201c" + dir.file("gone").string() + "\u201d does not exist."},
      {other / "b.json", "There is no file \u201c" + (other / "b.json").string() + "\u201d."},
  };
  for (const auto& [typed, sentence] : cases) {
    for (const bool by_return : {true, false}) {
      SCOPED_TRACE(testing::Message() << typed << " return " << by_return);
      HeardWarnings warnings;
      WindowWithEngine w(1440, 900);
      w.ask(false, dir.path());
      QQuickItem* field = w.drawn("fileNameTextField");
      ASSERT_NE(field, nullptr);
      if (by_return) {
        type_and_return(field, typed.string());
      } else {
        field->setProperty("text", QString::fromStdString(typed.string()));
        QMetaObject::invokeMethod(field, "editingFinished");
        QQuickItem* open = w.button("Open");
        ASSERT_NE(open, nullptr);
        EXPECT_TRUE(open->isEnabled()) << "nothing to press";
        QMetaObject::invokeMethod(open, "clicked");
      }
      QQuickItem* note = w.drawn("fileDialogNote");
      ASSERT_NE(note, nullptr);
      ASSERT_TRUE(WindowWithEngine::until([&] { return note->isVisible(); }));
      EXPECT_EQ(note->property("text").toString().toStdString(), sentence);
      QAccessibleInterface* said = QAccessible::queryAccessibleInterface(note);
      ASSERT_NE(said, nullptr);
      EXPECT_EQ(said->text(QAccessible::Name).toStdString(), sentence);
      EXPECT_FALSE(w.answer.has_value()) << "the dialog was closed";
      EXPECT_EQ(w.open_dialog() != nullptr, true);
      EXPECT_EQ(field->property("text").toString().toStdString(), typed.string()) << "what was typed stays";
      EXPECT_EQ(warnings.about_the_chosen_file(), std::vector<std::string>{});

      // A file that is there, typed next, is the answer.
      const std::filesystem::path real = dir.file("real.json");
      std::ofstream(real) << "{}";
      type_and_return(field, real.string());
      ASSERT_TRUE(WindowWithEngine::until([&] { return w.answer.has_value(); }));
      ASSERT_TRUE(w.answer->has_value());
      EXPECT_EQ(**w.answer, real);
    }
  }
}

// Each row of the list reads its file's or folder's name to a screen reader, in the folder first shown and in
// one opened from it.
TEST(FileDialog, TheRowsAreNamedForAScreenReader) {
  TempDir dir;
  std::filesystem::create_directories(dir.file("Older backups"));
  std::ofstream(dir.file("picked.json")) << "{}";
  std::ofstream(dir.file("Older backups") / "first.json") << "{}";
  WindowWithEngine w(1440, 900);
  w.ask(false, dir.path());
  QQuickItem* list = w.drawn("fileDialogListView");
  ASSERT_NE(list, nullptr);
  const auto row_names = [&] {
    QStringList names;
    for (QQuickItem* row : list->property("contentItem").value<QQuickItem*>()->childItems())
      if (row->property("fileName").isValid())
        names << QQmlProperty(row, "Accessible.name", qmlContext(row)).read().toString();
    names.sort();
    return names;
  };
  const QStringList first{"Older backups", "picked.json"};
  EXPECT_TRUE(WindowWithEngine::until([&] { return row_names() == first; })) << row_names().join(", ").toStdString();
  drawn_dialog_of(w.drawn("fileNameTextField"))
      ->setProperty("currentFolder", QUrl::fromLocalFile(QString::fromStdString(dir.file("Older backups").string())));
  EXPECT_TRUE(WindowWithEngine::until([&] { return row_names() == QStringList{"first.json"}; }))
      << row_names().join(", ").toStdString();
}

TEST(FileDialog, OpensOverTheWindowAndHandsOnTheChoiceOnce) {
  TempDir dir;
  struct Case {
    bool save;
    bool accept;
  } cases[] = {{true, true}, {true, false}, {false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "save " << c.save << " accept " << c.accept);
    WindowWithEngine w;
    ASSERT_TRUE(w.window);
    int answers = 0;
    std::optional<FileAnswer> answer;
    FileDialogAsk ask;
    ask.save = c.save;
    ask.title = c.save ? "Save a backup" : "Restore a backup";
    ask.proposed_name = "korvante-backup.json";
    ask.start_folder = dir.path();
    ask.name_filters = {"KORVANTE backup (*.json)"};
    ask_file(w.iface, ask, [&](FileAnswer a) {
      ++answers;
      answer = std::move(a);
    });
    EXPECT_FALSE(answer.has_value()) << (answer && !*answer ? answer->error() : "answered at once");
    QObject* dialog = w.open_dialog();
    ASSERT_NE(dialog, nullptr) << "no file dialog is showing";
    EXPECT_EQ(dialog->property("title").toString(), c.save ? "Save a backup" : "Restore a backup");
    EXPECT_EQ(dialog->property("fileMode").toInt(), c.save ? 2 : 0);
    if (c.save) EXPECT_EQ(dialog->property("acceptLabel").toString(), "Save");
    EXPECT_EQ(dialog->property("nameFilters").toStringList(), QStringList{"KORVANTE backup (*.json)"});
    // Accepted as proposed: the save dialog's own choice is the proposed name in the starting folder.
    QMetaObject::invokeMethod(dialog, c.accept ? "accept" : "reject");
    QCoreApplication::processEvents();
    ASSERT_EQ(answers, 1);
    ASSERT_TRUE(answer->has_value()) << answer->error();
    if (c.accept)
      EXPECT_EQ(**answer, dir.file("korvante-backup.json"));
    else
      EXPECT_FALSE(answer->value().has_value());
  }
}

// The drawn save dialog over the program's 1440 × 900 window: dark as the window is, wide enough that the
// proposed dated name shows whole in its field, and counted open (for the screen reader's cover) until
// it is answered.
TEST(FileDialog, TheDrawnDialogWearsTheWindowsColoursAndShowsTheWholeName) {
  TempDir dir;
  WindowWithEngine w(1440, 900);
  ASSERT_TRUE(w.window);
  std::optional<FileAnswer> answer;
  FileDialogAsk ask;
  ask.title = "Save a backup";
  ask.proposed_name = "korvante-backup-20261227-102748.json";
  ask.start_folder = dir.path();
  ask.name_filters = {"KORVANTE backup (*.json)"};
  EXPECT_EQ(w.iface.get_file_dialogs_open(), 0);
  ask_file(w.iface, ask, [&](FileAnswer a) { answer = std::move(a); });
  QObject* dialog = w.open_dialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(w.iface.get_file_dialogs_open(), 1);
  w.window->show();
  QQuickItem* field = w.drawn("fileNameTextField");
  ASSERT_NE(field, nullptr);
  // The dialog lays itself out on the window's next frames.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (field->width() <= 300 && std::chrono::steady_clock::now() < until) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  const double room =
      field->width() - field->property("leftPadding").toDouble() - field->property("rightPadding").toDouble();
  EXPECT_GE(room, field->property("contentWidth").toDouble()) << "the field is " << field->width() << " px";

  QQuickItem* popup = field;
  while (popup->parentItem() && !popup->inherits("QQuickPopupItem")) popup = popup->parentItem();
  ASSERT_TRUE(popup->inherits("QQuickPopupItem"));
  // Inside the window, centred.
  const QRectF box = popup->mapRectToScene(QRectF(0, 0, popup->width(), popup->height()));
  EXPECT_GE(box.left(), 0);
  EXPECT_LE(box.right(), 1440);
  EXPECT_NEAR(box.center().x(), 720, 1.0);
  auto* background = popup->property("background").value<QQuickItem*>();
  ASSERT_NE(background, nullptr);
  EXPECT_EQ(background->property("color").value<QColor>(), w.theme.property("panel").value<QColor>());
  // The header, the footer and the field: dark, with light text.
  auto* palette = popup->property("palette").value<QObject*>();
  ASSERT_NE(palette, nullptr);
  for (const char* role : {"window", "light", "base", "button"})
    EXPECT_LT(palette->property(role).value<QColor>().lightnessF(), 0.2) << role;
  for (const char* role : {"text", "windowText", "buttonText"})
    EXPECT_GT(palette->property(role).value<QColor>().lightnessF(), 0.8) << role;
  EXPECT_GT(field->property("color").value<QColor>().lightnessF(), 0.8);

  QMetaObject::invokeMethod(dialog, "reject");
  QCoreApplication::processEvents();
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(w.iface.get_file_dialogs_open(), 0);
}

}  // namespace
}  // namespace kr::test
