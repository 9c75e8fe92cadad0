// GoogleTest main for the Qt tests: one QGuiApplication on the offscreen platform for the whole run.
#include <QtQml/qqmlextensionplugin.h>
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QQuickWindow>
#include <cstdlib>

#include "wiring/flows.h"

Q_IMPORT_QML_PLUGIN(KorvantePlugin)

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // Set here, not by CTest: gtest_discover_tests splits a list of variables, so only the first would arrive.
  // No test reaches the person's keyring or starts a sync on the network; the real keyring's tests unset it.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ::setenv("KR_SECRETS", "memory", 0);
  ::setenv("KR_SYNC", "off", 0);
  // No OpenGL on the offscreen platform: the window tests draw with the software renderer.
  QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
  QGuiApplication app(argc, argv);
  // The modules' hooks, as the program fills them when it wires its window.
  kr::install_module_hooks(kr::ModuleStates{});
  return RUN_ALL_TESTS();
}
