// The picker and the PIN dialog in the whole window: created and dropped with their properties, and the keys
// handed from the window to the picker, from the picker to the dialog over it, and back.
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QTest>

#include "fonts.h"
#include "main_window_handle.h"
#include "record_model.h"

namespace kr::test {
namespace {

struct PinLayersTest : testing::Test {
  void SetUp() override {
    ASSERT_TRUE(register_ui_fonts().has_value());
    auto built = new_main_window();
    ASSERT_TRUE(built.has_value()) << built.error().toStdString();
    handle = std::move(*built);
    w().set_startup_flag(false);
    w().on_key_pressed([this](int, const QString& text, int) {
      raised.push_back("window " + text.toStdString());
      return true;
    });
    w().on_press_pin_key([this](const QString& k) { raised.push_back("pin " + k.toStdString()); });
    w().on_close_profile_picker([this] {
      raised.push_back("close picker");
      w().set_profile_picker_open(false);
    });
    w().on_cancel_pin_prompt([this] {
      raised.push_back("cancel pin");
      w().set_pin_prompt_open(false);
    });
    handle->window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(handle->window));
    settle();
  }
  MainWindow& w() { return *handle->iface; }
  // Through the item tree: the layers are not QObject children of the window.
  QQuickItem* layer(const char* name, QQuickItem* from = nullptr) {
    for (QQuickItem* child : (from ? from : handle->window->contentItem())->childItems()) {
      if (child->objectName() == QLatin1String(name)) return child;
      if (QQuickItem* found = layer(name, child)) return found;
    }
    return nullptr;
  }
  void settle() {
    QCoreApplication::processEvents();
    QTest::qWait(20);
  }
  void key(Qt::Key k) {
    QTest::keyClick(handle->window, k);
    settle();
  }
  std::unique_ptr<MainWindowHandle> handle;
  std::vector<std::string> raised;
};

TEST_F(PinLayersTest, KeysGoToThePickerThenTheDialogThenBack) {
  w().set_profile_picker_by_user(true);
  w().set_profile_picker_open(true);
  settle();
  ASSERT_TRUE(layer("layer_profile_picker")->property("item").value<QQuickItem*>());
  w().set_pin_prompt_open(true);
  settle();
  QQuickItem* dialog = layer("layer_pin_dialog")->property("item").value<QQuickItem*>();
  ASSERT_TRUE(dialog);
  // The dialog covers the content area under the menu row, as wide as the window.
  EXPECT_EQ(dialog->mapToScene(QPointF(0, 0)), QPointF(0, 40));
  EXPECT_EQ(dialog->size(), QSizeF(handle->window->width(), handle->window->height() - 40));
  key(Qt::Key_7);
  key(Qt::Key_Escape);
  EXPECT_FALSE(layer("layer_pin_dialog")->property("item").value<QQuickItem*>());
  // Escape now closes the picker, which was under the dialog; then the window has the keys again.
  key(Qt::Key_Escape);
  key(Qt::Key_3);
  EXPECT_EQ(raised, (std::vector<std::string>{"pin 7", "cancel pin", "close picker", "window 3"}));
}

TEST_F(PinLayersTest, AtStartThePickerLeavesEscapeToTheWindow) {
  w().set_profile_picker_by_user(false);
  w().set_profile_picker_open(true);
  settle();
  key(Qt::Key_Escape);
  EXPECT_TRUE(w().get_profile_picker_open());
  // The key went on past the picker, to the window's key scope, which stands aside while the picker has the
  // focus: the live page behind it takes no keys.
  EXPECT_TRUE(raised.empty());
}

}  // namespace
}  // namespace kr::test
