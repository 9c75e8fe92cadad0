// The Backup and Sync sections in-process: the buttons or the restore panel by the chosen file, the status
// line and its colour, the masked passphrase field, the device rows with their dots, and "Sync now".
#include <gtest/gtest.h>

#include <cmath>

#include "component_harness.h"
#include "record_model.h"
#include "sync_records.h"

namespace kr::test {
namespace {

// Fixture for the Backup section. load() registers its callbacks before the section is created,
// and each one just appends a word to raised, so a test can compare which callbacks ran and in
// what order. Nothing here writes back to the window, so a click changes no state unless the
// section itself does it.
struct Backup : testing::Test {
  QQuickItem* load() {
    MainWindow& w = h.main_window();
    w.on_save_backup_clicked([this] { raised.push_back("save"); });
    w.on_pick_backup_file([this] { raised.push_back("pick"); });
    w.on_restore_backup_clicked([this] { raised.push_back("restore"); });
    w.on_clear_restore_choice([this] { raised.push_back("clear"); });
    QQuickItem* root = h.load("BackupSettings", {{"width", 820}}, {860, 1000});
    h.settle();
    return root;
  }
  ComponentHarness h;
  std::vector<std::string> raised;
};

TEST_F(Backup, AnyChosenFileBringsThePanel) {
  QQuickItem* root = load();
  ASSERT_TRUE(root);
  ASSERT_TRUE(h.loaded("backup_buttons"));
  EXPECT_FALSE(h.loaded("restore_panel"));
  EXPECT_FALSE(h.loaded("backup_status"));
  // Kept as the reference height: the last line of the test compares against it once the panel has
  // gone again.
  const double buttons_height = root->implicitHeight();
  EXPECT_NEAR(h.rect_in(h.loaded("backup_buttons")).bottom(), buttons_height, 0.01);
  h.click_item(h.find("backup_save_button"));
  h.click_item(h.find("backup_pick_button"));
  EXPECT_NEAR(h.rect_in(h.find("backup_pick_button")).left() - h.rect_in(h.find("backup_save_button")).right(), 10,
              0.01);
  // A one-letter path and one long enough to wrap: the panel depends on the path being non-empty,
  // not on what it looks like. The second path replaces the first while the panel is open, so the
  // title must follow a change as well.
  for (const char* path : {"x", "/tmp/a very long folder name/that wraps/korvante-backup-20261217-081500.json"}) {
    SCOPED_TRACE(path);
    h.main_window().set_restore_file_path(path);
    h.settle();
    EXPECT_FALSE(h.loaded("backup_buttons"));
    QQuickItem* panel = h.loaded("restore_panel");
    ASSERT_TRUE(panel);
    EXPECT_EQ(h.get(h.find("restore_title"), "text").toString(), QString("Restore %1?").arg(path));
    // The title and the warning may wrap, so their heights are measured here. The remaining 108 px
    // of the panel must be the same for both paths.
    const double t = h.find("restore_title")->height();
    const double m = h.find("restore_warning")->height();
    EXPECT_NEAR(panel->height(), t + m + 108, 0.01);
    EXPECT_EQ(panel->width(), 820);
  }
  // The panel of the second path is still open here. The restore callback only records its name
  // and leaves the path set, so the cancel button is still there for the next click.
  h.click_item(h.find("restore_button"));
  h.click_item(h.find("restore_cancel"));
  EXPECT_EQ(raised, (std::vector<std::string>{"save", "pick", "restore", "clear"}));
  // Cancelling did not empty the path, it only raised "clear". Writing the empty path is the
  // application's part, played here by the test, and that is what brings the buttons back.
  h.main_window().set_restore_file_path("");
  h.settle();
  EXPECT_TRUE(h.loaded("backup_buttons"));
  KR_EXPECT_SOON(std::abs(root->implicitHeight() - buttons_height) < 0.01);
}

TEST_F(Backup, StatusColourFollowsTheErrorFlag) {
  QQuickItem* root = load();
  ASSERT_TRUE(root);
  // Height of the section before any status line, used below to work out how much the line adds.
  const double without = root->implicitHeight();
  // The flag is set before the text to show that an error alone makes no line. Only the text
  // decides whether the line exists; the flag decides its colour.
  h.main_window().set_backup_status_is_error(true);
  h.settle();
  EXPECT_FALSE(h.loaded("backup_status")) << "no text, no line";
  h.main_window().set_backup_status_text("The passphrase needs 8 characters or more (or leave it empty).");
  h.settle();
  QQuickItem* line = h.loaded("backup_status");
  ASSERT_TRUE(line);
  EXPECT_EQ(h.colour(line, "color"), QColor("#FF6B74"));
  // The line adds its own height and a 14 px gap, and the gap must not be counted while there is
  // no line.
  KR_EXPECT_SOON(std::abs(root->implicitHeight() - (without + 14 + line->height())) < 0.01);
  // No settle() follows, so the colour has to change with the flag at once, on the same item.
  h.main_window().set_backup_status_is_error(false);
  EXPECT_EQ(h.colour(line, "color"), QColor("#B4B4BA"));
}

TEST_F(Backup, ThePassphraseIsTypedIntoTheWindowAndNeverExposed) {
  // Written before load(), so the field has to pick up a value that already exists and not just
  // later changes.
  h.main_window().set_backup_passphrase("kept from before");
  ASSERT_TRUE(load());
  QQuickItem* input = h.find("input", h.find("backup_passphrase_field"));
  EXPECT_EQ(h.get(input, "text").toString(), "kept from before") << "the field takes the window's value";
  EXPECT_EQ(h.get(input, "echoMode").toInt(), 2) << "TextInput.Password";
  // Emptied before typing. Otherwise the keys would be added to the earlier value and the
  // comparison with "correct horse" would fail.
  h.main_window().set_backup_passphrase("");
  h.click_item(input);
  for (QChar c : QString("correct horse")) QTest::keyClick(h.window(), c.toLatin1());
  h.settle();
  EXPECT_EQ(h.main_window().get_backup_passphrase(), "correct horse");
  // Part of the phrase is searched for in the name of every accessible node, so a leak through a
  // label or a parent item is caught too, not just one from the field.
  for (const AccessibleNode& n : h.accessible_nodes()) EXPECT_FALSE(n.name.contains("horse")) << n.name.toStdString();
  // The node that speaks for the input must give an empty text even now, while the window holds
  // the typed phrase.
  QQuickItem* access = h.find("input_access", h.find("backup_passphrase_field"));
  EXPECT_EQ(h.get(access, "text").toString(), "");
  h.main_window().set_backup_passphrase("");
  EXPECT_EQ(h.get(input, "text").toString(), "") << "the application empties the field";
}

// Builds one device row. online and same_account choose the dot's colour, and the default status
// is short text for tests that do not look at it.
SyncPeerRowData peer(const QString& name, bool online, bool same, const QString& status = "Phone · synced 1 day ago") {
  SyncPeerRowData p;
  p.name = name;
  p.status = status;
  p.online = online;
  p.same_account = same;
  return p;
}

// Holds a harness and its log without being a gtest fixture, so that a test can create a new one
// for each case of a loop. load() writes the switch state and the rows before the section is
// created.
struct SyncRun {
  QQuickItem* load(bool on, std::vector<SyncPeerRowData> peers) {
    MainWindow& w = h.main_window();
    w.set_sync_enabled_flag(on);
    w.set_sync_peer_rows(std::make_shared<RecordListModel<SyncPeerRowData>>(std::move(peers)));
    w.on_toggle_sync([this] { raised.push_back("toggle"); });
    w.on_sync_now_clicked([this] { raised.push_back("now"); });
    QQuickItem* root = h.load("SyncSettings", {{"width", 460}}, {500, 1000});
    h.settle();
    return root;
  }
  ComponentHarness h;
  std::vector<std::string> raised;
};
// Gives tests that need a single load the members of SyncRun directly.
struct Sync : SyncRun, testing::Test {};

TEST_F(Sync, RowsStayWhenSyncIsOffAndSyncNowGoes) {
  for (bool on : {true, false}) {
    SCOPED_TRACE(on ? "on" : "off");
    // A new run for each state: raised starts empty and nothing carries over from the "on" pass to
    // the "off" pass.
    SyncRun t;
    ASSERT_TRUE(t.load(on, {peer("Pixel", true, true), peer("Living room", false, true)}));
    QQuickItem* first = t.h.find("sync_device_0");
    QQuickItem* second = t.h.find("sync_device_1");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->height(), 68);
    EXPECT_EQ(first->width(), 460);
    EXPECT_NEAR(t.h.rect_in(second).top() - t.h.rect_in(first).bottom(), 12, 0.01);
    EXPECT_NEAR(t.h.rect_in(first).top() - t.h.rect_in(t.h.find("sync_status")).bottom(), 12, 0.01);
    QQuickItem* block = t.h.loaded("sync_now_block");
    EXPECT_EQ(block != nullptr, on);
    QQuickItem* how = t.h.find("sync_how");
    // The explanation comes after whatever is last above it: the "Sync now" block when sync is on,
    // the second device row when it is off. The gap is 12 in both cases, so an absent block must
    // leave no space behind.
    const double above = block ? t.h.rect_in(block).bottom() : t.h.rect_in(second).bottom();
    EXPECT_NEAR(t.h.rect_in(how).top() - above, 12, 0.01);
    if (block) {
      EXPECT_EQ(block->height(), 44);
      QQuickItem* button = t.h.find("sync_now_button");
      // The pill takes its width from its caption plus a fixed 61 px, not from the block around
      // it.
      EXPECT_NEAR(button->width(), t.h.loaded("pill_caption", button)->width() + 61, 0.01);
      t.h.click_item(button);
    }
    t.h.click_item(t.h.find("sync_switch"));
    const std::vector<std::string> expected =
        on ? std::vector<std::string>{"now", "toggle"} : std::vector<std::string>{"toggle"};
    EXPECT_EQ(t.raised, expected);
    // toggle was only recorded and the window's flag was not written, so the switch must still
    // show the old state.
    EXPECT_EQ(t.h.get(t.h.find("sync_switch"), "is_on").toBool(), on) << "the click moves nothing by itself";
  }
}

TEST_F(Sync, DotsAndElidedTexts) {
  const QString long_status = "Computer · on this network, with another IPTV account: nothing is shared";
  ASSERT_TRUE(
      load(true, {peer("Pixel", true, true), peer("Office", true, false, long_status),
                  peer("The big television in the living room, the one next to the window on the left", false, true),
                  peer("Old", false, false)}));
  // In row order: online with the same account is green, online with another account is grey, and
  // offline is white at alpha 0x1A (26 of 255, about 10%) whichever account it has. The last two
  // rows differ in same_account to prove that.
  const QColor dots[] = {QColor("#4ADE80"), QColor("#8E8E93"), QColor(255, 255, 255, 0x1A),
                         QColor(255, 255, 255, 0x1A)};
  for (int i = 0; i < 4; ++i) {
    QQuickItem* row = h.find(QString("sync_device_%1").arg(i));
    QQuickItem* dot = h.find("device_dot", row);
    EXPECT_EQ(h.colour(dot, "color"), dots[i]) << i;
    // The dot is centred in the 68 px row: 29 above, 10 for the dot, 29 below.
    EXPECT_EQ(h.rect_in(dot, row), QRectF(18, 29, 10, 10));
    // The texts start 12 px after the dot: 18 + 10 + 12 = 40.
    EXPECT_EQ(h.rect_in(h.find("device_texts", row), row).x(), 40);
  }
  QQuickItem* office = h.find("sync_device_1");
  EXPECT_TRUE(h.get(h.find("device_status", office), "truncated").toBool());
  // The long status is cut on one line and does not wrap, so the row keeps the common height.
  EXPECT_EQ(office->height(), 68);
  EXPECT_TRUE(h.get(h.find("device_name", h.find("sync_device_2")), "truncated").toBool());
  EXPECT_FALSE(h.get(h.find("device_name", h.find("sync_device_0")), "truncated").toBool());
  const auto nodes = h.accessible_nodes();
  // The eye sees a cut text, but a screen reader must still get the whole sentence.
  EXPECT_NE(std::find(nodes.begin(), nodes.end(), AccessibleNode{QAccessible::StaticText, long_status}), nodes.end());
  EXPECT_NE(std::find(nodes.begin(), nodes.end(), AccessibleNode{QAccessible::Button, "Sync now"}), nodes.end());
  EXPECT_NE(std::find(nodes.begin(), nodes.end(), AccessibleNode{QAccessible::CheckBox, "Sync with your phone and TV"}),
            nodes.end());
}

}  // namespace
}  // namespace kr::test
