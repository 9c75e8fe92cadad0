// A file dropped anywhere on the main window reaches the application as its address.
#include <gtest/gtest.h>

#include <QDropEvent>
#include <QMimeData>
#include <QQuickWindow>
#include <QTest>
#include <QUrl>
#include <vector>

#include "fonts.h"
#include "main_window.h"
#include "main_window_handle.h"

namespace kr::test {
namespace {

// The drag as a file manager makes it: it enters, moves over the window, and is let go.
void drop_on(QQuickWindow* window, const QUrl& url, QPoint at) {
  QMimeData data;
  data.setUrls({url});
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(window, &enter);
  QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(window, &move);
  QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(window, &drop);
}

TEST(PlaylistDrop, AFileDroppedOnTheWindowIsHandedOnByItsAddress) {
  ASSERT_TRUE(register_ui_fonts().has_value());
  auto built = new_main_window();
  ASSERT_TRUE(built.has_value()) << built.error().toStdString();
  std::unique_ptr<MainWindowHandle> handle = std::move(*built);
  std::vector<QString> dropped;
  handle->iface->on_playlist_file_dropped([&](const QString& address) { dropped.push_back(address); });
  handle->iface->set_startup_flag(false);
  handle->window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(handle->window));
  // On the sign-in screen and on the live page alike.
  const QUrl file = QUrl::fromLocalFile("/home/anna/My channels.m3u");
  handle->iface->set_sign_in_needed(true);
  QCoreApplication::processEvents();
  drop_on(handle->window, file, QPoint(200, 200));
  handle->iface->set_sign_in_needed(false);
  QCoreApplication::processEvents();
  drop_on(handle->window, file, QPoint(handle->window->width() / 2, handle->window->height() / 2));
  EXPECT_EQ(dropped, (std::vector<QString>{file.toString(), file.toString()}));
}

}  // namespace
}  // namespace kr::test
