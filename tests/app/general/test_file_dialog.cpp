// The program's one file dialog, opened for real over a window on the offscreen platform, and the sentence
// it answers with when it cannot open.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QUrl>
#include <memory>

#include "engine_binding.h"
#include "general/file_dialog.h"
#include "main_window.h"
#include "support/temp_dir.h"

namespace kr::test {
namespace {

constexpr const char* kCannotOpen = "The file dialog could not open on this computer";

// The main window's interface with a real Quick window of its own engine, as the program makes it.
struct WindowWithEngine {
  WindowWithEngine() {
    bind_to_engine(&engine, "MainWindow", &iface);
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nWindow { width: 800; height: 600 }\n", QUrl());
    window.reset(qobject_cast<QQuickWindow*>(component.create()));
  }
  QObject* open_dialog() const {
    for (QObject* child : window->children())
      if (child->property("fileMode").isValid() && child->property("visible").toBool()) return child;
    return nullptr;
  }
  MainWindow iface{nullptr};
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

}  // namespace
}  // namespace kr::test
