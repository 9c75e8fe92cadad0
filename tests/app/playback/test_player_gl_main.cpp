// GoogleTest main for the video tests: one QGuiApplication on the X server (Xvfb with Mesa's software
// OpenGL), the scene graph forced to OpenGL and to the basic render loop, as the program runs.
#include <QtQml/qqmlextensionplugin.h>
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QQuickWindow>

Q_IMPORT_QML_PLUGIN(KorvantePlugin)

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  qputenv("QSG_RENDER_LOOP", "basic");
  QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
  QGuiApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
