// The cover under a modal dialog: what lies beneath leaves the accessibility tree while the dialog is up
// and comes back as its own markup says when it goes.
#include <gtest/gtest.h>

#include "component_harness.h"

namespace kr::test {
namespace {

constexpr const char* kLayers = R"(
Item {
    id: scope
    property bool note_shown: false
    property bool dialog_up: false
    property bool extra: false
    ModalCover { objectName: "cover"; scope: scope; top: scope.dialog_up ? dialog : null }
    Item {
        Text { text: "Beneath"; Accessible.role: Accessible.StaticText; Accessible.name: text }
        Text {
            text: "Note"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            Accessible.ignored: !scope.note_shown
        }
        Loader {
            active: scope.extra
            sourceComponent: Text { text: "Late"; Accessible.role: Accessible.StaticText; Accessible.name: text }
        }
    }
    Item {
        id: dialog
        Text { text: "Dialog"; Accessible.role: Accessible.StaticText; Accessible.name: text }
    }
    Text { text: "Above"; Accessible.role: Accessible.StaticText; Accessible.name: text }
}
)";

std::vector<QString> names(const ComponentHarness& h) {
  std::vector<QString> out;
  for (const AccessibleNode& n : h.accessible_nodes()) out.push_back(n.name);
  return out;
}

using Names = std::vector<QString>;

TEST(ModalCover, HidesTheLayersBeneathTheDialogAndGivesBackWhatTheMarkupSays) {
  ComponentHarness h;
  QQuickItem* root = h.load_qml(kLayers);
  ASSERT_NE(root, nullptr);
  h.settle();
  EXPECT_EQ(names(h), (Names{"Beneath", "Dialog", "Above"}));

  h.set(root, "dialog_up", true);
  h.settle();
  EXPECT_EQ(names(h), (Names{"Dialog", "Above"}));

  // Beneath the dialog the note's own binding shows it, and a text is made: neither reaches the tree.
  h.set(root, "note_shown", true);
  h.set(root, "extra", true);
  h.wait(700);
  EXPECT_EQ(names(h), (Names{"Dialog", "Above"}));

  // The dialog goes: everything beneath is back, the note as its binding says.
  h.set(root, "dialog_up", false);
  h.settle();
  EXPECT_EQ(names(h), (Names{"Beneath", "Note", "Late", "Dialog", "Above"}));
  EXPECT_EQ(h.get(root->findChild<QObject*>("cover"), "hidden_count").toInt(), 0);
  h.set(root, "note_shown", false);
  h.settle();
  EXPECT_EQ(names(h), (Names{"Beneath", "Late", "Dialog", "Above"}));
}

// A dialog drawn in the window's popup overlay (the file dialogs) lies above every layer: all of the window
// is covered but the overlay, whatever the top layer says, and all of it comes back when it goes.
TEST(ModalCover, WholeCoversEverythingButThePopupOverlay) {
  ComponentHarness h;
  QQuickItem* root = h.load_qml(R"(
import QtQuick.Controls
Item {
    id: page
    property bool file_dialog: false
    ModalCover {
        objectName: "cover"
        scope: page.Window.window ? page.Window.window.contentItem : null
        whole: page.file_dialog
    }
    Text { text: "Page"; Accessible.role: Accessible.StaticText; Accessible.name: text }
    Popup {
        objectName: "popup"
        Text { text: "File name"; Accessible.role: Accessible.StaticText; Accessible.name: text }
    }
}
)");
  ASSERT_NE(root, nullptr);
  QObject* popup = root->findChild<QObject*>("popup");
  ASSERT_NE(popup, nullptr);
  QMetaObject::invokeMethod(popup, "open");
  h.settle();
  EXPECT_EQ(names(h), (Names{"Page", "File name"}));
  h.set(root, "file_dialog", true);
  h.settle();
  EXPECT_EQ(names(h), (Names{"File name"}));
  h.set(root, "file_dialog", false);
  h.settle();
  EXPECT_EQ(names(h), (Names{"Page", "File name"}));
}

}  // namespace
}  // namespace kr::test
