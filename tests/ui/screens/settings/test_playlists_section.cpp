// The Playlists section in-process: the cells of its column by state, the rows' three buttons and the
// editor they open, every editor control with the callback and argument it raises, the buttons' widths,
// the add button and panel, the status line's colours, and what a screen reader finds in the editor.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QFont>
#include <QFontMetricsF>
#include <QTest>
#include <algorithm>
#include <cmath>

#include "component_harness.h"
#include "list_records.h"
#include "record_model.h"

namespace kr::test {
namespace {

// Only the name differs between rows. The same kind and detail everywhere keep the cards at one
// height, which the position checks rely on.
PlaylistRowData playlist_row(const QString& name) {
  PlaylistRowData r;
  r.name = name;
  r.kind_label = "M3U";
  r.detail = "1,204 channels in 12 groups · updated 3 h ago";
  return r;
}

// Shared set-up for the Playlists section. The tests play the application: they write the window's
// properties, settle, and then read the layout or the callbacks logged in raised_. load() does not
// register the callbacks, so a test that wants them logged calls record_callbacks() itself.
class PlaylistsSectionTest : public ::testing::Test {
 protected:
  void set_rows(int n) {
    // Builds a whole new model of n rows, named from "Playlist 0" up, and hands it to the window
    // in place of the earlier one.
    std::vector<PlaylistRowData> rows;
    for (int i = 0; i < n; ++i) rows.push_back(playlist_row(QString("Playlist %1").arg(i)));
    h_.main_window().set_playlist_rows(std::make_shared<RecordListModel<PlaylistRowData>>(std::move(rows)));
  }
  // The section at the width the page gives it.
  QQuickItem* load(int rows, double width = 820) {
    // The rows are in the window before the section is created, so its first layout already has
    // them.
    set_rows(rows);
    QQuickItem* section = h_.load("PlaylistsSettings", {{"width", width}}, {900, 1400});
    settle();
    return section;
  }
  void settle() {
    // Two rounds with a 30 ms pause between them, so that a change which starts in the first round
    // and ends a little later is also in place before positions are read.
    h_.settle();
    h_.wait(30);
    h_.settle();
  }
  QQuickItem* row(int i) { return h_.find(QString("playlist_settings_row_%1").arg(i)); }
  // Returns the loader only while it is active, so null means the cell is not shown, whether its
  // loader is missing or just idle. The result is the loader and not its content, so its y() is
  // the cell's place in the column.
  QQuickItem* cell(const char* loader) {
    QQuickItem* l = h_.find(loader);
    return l && h_.get(l, "active").toBool() ? l : nullptr;
  }
  QQuickItem* editor() { return h_.find("playlist_editor"); }
  // Looks inside the open editor unless another item is given. Names such as "save" occur in more
  // than one of its rows, so a test narrows the search with part("save", part("name_row")).
  QQuickItem* part(const char* name, QQuickItem* from = nullptr) { return h_.find(name, from ? from : editor()); }
  void click(const QQuickItem* item) {
    // A null item fails the test but leaves only this helper; the test that called it goes on.
    ASSERT_TRUE(item);
    h_.click_item(item);
    settle();
  }
  void open_editor(int index) {
    // Plays the application's answer to "edit": the editor opens where this index points, not at
    // the click itself.
    h_.main_window().set_editing_playlist_index(index);
    settle();
  }
  // The callbacks raised, in order, with their arguments.
  void record_callbacks() {
    MainWindow& w = h_.main_window();
    w.on_edit_playlist([this](int i) { raised_.push_back("edit " + std::to_string(i)); });
    w.on_close_playlist_editor([this] { raised_.push_back("close"); });
    w.on_refresh_playlist_clicked([this](int i) { raised_.push_back("refresh " + std::to_string(i)); });
    w.on_delete_playlist([this, &w](int i) {
      // The editing index is logged as it stands during the callback. This lets a test prove that
      // the editor was already closed when the deletion was raised.
      raised_.push_back("delete " + std::to_string(i) + " editing " + std::to_string(w.get_editing_playlist_index()));
    });
    w.on_rename_playlist([this](QString n) { raised_.push_back("rename " + n.toStdString()); });
    w.on_toggle_playlist_enabled([this] { raised_.push_back("toggle"); });
    w.on_check_playlist_account([this] { raised_.push_back("check"); });
    w.on_save_playlist_guide_link([this](QString l) { raised_.push_back("link " + l.toStdString()); });
    w.on_set_playlist_time_offset([this](int m) { raised_.push_back("offset " + std::to_string(m)); });
    w.on_move_playlist([this](int d) { raised_.push_back("move " + std::to_string(d)); });
    w.on_sign_in_playlist([this](QString a, QString b, QString c) {
      // The three values are joined with bars so that empty ones remain visible: a user name and a
      // password give "sign in bobby| pw 1|".
      raised_.push_back("sign in " + a.toStdString() + "|" + b.toStdString() + "|" + c.toStdString());
    });
    w.on_add_playlist_submitted([this](QString k, QString n, QString a, QString, QString, QString) {
      // Only the kind, the name and the first field after it are logged; the other three arguments
      // are ignored.
      raised_.push_back("add " + k.toStdString() + " " + n.toStdString() + " " + a.toStdString());
    });
  }

