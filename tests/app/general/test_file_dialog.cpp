// The program's one file dialog, opened for real over a window on the offscreen platform, and the sentence
// it answers with when it cannot open.
#include <gtest/gtest.h>

#include <QColor>
#include <QCoreApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QUrl>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>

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
  MainWindow iface{nullptr};
  Theme theme{nullptr};
  QQmlEngine engine;
  std::unique_ptr<QQuickWindow> window;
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
