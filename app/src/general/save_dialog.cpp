#include "general/save_dialog.h"

#include <QDir>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QUrl>

namespace kr {

void SaveDialogRelay::accepted() {
  const QUrl url = dialog_ ? dialog_->property("selectedFile").toUrl() : QUrl();
  finish(url.isLocalFile() ? std::optional(std::filesystem::path(url.toLocalFile().toStdString())) : std::nullopt);
}

void SaveDialogRelay::rejected() { finish(std::nullopt); }

void SaveDialogRelay::finish(std::optional<std::filesystem::path> path) {
  if (auto done = std::exchange(done_, nullptr)) done(std::move(path));
  if (dialog_) dialog_->deleteLater();
}

void ask_save_path(const std::string& title, const std::string& proposed_name,
                   const std::optional<std::filesystem::path>& start_folder, SaveAnswer done) {
  QQuickWindow* parent = nullptr;
  for (QWindow* w : QGuiApplication::topLevelWindows())
    if (auto* quick = qobject_cast<QQuickWindow*>(w); quick && qmlEngine(quick)) parent = quick;
  if (!parent) return done(std::nullopt);
  QQmlComponent component(qmlEngine(parent));
  component.setData("import QtQuick\nimport QtQuick.Dialogs\nFileDialog { fileMode: FileDialog.SaveFile }", QUrl());
  QObject* dialog = component.create();
  if (!dialog) return done(std::nullopt);
  dialog->setParent(parent);
  dialog->setProperty("parentWindow", QVariant::fromValue(static_cast<QWindow*>(parent)));
  dialog->setProperty("title", QString::fromStdString(title));
  const QString folder = start_folder ? QString::fromStdString(start_folder->string()) : QDir::homePath();
  dialog->setProperty("currentFolder", QUrl::fromLocalFile(folder));
  dialog->setProperty("selectedFile",
                      QUrl::fromLocalFile(QDir(folder).filePath(QString::fromStdString(proposed_name))));
  auto* relay = new SaveDialogRelay(dialog, std::move(done));
  QObject::connect(dialog, SIGNAL(accepted()), relay, SLOT(accepted()));
  QObject::connect(dialog, SIGNAL(rejected()), relay, SLOT(rejected()));
  QMetaObject::invokeMethod(dialog, "open");
}

}  // namespace kr