  ComponentHarness h_;
  std::vector<std::string> raised_;
};

TEST_F(PlaylistsSectionTest, TwoRowsThenTheButton) {
  QQuickItem* section = load(2);
  // A closed card is 76 high and followed by a gap of 14, so cards start 90 apart. Two cards put
  // the button at 180, and its height of 44 ends the section at 224.
  EXPECT_EQ(h_.rect_in(row(0)), QRectF(0, 0, 820, 76));
  EXPECT_EQ(h_.rect_in(row(1)), QRectF(0, 90, 820, 76));
  QQuickItem* button = cell("add_playlist_button");
  ASSERT_TRUE(button);
  EXPECT_EQ(h_.rect_in(button), QRectF(0, 180, 820, 44));
  EXPECT_EQ(section->implicitHeight(), 224);
  EXPECT_FALSE(cell("playlists_empty_hint"));
  EXPECT_FALSE(cell("playlist_status_line"));
  EXPECT_FALSE(cell("add_playlist_panel"));
}

TEST_F(PlaylistsSectionTest, CellsByState) {
  // The test walks one section through its states without reloading it, so every cell has to come,
  // go and move while the section is shown.
  load(0);
  QQuickItem* hint = cell("playlists_empty_hint");
  ASSERT_TRUE(hint);
  EXPECT_EQ(hint->y(), 0);
  EXPECT_EQ(h_.get(h_.find("empty_hint"), "text").toString(),
            "No playlists yet. Add your IPTV account to start watching.");
  EXPECT_EQ(cell("add_playlist_button")->y(), hint->height() + 14);

  h_.main_window().set_update_status_text("Starting…");
  settle();
  QQuickItem* status = cell("playlist_status_line");
  ASSERT_TRUE(status);
  // The status line takes the place the button had, directly under the hint, and the button moves
  // below it.
  EXPECT_EQ(status->y(), hint->height() + 14);
  EXPECT_EQ(h_.colour(h_.find("status_text"), "color"), QColor("#B4B4BA"));
  h_.main_window().set_update_status_text("Fill in the server address, username and password.");
  // The sentence and the failure flag are separate properties: the flag only turns the line from
  // grey to red.
  h_.main_window().set_update_failed(true);
  settle();
  EXPECT_EQ(h_.colour(h_.find("status_text"), "color"), QColor("#FF6B74"));
  EXPECT_EQ(cell("add_playlist_button")->y(), status->y() + status->height() + 14);

  // The panel replaces the button and the hint; the status line stays above it.
  h_.main_window().set_add_playlist_open(true);
  settle();
  EXPECT_FALSE(cell("playlists_empty_hint"));
  EXPECT_FALSE(cell("add_playlist_button"));
  ASSERT_TRUE(cell("add_playlist_panel"));
  // With the hint gone the status line moves up to the top. A hidden cell may leave neither its
  // height nor its 14 px gap.
  EXPECT_EQ(cell("playlist_status_line")->y(), 0);
  EXPECT_EQ(cell("add_playlist_panel")->y(), cell("playlist_status_line")->height() + 14);

  h_.main_window().set_update_status_text("");
  settle();
  EXPECT_FALSE(cell("playlist_status_line"));
  EXPECT_EQ(cell("add_playlist_panel")->y(), 0);
}

// The first-run restore's sentence heads the section, wrapped, and the rows follow it.
// The add panel's refused submission keeps its sentence with its own kind: another tab hides it, a running
// update shows whatever the tab.
TEST_F(PlaylistsSectionTest, TheAddPanelsSentenceStaysWithItsKind) {
  load(1);
  // Plays an application that refuses the submission: it writes the sentence and the failure flag
  // while the click is still being handled.
  h_.main_window().on_add_playlist_submitted(
      [&](const QString&, const QString&, const QString&, const QString&, const QString&, const QString&) {
        h_.main_window().set_update_status_text("The playlist link starts with http:// or https://.");
        h_.main_window().set_update_failed(true);
      });
  // The kind is chosen before the panel opens, so the form starts on the M3U tab and its submit
  // button is the one clicked below.
  h_.main_window().set_add_playlist_kind("m3u");
  h_.main_window().set_add_playlist_open(true);
  settle();
  // No field has been filled in. The form raises the submission all the same and leaves the
  // checking to the application.
  click(h_.find("submit_button", h_.find("m3u_fields")));
  EXPECT_TRUE(cell("playlist_status_line"));
  // The window still holds the sentence and the failure flag. It is the change of tab alone that
  // hides the line.
  click(h_.find("tab_stalker"));
  EXPECT_FALSE(cell("playlist_status_line")) << "the M3U link's sentence under the portal's fields";
  // Still on the portal tab: a running update overrides the rule about the kind, so the same text
  // shows again.
  h_.main_window().set_update_running(true);
  settle();
  EXPECT_TRUE(cell("playlist_status_line"));
  // With the update over, the rule about the kind applies again, and going back to the M3U tab
  // must bring back the sentence that was kept all along.
  h_.main_window().set_update_running(false);
  click(h_.find("tab_m3u"));
  EXPECT_TRUE(cell("playlist_status_line"));
}

TEST_F(PlaylistsSectionTest, TheRestoreSentenceHeadsTheSection) {
  // The narrow width makes the sentence need more than one line.
  load(2, 460);
  EXPECT_FALSE(cell("playlists_restore_line"));
  const QString sentence =
      "Restored 2 playlists (their MAC addresses were not in the backup: type each one in its playlist's editor). "
      "Downloading their channels…";
  h_.main_window().set_playlists_restore_text(sentence);
  settle();
  QQuickItem* line = cell("playlists_restore_line");
  ASSERT_TRUE(line);
  EXPECT_EQ(line->y(), 0);
  QQuickItem* text = h_.find("restore_text");
  EXPECT_EQ(h_.get(text, "text").toString(), sentence);
  EXPECT_GT(h_.get(text, "lineCount").toInt(), 1);
  // The rows start 14 px below the wrapped line, whatever its height turns out to be.
  EXPECT_EQ(h_.rect_in(row(0)).y(), line->height() + 14);
  const auto nodes = h_.accessible_nodes();
  EXPECT_NE(std::find(nodes.begin(), nodes.end(), AccessibleNode{QAccessible::StaticText, sentence}), nodes.end());
  h_.main_window().set_playlists_restore_text("");
  settle();
  EXPECT_FALSE(cell("playlists_restore_line"));
  // Once the text is empty the rows return to the top, with no gap left over.
  EXPECT_EQ(h_.rect_in(row(0)).y(), 0);
}

// The playlist rows that exist: those near the section's view, and the one being edited.
std::vector<int> made_rows(QQuickItem* item) {
  std::vector<int> made;
  const QString prefix = "playlist_settings_row_";
  // The index is read from the end of the object name: "playlist_settings_row_7005" gives 7005.
  if (item->objectName().startsWith(prefix)) made.push_back(item->objectName().mid(prefix.size()).toInt());
  for (QQuickItem* child : item->childItems())
    for (int i : made_rows(child)) made.push_back(i);
  // Child items need not be in list order. Sorting makes front() and back() the lowest and the
  // highest row that exist.
  std::sort(made.begin(), made.end());
  return made;
}

TEST_F(PlaylistsSectionTest, ALongListMakesOnlyTheRowsNearTheViewEachInItsPlace) {
  QQuickItem* section = load(10000);
  record_callbacks();
  // The section is told which part of it is in view through view_top and view_height. At 90 px a
  // row, 900 px hold ten rows, so the limit of 20 below leaves room for some spare ones.
  h_.set(section, "view_height", 900);
  settle();
  // Every row has its place: 10,000 cards 14 px apart, then the button.
  EXPECT_EQ(section->implicitHeight(), 10000 * 90 - 14 + 14 + 44);
  std::vector<int> made = made_rows(section);
  ASSERT_FALSE(made.empty());
  EXPECT_EQ(made.front(), 0);
  EXPECT_LE(made.size(), 20u) << "a screenful and a few beyond it, not the whole list";

  // The view starts 30 px into row 7000, at 630030, and ends at 630930, which is 30 px into row
  // 7010. Both of those rows are partly in view, so both must exist.
  h_.set(section, "view_top", 7000.0 * 90 + 30);
  settle();
  made = made_rows(section);
  ASSERT_FALSE(made.empty());
  EXPECT_LE(made.size(), 20u);
  EXPECT_LE(made.front(), 7000);
  EXPECT_GE(made.back(), 7010);
  // The row's position counts all the rows above it, although most of those have no item.
  ASSERT_TRUE(row(7005));
  EXPECT_EQ(h_.rect_in(row(7005)), QRectF(0, 7005 * 90, 820, 76));
  // A move of the view by a row keeps the rows that stay.
  QQuickItem* staying = row(7006);
  // Row 7006 is in view both before and after this move. Comparing the pointers shows that its
  // item was kept and not built again.
  h_.set(section, "view_top", 7001.0 * 90 + 30);
  settle();
  EXPECT_EQ(row(7006), staying);
  // Its buttons name its place in the whole list (the section moved up so the row is in the window).
  h_.set(section, "y", -7005.0 * 90);
  settle();
  // The callback must give 7005, the index in the whole list, and not the row's position among the
  // few items that exist.
  click(h_.find("options_button", row(7005)));
  EXPECT_EQ(raised_, (std::vector<std::string>{"edit 7005"}));
  // The section goes back to its place. The move was needed only to bring the row under the mouse.
  h_.set(section, "y", 0.0);

  // The edited row stays while the view is elsewhere, and the rows under it make room for its editor.
  open_editor(7005);
  ASSERT_TRUE(h_.find("playlist_editor", row(7005)));
  // What the open editor adds to a closed card of 76. Everything below row 7005 must move down by
  // exactly this much.
  const double extra = row(7005)->height() - 76;
  EXPECT_GT(extra, 0);
  EXPECT_EQ(section->implicitHeight(), 10000 * 90 + 44 + extra);
  // The view goes to the very top, far away from the edited row, whose item must survive together
  // with its editor.
  h_.set(section, "view_top", 0.0);
  settle();
  // The highest existing row is now 7005, although the view covers only the first ten or so.
  made = made_rows(section);
  EXPECT_EQ(made.front(), 0);
  EXPECT_EQ(made.back(), 7005) << "the edited row is kept";
  ASSERT_TRUE(h_.find("playlist_editor", row(7005)));
  h_.set(section, "view_top", 9998.0 * 90);
  settle();
  ASSERT_TRUE(row(9999));
  // Row 9999 counts the editor's extra height although the editor is far above the view. The
  // button then follows one closed card and one gap further down.
  EXPECT_EQ(h_.rect_in(row(9999)).y(), 9999 * 90 + extra);
  EXPECT_EQ(h_.rect_in(cell("add_playlist_button")).y(), 9999 * 90 + extra + 76 + 14);
}

TEST_F(PlaylistsSectionTest, LongStatusWrapsAndPushesTheButtonDown) {
  load(1, 460);
  // The sentence is repeated six times so that it needs several lines at a width of 460.
  h_.main_window().set_update_status_text(
      QString("Loading films… 1204 so far, and a long tail of words. ").repeated(6));
  settle();
  QQuickItem* status = cell("playlist_status_line");
  ASSERT_TRUE(status);
  // The height of one line comes from the font the item really uses, so the check does not depend
  // on a fixed text size.
  const double one_line = QFontMetricsF(h_.get(h_.find("status_text"), "font").value<QFont>()).height();
  EXPECT_GT(status->height(), 2 * one_line);
  // The text wraps inside the section's width and does not widen it.
  EXPECT_EQ(h_.find("status_text")->width(), 460);
  EXPECT_EQ(cell("add_playlist_button")->y(), status->y() + status->height() + 14);
}

TEST_F(PlaylistsSectionTest, OptionsOpensClosesAndMovesTheEditor) {
  load(3);
  record_callbacks();
  click(h_.find("options_button", row(0)));
  EXPECT_EQ(raised_, (std::vector<std::string>{"edit 0"}));
  EXPECT_FALSE(editor()) << "nothing opens until the application writes the index";

  open_editor(0);
  ASSERT_TRUE(editor());
  // The editor sits 10 px under the 76 px card, hence 86, and the row grows to hold it. The next
  // row starts 14 px after the grown one.
  EXPECT_EQ(h_.rect_in(editor(), row(0)).topLeft(), QPointF(0, 86));
  EXPECT_EQ(editor()->width(), 820);
  EXPECT_DOUBLE_EQ(row(0)->height(), 86 + editor()->height());
  EXPECT_DOUBLE_EQ(row(1)->y(), row(0)->height() + 14);

  // Options on the row that is being edited raises "close", and on any other row "edit". The index
  // is not written between the two clicks, so row 0 still counts as open for the second.
  click(h_.find("options_button", row(0)));
  click(h_.find("options_button", row(2)));
  EXPECT_EQ(raised_, (std::vector<std::string>{"edit 0", "close", "edit 2"}));
  open_editor(2);
  // Writing the new index closes the old editor as well: row 0 is back to a plain card without a
  // separate close.
  EXPECT_EQ(row(0)->height(), 76);
  EXPECT_TRUE(h_.find("playlist_editor", row(2)));
}

TEST_F(PlaylistsSectionTest, RefreshWaitsForTheUpdateAndRemoveTakesTwoClicks) {
  load(2);
  record_callbacks();
  h_.main_window().set_update_running(true);
  settle();
  // While an update runs the button swallows the click. The same click after the update shows that
  // it was not queued either.
  click(h_.find("refresh_button", row(1)));
  EXPECT_TRUE(raised_.empty());
  h_.main_window().set_update_running(false);
  settle();
  click(h_.find("refresh_button", row(1)));
  EXPECT_EQ(raised_, (std::vector<std::string>{"refresh 1"}));

  open_editor(1);
  QQuickItem* remove = h_.find("remove_button", row(1));
  // The first click only changes the caption. The log still holds just the earlier refresh, so its
  // size stays 1.
  click(remove);
  EXPECT_EQ(h_.get(remove, "text").toString(), "Confirm remove");
  EXPECT_EQ(raised_.size(), 1u);
  click(remove);
  // The section writes -1 to the editing index before it raises the deletion, so the callback
  // never sees an editor open on the row that is about to go.
  EXPECT_EQ(raised_.back(), "delete 1 editing -1");
  EXPECT_EQ(h_.main_window().get_editing_playlist_index(), -1);
}

TEST_F(PlaylistsSectionTest, EveryEditorControlRaisesItsCallback) {
  load(1);
  record_callbacks();
  // The editor's fields read these window properties, so "rename" and "link" below must carry
  // these very values although nothing is typed.
  h_.main_window().set_editing_playlist_name("Home");
  h_.main_window().set_editing_playlist_guide_link("http://epg.example/g.xml");
  h_.main_window().set_editing_playlist_time_offset("No shift");
  open_editor(0);
  ASSERT_TRUE(editor());
  // Starts the log afresh, so that it holds only what the clicks below raise.
  raised_.clear();
  click(part("save", part("name_row")));
  // The click lands on the description and not on the switch: the text belongs to the row's click
  // area too.
  click(h_.find("description", part("enabled_row")));
  click(part("check_again"));
  click(part("save", part("guide_row")));
  // The callbacks carry steps, not results: an hour less or more is -60 or 60 minutes, and a move
  // is -1 or 1. With a single playlist both move pills still raise, so the application has to deal
  // with the ends of the list.
  click(part("minus_hour"));
  click(part("plus_hour"));
  click(part("move_up"));
  click(part("move_down"));
  click(part("close"));
  EXPECT_EQ(raised_, (std::vector<std::string>{"rename Home", "toggle", "check", "link http://epg.example/g.xml",
                                               "offset -60", "offset 60", "move -1", "move 1", "close"}));
}

TEST_F(PlaylistsSectionTest, TypingWritesTheWindowAndSaveSendsItAsTyped) {
  load(1);
  record_callbacks();
  h_.main_window().set_editing_playlist_name("Home");
  open_editor(0);
  QQuickItem* input = h_.find("input", part("name_row"));
  ASSERT_TRUE(input);
  h_.click_item(input);
  // The caret goes to the end first, because the click may have put it anywhere in the text.
  QTest::keyClick(h_.window(), Qt::Key_End);
  QTest::keyClick(h_.window(), ' ');
  QTest::keyClick(h_.window(), ' ');
  settle();
  // Both trailing spaces reach the window: the field does not trim, and the rename below sends
  // them too.
  EXPECT_EQ(h_.main_window().get_editing_playlist_name(), "Home  ");
  QTest::keyClick(h_.window(), Qt::Key_Return);
  settle();
  EXPECT_TRUE(raised_.empty()) << "Enter stores nothing";
  click(part("save", part("name_row")));
  EXPECT_EQ(raised_, (std::vector<std::string>{"rename Home  "}));

  // A value the application writes shows in the field.
  h_.main_window().set_editing_playlist_guide_link("http://epg.example/new.xml");
  // The editor was open before this value was written, so the field must follow the property while
  // it is shown.
  settle();
  EXPECT_EQ(h_.get(part("field", part("guide_row")), "text").toString(), "http://epg.example/new.xml");
}

TEST_F(PlaylistsSectionTest, GuidePlaceholderFollowsTheKind) {
  load(1);
  open_editor(0);
  QQuickItem* field = part("field", part("guide_row"));
  EXPECT_EQ(h_.get(field, "placeholder").toString(), "Empty: the playlist's or the provider's guide");
  // Changed while the editor is open: the same field must switch its placeholder without being
  // opened again.
  h_.main_window().set_editing_playlist_is_xtream(true);
  settle();
  EXPECT_EQ(h_.get(field, "placeholder").toString(), "Empty: the provider's own guide");
}

TEST_F(PlaylistsSectionTest, EditorRowsAndButtonWidths) {
  load(1);
  // These texts are given before the editor opens because the heights and widths measured below
  // include them.
  h_.main_window().set_playlist_account_text("Active · never expires");
  h_.main_window().set_editing_playlist_time_offset("+90 min");
  open_editor(0);
  QQuickItem* e = editor();
  ASSERT_TRUE(e);
  // The inner width of the editor: 820 less 22 on each side.
  const double wi = 776;
  // Gives the caption's natural width rounded up, or -1 when the pill has no caption, so that a
  // missing caption fails the comparison instead of being dereferenced.
  const auto width_of_caption = [&](const char* pill) {
    QQuickItem* caption = h_.loaded("pill_caption", part(pill));
    return caption ? std::ceil(caption->implicitWidth()) : -1.0;
  };
  // Caption pills are 40 wider than their caption, the move pills 61.
  for (const char* pill : {"check_again", "minus_hour", "plus_hour", "close"})
    EXPECT_NEAR(part(pill)->width(), width_of_caption(pill) + 40, 1.0) << pill;
  for (const char* pill : {"move_up", "move_down"}) EXPECT_NEAR(part(pill)->width(), width_of_caption(pill) + 61, 1.0);
  // The 17 px icon is centred in a 38 px pill: (38 - 17) / 2 = 10.5. The caption starts at 16 + 17
  // + 8 = 41, and 20 px after it make up the 61.
  EXPECT_EQ(h_.rect_in(h_.loaded("pill_icon", part("move_up")), part("move_up")), QRectF(16, 10.5, 17, 17));
  EXPECT_NEAR(h_.rect_in(h_.loaded("pill_caption", part("move_up")), part("move_up")).x(), 41, 1e-6);

  QQuickItem* up = part("move_up");
  QQuickItem* down = part("move_down");
  QQuickItem* close = part("close");
  EXPECT_DOUBLE_EQ(down->x(), up->width() + 10);
  // The gap before "Close" is 20, twice the one between the move pills: up + 10 + down + 20.
  EXPECT_DOUBLE_EQ(close->x(), up->width() + down->width() + 30);
  for (QQuickItem* b : {up, down, close}) EXPECT_EQ(b->height(), 38);

  // Rows 22 inside the panel, 16 apart; the Save pills at the bottom of their rows, the others centred.
  std::vector<QQuickItem*> rows = {part("name_row"),  part("enabled_row"),    part("account_block"),
                                   part("guide_row"), part("time_shift_row"), part("button_row")};
  // y walks down the panel: it starts at the top margin and moves on by each row's height and the
  // 16 px gap. Each row must begin where the one before it says, so an extra or missing gap shows
  // at the first row it affects.
  double y = 22;
  for (QQuickItem* r : rows) {
    const QRectF rect = h_.rect_in(r, e);
    EXPECT_EQ(rect.x(), 22);
    EXPECT_EQ(rect.width(), wi);
    EXPECT_DOUBLE_EQ(rect.y(), y) << r->objectName().toStdString();
    y += rect.height() + 16;
  }
  // After the loop y includes a gap that follows no row. It is taken off before the bottom margin
  // of 22 is added.
  EXPECT_DOUBLE_EQ(e->height(), y - 16 + 22);
  EXPECT_GE(part("enabled_row")->height(), 66);
  QQuickItem* name_row = part("name_row");
  // The Save pill is 44 high and lines up with the bottom of the row, next to the input and not
  // the label above it.
  EXPECT_DOUBLE_EQ(part("save", name_row)->y(), name_row->height() - 44);
  EXPECT_DOUBLE_EQ(part("field", name_row)->width(), wi - 10 - part("save", name_row)->width());
  QQuickItem* shift = part("time_shift_row");
  EXPECT_EQ(part("time_offset")->width(), 90);
  EXPECT_DOUBLE_EQ(part("minus_hour")->y(), (shift->height() - 36) / 2);
  // Four items share the row: the texts, the minus pill, the 90 px offset and the plus pill. Three
  // gaps of 10 make the 30, and the texts take what is left.
  EXPECT_DOUBLE_EQ(part("time_shift_texts")->width(),
                   wi - 30 - part("minus_hour")->width() - 90 - part("plus_hour")->width());
  EXPECT_EQ(h_.find("track", part("enabled_row"))->x(), wi - 64);
  EXPECT_EQ(h_.get(part("time_offset"), "text").toString(), "+90 min");
}

TEST_F(PlaylistsSectionTest, SwitchFollowsTheEnabledFlag) {
  load(1);
  open_editor(0);
  QQuickItem* knob = h_.find("knob", part("enabled_row"));
  // The flag has not been set yet, so the knob is at its off position, 3; switched on it ends at
  // 21.
  EXPECT_EQ(knob->x(), 3);
  h_.main_window().set_editing_playlist_enabled(true);
  KR_EXPECT_SOON(knob->x() == 21);
  KR_EXPECT_SOON(h_.colour(h_.find("track", part("enabled_row")), "color") == h_.theme().accent());
  // The state is read through Qt's own accessibility interface, so it is what a screen reader
  // would be told and not just what the row draws.
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(part("enabled_row"));
  ASSERT_TRUE(iface);
  EXPECT_TRUE(iface->state().checked);
}

TEST_F(PlaylistsSectionTest, ScreenReaderFindsTheEditorsItems) {
  load(1);
  h_.main_window().set_editing_playlist_name("Home");
  h_.main_window().set_playlist_account_text("Checking the account…");
  h_.main_window().set_editing_playlist_time_offset("No shift");
  open_editor(0);
  std::vector<AccessibleNode> nodes = h_.accessible_nodes();
  // From the name field's label to the end: the editor's part of the tree.
  const auto from = std::find(nodes.begin(), nodes.end(), AccessibleNode{QAccessible::StaticText, "Name"});
  ASSERT_NE(from, nodes.end());
  // The copy runs on past the editor to the end of the tree, which is why the last expected node
  // can be the "Add a playlist" button below it.
  std::vector<AccessibleNode> editor_nodes(from, nodes.end());
  const std::vector<AccessibleNode> expected_in_order = {
      {QAccessible::StaticText, "Name"},
      {QAccessible::EditableText, "Name"},
      {QAccessible::Button, "Save"},
      {QAccessible::StaticText, "Save"},
      {QAccessible::CheckBox, "Use this playlist"},
      {QAccessible::StaticText, "Use this playlist"},
      {QAccessible::StaticText, "When it is off, its channels, films and series are hidden everywhere."},
      {QAccessible::StaticText, "Account"},
      {QAccessible::StaticText, "Checking the account…"},
      {QAccessible::Button, "Check again"},
      {QAccessible::StaticText, "TV guide link (XMLTV)"},
      {QAccessible::EditableText, "TV guide link (XMLTV)"},
      {QAccessible::Button, "Save"},
      {QAccessible::StaticText, "Archive time shift"},
      {QAccessible::StaticText, "When catch-up starts a programme too early or too late."},
      {QAccessible::Button, QString::fromUtf8("\xE2\x88\x92 1 h")},
      {QAccessible::StaticText, "No shift"},
      {QAccessible::Button, "+ 1 h"},
      {QAccessible::Button, "Move up"},
      {QAccessible::StaticText, "Move up"},
      {QAccessible::Button, "Move down"},
      {QAccessible::Button, "Close"},
      {QAccessible::StaticText, "Close"},
      {QAccessible::Button, "Add a playlist"},
  };
  // Each search starts at the node found before, so the order is enforced while other nodes in
  // between are allowed. Starting on the last match is harmless because no two neighbours in the
  // expected list are equal.
  auto it = editor_nodes.begin();
  for (const AccessibleNode& want : expected_in_order) {
    it = std::find(it, editor_nodes.end(), want);
    ASSERT_NE(it, editor_nodes.end()) << want.name.toStdString() << " (role " << want.role << ")";
  }
  // The caption uses the minus sign U+2212, three bytes in UTF-8, followed by four ASCII
  // characters. With a plain hyphen the size would be 5.
  EXPECT_EQ(QString::fromUtf8("\xE2\x88\x92 1 h").toUtf8().size(), 7);
}

// Where there is no account to check (a plain M3U link), the line has the row to itself and no "Check again"
// is offered, to the eye or to a screen reader; it comes back for the next playlist that has one.
TEST_F(PlaylistsSectionTest, CheckAgainOnlyWhereThereIsAnAccount) {
  load(1);
  record_callbacks();
  h_.main_window().set_playlist_account_text("A plain M3U link: there is no account to check.");
  open_editor(0);
  // Off, on, then off again, all in one open editor, so the pill has to appear and also to go away
  // again.
  for (bool checkable : {false, true, false}) {
    SCOPED_TRACE(testing::Message() << "checkable " << checkable);
    h_.main_window().set_playlist_account_checkable(checkable);
    settle();
    QQuickItem* pill = part("check_again");
    QQuickItem* line = part("account_line");
    QQuickItem* text = part("account_text");
    // This has to be an ASSERT: the next check reads the pill's width whenever checkable is true.
    ASSERT_EQ(pill != nullptr, checkable);
    // The text gives up the pill's width and a gap of 10 only while the pill is there.
    EXPECT_DOUBLE_EQ(text->width(), checkable ? line->width() - 10 - pill->width() : line->width());
    const std::vector<AccessibleNode> nodes = h_.accessible_nodes();
    // Counting, and not just finding, also shows that the button is not exposed twice.
    EXPECT_EQ(std::count(nodes.begin(), nodes.end(), AccessibleNode{QAccessible::Button, "Check again"}),
              checkable ? 1 : 0);
    raised_.clear();
    // Where the pill is (or would be): the line's right end.
    h_.click(h_.rect_in(line).topRight() + QPointF(-20, line->height() / 2));
    settle();
    // The same point is clicked in every pass, so an invisible pill that still took clicks would
    // be noticed.
    EXPECT_EQ(raised_, checkable ? std::vector<std::string>{"check"} : std::vector<std::string>{});
  }
}

// An account whose password this computer does not hold: the account block takes the user name and the
// password (masked), and "Sign in" hands both on as typed. Any other playlist's editor has no such fields.
TEST_F(PlaylistsSectionTest, TheAccountBlockTakesAMissingPasswordAndSignsIn) {
  load(1);
  record_callbacks();
  h_.main_window().set_playlist_account_text("The password for “Home” is not saved on this computer.");
  open_editor(0);
  QQuickItem* block = part("password_block");
  ASSERT_TRUE(block);
  // The block's item exists for every playlist but stays inactive until a password is needed.
  EXPECT_FALSE(h_.get(block, "active").toBool());
  // The editor's height without the fields, compared again after they appear and after they go.
  const double closed_height = editor()->height();

  // The kind is not set in this test, and the fields that come are the user name and the password.
  h_.main_window().set_editing_playlist_username("bob");
  h_.main_window().set_editing_playlist_needs_password(true);
  settle();
  ASSERT_TRUE(h_.get(block, "active").toBool());
  QQuickItem* username = part("username_field");
  QQuickItem* password = part("password_field");
  QQuickItem* sign_in = part("sign_in");
  ASSERT_TRUE(username && password && sign_in);
  EXPECT_EQ(h_.get(username, "label").toString(), "Username");
  EXPECT_EQ(h_.get(username, "text").toString(), "bob");
  EXPECT_EQ(h_.get(password, "label").toString(), "Password");
  EXPECT_TRUE(h_.get(password, "secret").toBool());
  EXPECT_EQ(h_.get(h_.find("input", password), "echoMode").toInt(), 2) << "masked";

  // Under the account line, 8 apart; the password beside "Sign in", which sits at the bottom of its row.
  const double wi = 776;
  const QRectF line = h_.rect_in(part("account_line"), part("account_block"));
  EXPECT_DOUBLE_EQ(h_.rect_in(block, part("account_block")).y(), line.bottom() + 8);
  // The user name has the full width and starts the block; the row with the password and the
  // button begins 12 px below it.
  EXPECT_EQ(h_.rect_in(username, block), QRectF(0, 0, wi, username->height()));
  const QRectF row = h_.rect_in(part("password_row"), block);
  EXPECT_DOUBLE_EQ(row.y(), username->height() + 12);
  EXPECT_DOUBLE_EQ(password->width(), wi - 10 - sign_in->width());
  EXPECT_DOUBLE_EQ(sign_in->x(), password->width() + 10);
  // The 44 px button lines up with the bottom of its row, beside the input and not the label.
  EXPECT_DOUBLE_EQ(sign_in->y(), row.height() - 44);
  EXPECT_EQ(sign_in->height(), 44);
  EXPECT_NEAR(sign_in->width(), std::ceil(h_.loaded("pill_caption", sign_in)->implicitWidth()) + 40, 1.0);
  // The 8 px gap above the block counts only while the block is active. The same height without it
  // returns at the end of the test.
  EXPECT_DOUBLE_EQ(editor()->height(), closed_height + 8 + block->height());

  // Typing writes the window's properties; the click sends both exactly as typed.
  h_.click_item(h_.find("input", username));
  // End puts the caret after "bob", so that typing "by" gives "bobby".
  QTest::keyClick(h_.window(), Qt::Key_End);
  for (char c : std::string("by")) QTest::keyClick(h_.window(), c);
  h_.click_item(h_.find("input", password));
  // A leading space and one in the middle: neither may be trimmed on the way to the window or to
  // the callback.
  for (char c : std::string(" pw 1")) QTest::keyClick(h_.window(), c);
  settle();
  EXPECT_EQ(h_.main_window().get_editing_playlist_username(), "bobby");
  EXPECT_EQ(h_.main_window().get_editing_playlist_password(), " pw 1");
  raised_.clear();
  click(sign_in);
  // An account uses two of the three arguments, so the string ends with a bar and nothing after
  // it.
  EXPECT_EQ(raised_, (std::vector<std::string>{"sign in bobby| pw 1|"}));

  // What a screen reader finds: the two fields by their labels (the password's value unread) and the button.
  std::vector<AccessibleNode> nodes = h_.accessible_nodes();
  const auto from = std::find(nodes.begin(), nodes.end(), AccessibleNode{QAccessible::StaticText, "Account"});
  ASSERT_NE(from, nodes.end());
  // The search begins at "Account" and goes forward only, so the fields must be read between that
  // heading and the guide link.
  auto it = from;
  for (const AccessibleNode& want : std::vector<AccessibleNode>{{QAccessible::Button, "Check again"},
                                                                {QAccessible::StaticText, "Username"},
                                                                {QAccessible::EditableText, "Username"},
                                                                {QAccessible::StaticText, "Password"},
                                                                {QAccessible::EditableText, "Password"},
                                                                {QAccessible::Button, "Sign in"},
                                                                {QAccessible::StaticText, "TV guide link (XMLTV)"}}) {
    it = std::find(it, nodes.end(), want);
    ASSERT_NE(it, nodes.end()) << want.name.toStdString() << " (role " << want.role << ")";
  }
  // The window holds " pw 1" at this moment. The interface must report a password field and still
  // give no text.
  QAccessibleInterface* secret = QAccessible::queryAccessibleInterface(h_.find("input_access", password));
  ASSERT_TRUE(secret);
  EXPECT_TRUE(secret->state().passwordEdit);
  ASSERT_TRUE(secret->textInterface());
  EXPECT_EQ(secret->textInterface()->text(0, secret->textInterface()->characterCount()), "");

  // A password the application empties leaves the field; once saved, the fields go.
  h_.main_window().set_editing_playlist_password("");
  settle();
  EXPECT_EQ(h_.get(password, "text").toString(), "");
  h_.main_window().set_editing_playlist_needs_password(false);
  settle();
  EXPECT_FALSE(h_.get(block, "active").toBool());
  // Exactly the earlier height: neither the block nor its gap may leave anything behind.
  EXPECT_DOUBLE_EQ(editor()->height(), closed_height);
}

// A portal or an M3U link whose secret this computer does not hold: the account block takes what sign-in
// asks for that kind (a portal's address excepted, which the library has), each typed field writes its window
// property, and "Sign in" hands them on in their order on screen.
TEST_F(PlaylistsSectionTest, APortalOrALinkWithoutItsSecretTakesWhatSignInAsks) {
  load(1);
  record_callbacks();
  // The editor opens before a kind or a missing secret is set, so the fields below have to appear,
  // and later be exchanged, inside an editor that is already open.
  open_editor(0);
  const double wi = 776;
  // Sends the text one key at a time, as a user would. It takes plain ASCII, and it is used on
  // fields that start out empty.
  const auto type_into = [&](QQuickItem* field, const std::string& text) {
    h_.click_item(h_.find("input", field));
    for (char c : text) QTest::keyClick(h_.window(), c);
  };
  // Checks that the wanted nodes follow the "Account" heading in this order, with others allowed
  // in between. A failed ASSERT leaves only this lambda, and the test goes on.
  const auto reader_finds = [&](const std::vector<AccessibleNode>& wanted) {
    std::vector<AccessibleNode> nodes = h_.accessible_nodes();
    auto it = std::find(nodes.begin(), nodes.end(), AccessibleNode{QAccessible::StaticText, "Account"});
    ASSERT_NE(it, nodes.end());
    for (const AccessibleNode& want : wanted) {
      it = std::find(it, nodes.end(), want);
      ASSERT_NE(it, nodes.end()) << want.name.toStdString() << " (role " << want.role << ")";
    }
  };

  h_.main_window().set_editing_playlist_kind("stalker");
  // The kind chooses which fields there are; this flag decides whether they are shown at all.
  h_.main_window().set_editing_playlist_needs_password(true);
  settle();
  QQuickItem* block = part("password_block");
  ASSERT_TRUE(h_.get(block, "active").toBool());
  EXPECT_FALSE(part("password_field")) << "no account fields for a portal";
  QQuickItem* mac = part("mac_field");
  QQuickItem* note = part("optional_note");
  QQuickItem* pair = part("device_pair");
  QQuickItem* serial = part("serial_field");
  QQuickItem* device = part("device_id_field");
  QQuickItem* sign_in = part("sign_in");
  ASSERT_TRUE(mac && note && pair && serial && device && sign_in);
  EXPECT_EQ(h_.get(mac, "label").toString(), "MAC address");
  EXPECT_EQ(h_.get(mac, "placeholder").toString(), "00:1A:79:12:34:56");
  EXPECT_EQ(h_.get(note, "text").toString(), "Only if your provider gave them to you:");
  EXPECT_EQ(h_.get(serial, "label").toString(), "Serial number (optional)");
  EXPECT_EQ(h_.get(device, "label").toString(), "Device ID (optional)");
  // One under the other, 12 apart, as wide as the editor; "Sign in" under them at its caption's width.
  EXPECT_EQ(h_.rect_in(mac, block), QRectF(0, 0, wi, mac->height()));
  EXPECT_DOUBLE_EQ(h_.rect_in(note, block).y(), mac->height() + 12);
  const QRectF pair_at = h_.rect_in(pair, block);
  EXPECT_DOUBLE_EQ(pair_at.y(), h_.rect_in(note, block).bottom() + 12);
  EXPECT_DOUBLE_EQ(pair_at.width(), wi);
  // The device ID ends at the right edge of the editor, so the pair of fields uses the full width.
  EXPECT_DOUBLE_EQ(h_.rect_in(device, block).right(), wi);
  const QRectF button = h_.rect_in(sign_in, block);
  // The expected rectangle borrows the button's own width, so this line checks only the position
  // and the height. The width is checked on the next line.
  EXPECT_EQ(button, QRectF(0, pair_at.bottom() + 12, button.width(), 44));
  EXPECT_NEAR(button.width(), std::ceil(h_.loaded("pill_caption", sign_in)->implicitWidth()) + 40, 1.0);
  EXPECT_DOUBLE_EQ(block->height(), button.bottom());

  type_into(mac, "00:1a:79:12:34:56");
  type_into(serial, "SN 1");
  type_into(device, "D1");
  settle();
  // The MAC address shares the user name's property. It arrives in lower case, as typed, though
  // the placeholder shows capitals.
  EXPECT_EQ(h_.main_window().get_editing_playlist_username(), "00:1a:79:12:34:56");
  EXPECT_EQ(h_.main_window().get_editing_playlist_serial(), "SN 1");
  EXPECT_EQ(h_.main_window().get_editing_playlist_device_id(), "D1");
  raised_.clear();
  click(sign_in);
  // Here the three arguments are the MAC address, the serial number and the device ID. The same
  // callback carries a user name and a password for an account.
  EXPECT_EQ(raised_, (std::vector<std::string>{"sign in 00:1a:79:12:34:56|SN 1|D1"}));
  reader_finds({{QAccessible::StaticText, "MAC address"},
                {QAccessible::EditableText, "MAC address"},
                {QAccessible::StaticText, "Only if your provider gave them to you:"},
                {QAccessible::EditableText, "Serial number (optional)"},
                {QAccessible::EditableText, "Device ID (optional)"},
                {QAccessible::Button, "Sign in"},
                {QAccessible::StaticText, "TV guide link (XMLTV)"}});
  // A value the application empties leaves its field.
  h_.main_window().set_editing_playlist_serial("");
  settle();
  EXPECT_EQ(h_.get(serial, "text").toString(), "");

  // The secret is still missing, so the block stays active and swaps the portal's fields for the
  // link. "Sign in" is looked up again because it now sits in another row.
  h_.main_window().set_editing_playlist_kind("m3u");
  settle();
  EXPECT_FALSE(part("mac_field"));
  QQuickItem* link = part("link_field");
  QQuickItem* link_sign_in = part("sign_in");
  ASSERT_TRUE(link && link_sign_in);
  EXPECT_EQ(h_.get(link, "label").toString(), "Playlist link (M3U)");
  EXPECT_TRUE(h_.get(link, "mask_link").toBool());
  EXPECT_FALSE(h_.get(link, "secret").toBool()) << "the link stays readable, as in the add form";
  const QRectF row = h_.rect_in(part("link_row"), block);
  EXPECT_EQ(row, QRectF(0, 0, wi, row.height()));
  EXPECT_DOUBLE_EQ(link->width(), wi - 10 - link_sign_in->width());
  EXPECT_DOUBLE_EQ(link_sign_in->x(), link->width() + 10);
  EXPECT_DOUBLE_EQ(link_sign_in->y(), row.height() - 44);
  const std::string typed = "http://tv.example/get.php?username=anna&password=pw-9931";
  type_into(link, typed);
  settle();
  // The property holds the whole link, password included, because signing in needs it. Only the
  // value given to a screen reader is masked.
  EXPECT_EQ(h_.main_window().get_editing_playlist_link().toStdString(), typed);
  EXPECT_EQ(h_.get(link, "accessible_value").toString().indexOf("pw-9931"), -1) << "read with its password masked";
  raised_.clear();
  click(link_sign_in);
  // A link is one value, so both other arguments are empty and the string ends in two bars.
  EXPECT_EQ(raised_, (std::vector<std::string>{"sign in " + typed + "||"}));
  reader_finds({{QAccessible::StaticText, "Playlist link (M3U)"},
                {QAccessible::EditableText, "Playlist link (M3U)"},
                {QAccessible::Button, "Sign in"},
                {QAccessible::StaticText, "TV guide link (XMLTV)"}});

  h_.main_window().set_editing_playlist_needs_password(false);
  settle();
  EXPECT_FALSE(h_.get(block, "active").toBool());
}

TEST_F(PlaylistsSectionTest, AddButtonOpensThePanelAndCancelClosesIt) {
  load(1);
  record_callbacks();
  QQuickItem* pill = h_.find("add_playlist_pill");
  ASSERT_TRUE(pill);
  QQuickItem* label = h_.loaded("pill_caption", pill);
  // The same build as the move pills, with 61 px more than the caption, but 44 high, so the icon
  // sits at (44 - 17) / 2 = 13.5.
  EXPECT_NEAR(pill->width(), std::ceil(label->implicitWidth()) + 61, 1.0);
  EXPECT_EQ(pill->height(), 44);
  EXPECT_EQ(h_.rect_in(h_.loaded("pill_icon", pill), pill), QRectF(16, 13.5, 17, 17));
  EXPECT_EQ(h_.colour(pill, "color"), h_.theme().accent());
  EXPECT_EQ(h_.colour(label, "color"), h_.theme().accent_text());
  EXPECT_EQ(h_.font_weight(label), 700);

  // Unlike the row's Options button, this pill writes the window's property itself, and the panel
  // opens without waiting for the application.
  click(pill);
  EXPECT_TRUE(h_.main_window().get_add_playlist_open());
  QQuickItem* panel = cell("add_playlist_panel");
  ASSERT_TRUE(panel);
  // The panel takes the button's place under the single row: 76 + 14 = 90.
  EXPECT_EQ(panel->y(), 90);
  QQuickItem* heading = h_.find("add_panel_heading");
  QQuickItem* form = h_.find("settings_add_form");
  EXPECT_EQ(h_.rect_in(heading, panel).topLeft(), QPointF(26, 26));
  EXPECT_DOUBLE_EQ(form->y(), 26 + heading->height() + 18);
  // The panel has a margin of 26 on each side, which leaves the form 768 of the 820.
  EXPECT_EQ(form->width(), 820 - 52);
  EXPECT_DOUBLE_EQ(panel->height(), 26 + heading->height() + 18 + form->height() + 26);

  // The kind is the window's, both ways.
  click(h_.find("tab_m3u", form));
  // The click on the tab writes the window's kind, and the write on the next line must move the
  // form's tab in return.
  EXPECT_EQ(h_.main_window().get_add_playlist_kind(), "m3u");
  h_.main_window().set_add_playlist_kind("stalker");
  settle();
  EXPECT_EQ(h_.get(form, "kind").toString(), "stalker");

  // The form's signal is raised directly, so this checks what the section does on a cancel, not
  // which control sends it.
  QMetaObject::invokeMethod(form, "cancelled");
  settle();
  EXPECT_FALSE(h_.main_window().get_add_playlist_open());
  EXPECT_TRUE(cell("add_playlist_button"));
}

TEST_F(PlaylistsSectionTest, APanelSubmissionReachesTheApplicationAsTyped) {
  load(0);
  record_callbacks();
  h_.main_window().set_add_playlist_open(true);
  settle();
  QQuickItem* form = h_.find("settings_add_form");
  ASSERT_TRUE(form);
  // The form's signal is raised by name with all six arguments, so no field or check of the form
  // comes into play; only the way from the section to the callback is tested.
  QMetaObject::invokeMethod(form, "submitted", Q_ARG(QString, "m3u"), Q_ARG(QString, " Home "),
                            Q_ARG(QString, "http://example.test/list.m3u"), Q_ARG(QString, ""), Q_ARG(QString, ""),
                            Q_ARG(QString, ""));
  // The name keeps its own spaces. Together with the separators of the log, that makes two spaces
  // on each side of "Home".
  EXPECT_EQ(raised_, (std::vector<std::string>{"add m3u  Home  http://example.test/list.m3u"}));
  // A submission does not close the panel. The callback here only records, so the panel must still
  // be open.
  EXPECT_TRUE(h_.main_window().get_add_playlist_open());
}

}  // namespace
}  // namespace kr::test
