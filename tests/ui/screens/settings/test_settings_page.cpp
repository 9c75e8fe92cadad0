// The settings page in-process: the section list and its mark, the heading and the one shown section,
// the section choice that waits for the application, the widths by scale and window, the shared switch
// row and the Profiles frame with its switch.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QColor>
#include <QJSValue>
#include <QQmlProperty>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>
#include <QVariant>
#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>
#include <string_view>
#include <vector>

#include "component_harness.h"
#include "component_records.h"
#include "keys/key_bindings.h"
#include "keys/key_settings.h"
#include "list_records.h"
#include "record_model.h"
#include "settings_sections.h"
#include "tab_reach.h"

namespace kr::test {
namespace {

// A string_view need not end in a zero byte, so its length is passed along.
QString text(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Each section's component by the key the application names it by, in the list's order.
QStringList section_objects() {
  QStringList out;
  for (const SettingsSectionEntry& s : kSettingsSections) out << text(s.key) + "_settings";
  return out;
}
// A position in this list is also the section's index, which lets the tests look up the expected
// object by the index they set. For "profiles" the entry is "profiles_settings".
const QStringList kSectionObjects = section_objects();

class SettingsPageTest : public ::testing::Test {
 protected:
  // The page as the main window places it: P = window width − 104.
  QQuickItem* load(double page_width = 1176, double height = 800) {
    // The page gets the same size as the scene around it. The default width of 1176 stands for a
    // window of 1280, as 1280 − 104 = 1176.
    QQuickItem* page = h_.load("SettingsPage", {{"width", page_width}, {"height", height}}, {page_width, height});
    h_.settle();
    return page;
  }
  // Null past the last entry, which the tests use to find where the list ends.
  QQuickItem* entry(int i) { return h_.find(QString("settings_entry_%1").arg(i)); }
  // Also false for an entry that does not exist, so a test that needs the entry has to look for it
  // separately.
  bool marked(int i) { return entry(i) && h_.get(entry(i), "entry").value<ListEntryData>().selected; }
  QString heading() { return h_.get(h_.find("section_heading"), "text").toString(); }
  // The objectNames of the sections that exist.
  QStringList shown_sections() {
    // Goes through all known names, so a section left over from an earlier choice would show up
    // beside the current one.
    QStringList out;
    for (const QString& name : kSectionObjects)
      if (h_.find(name)) out << name;
    return out;
  }
  // Plays the application's part: the page asks for a section by callback and changes when this
  // index does. It can be called before load() to choose the first section shown.
  void set_index(int i) {
    h_.main_window().set_settings_section_index(i);
    h_.settle();
  }

  ComponentHarness h_;
};

// The page's sections are those of the list the application names them by: each index shows that entry's
// section under its heading, and the content box holds one place for each.
TEST_F(SettingsPageTest, IndexShowsItsSectionHeadingAndMark) {
  load();
  const int count = static_cast<int>(kSettingsSections.size());
  for (int i = 0; i < count; ++i) {
    set_index(i);
    // Compares the full list, which shows both that the right section exists and that no other
    // does.
    EXPECT_EQ(shown_sections(), QStringList{kSectionObjects[i]}) << i;
    EXPECT_EQ(heading(), text(kSettingsSections[i].heading)) << i;
    EXPECT_EQ(heading(), h_.get(entry(i), "entry").value<ListEntryData>().label) << i;
    for (int k = 0; k < count; ++k) EXPECT_EQ(marked(k), k == i) << i << " " << k;
  }
  // The index after the last has no entry, so the page lists no more sections than the table.
  EXPECT_FALSE(entry(count));
  QQuickItem* slot = h_.find("section_slot");
  ASSERT_TRUE(slot);
  // A QML object property arrives as a QJSValue and has to become a map before its keys can be
  // read. Both lists are then sorted, since only the set of keys matters here.
  QStringList in_slot = h_.get(slot, "sections").value<QJSValue>().toVariant().toMap().keys();
  QStringList keys = SettingsSections::keys();
  in_slot.sort();
  keys.sort();
  EXPECT_EQ(in_slot, keys);
  // The order has to hold each index exactly once. With three sections 2, 0, 1 would pass, while
  // 0, 0, 1 would leave a section without a place; sorting and comparing with 0, 1, 2 tells them
  // apart.
  QList<int> order;
  for (const QVariant& v : h_.get(slot, "order").value<QJSValue>().toVariant().toList()) order << v.toInt();
  std::sort(order.begin(), order.end());
  QList<int> every(count);
  std::iota(every.begin(), every.end(), 0);
  EXPECT_EQ(order, every);
  set_index(settings_section("recording"));
  EXPECT_EQ(heading(), "Recording");
  set_index(settings_section("sync"));
  EXPECT_EQ(heading(), "Sync with your devices");
}

// At 1440 × 900 (a page of 1336 × 860) with the one playlist's Options open, "Add a playlist" opens its form
// below the page's edge: the page scrolls it into view, as little as that takes.
TEST_F(SettingsPageTest, TheAddPanelOpensInView) {
  std::vector<PlaylistRowData> rows(1);
  for (size_t i = 0; i < rows.size(); ++i) {
    rows[i].name = QString("Playlist %1").arg(i);
    rows[i].kind_label = "M3U";
    rows[i].detail = "1,204 channels in 12 groups · updated 3 h ago";
  }
  h_.main_window().set_playlist_rows(std::make_shared<RecordListModel<PlaylistRowData>>(std::move(rows)));
  // Opens the one playlist's Options before the page is loaded, which makes the content long
  // enough for the form to open out of view.
  h_.main_window().set_editing_playlist_index(0);
  set_index(settings_section("playlists"));
  QQuickItem* page = load(1336, 860);
  // Gives the layout a little time to finish before the scroll position is read.
  h_.wait(30);
  h_.settle();
  QQuickItem* scroll = h_.find("settings_scroll");
  ASSERT_TRUE(scroll);
  ASSERT_TRUE(h_.find("playlist_editor"));
  // Starting from the top shows that any scrolling seen later was brought about by the click.
  EXPECT_EQ(h_.get(scroll, "contentY").toDouble(), 0);
  h_.click_item(h_.find("add_playlist_pill"));
  h_.settle();
  QQuickItem* panel = h_.find("add_playlist_panel");
  ASSERT_TRUE(panel && h_.get(panel, "active").toBool());
  // The panel is shorter than the page: all of it shows, just 12 px clear of the bottom edge.
  ASSERT_LT(panel->height() + 24, page->height());
  // On the 860 page the panel has to end at 848. The check waits for the scrolling to come to rest
  // and allows half a pixel for rounding.
  KR_EXPECT_SOON(std::abs(h_.rect_in(panel, page).bottom() - (page->height() - 12)) < 0.5);
  EXPECT_GE(h_.rect_in(panel, page).top(), 12);
  EXPECT_GT(h_.get(scroll, "contentY").toDouble(), 0);
}

// The page by keys alone: the section list is one Tab stop whose mark starts on the section shown, Up and
// Down move it and Return asks for the marked section; Tab then walks the section's buttons in reading
// order (each playlist's Options, Refresh, Remove, then "Add a playlist"), the one with the keys shows
// its ring and is kept in view, Space presses it, and Escape hands the keys back to the window.
TEST_F(SettingsPageTest, TheSectionListAndThePlaylistButtonsByKeys) {
  std::vector<PlaylistRowData> rows(3);
  for (size_t i = 0; i < rows.size(); ++i) {
    rows[i].name = QString("Playlist %1").arg(i);
    rows[i].kind_label = "M3U";
  }
  MainWindow& w = h_.main_window();
  w.set_playlist_rows(std::make_shared<RecordListModel<PlaylistRowData>>(std::move(rows)));
  // Both callbacks write to one list, so its last entry is the latest request of either kind.
  std::vector<std::string> asked;
  w.on_choose_settings_section([&](int i) { asked.push_back("section " + std::to_string(i)); });
  w.on_refresh_playlist_clicked([&](int i) { asked.push_back("refresh " + std::to_string(i)); });
  constexpr int kProfiles = settings_section("profiles");
  constexpr int kPlaylists = settings_section("playlists");
  set_index(kProfiles);
  // A page only 300 high cannot show all three playlists, which gives the "kept in view" checks
  // below something to prove.
  ASSERT_TRUE(load(1176, 300));
  // An item gets the active focus only in an active window; without this the key presses would
  // have no receiver.
  h_.window()->requestActivate();
  const auto key = [&](Qt::Key k) {
    QTest::keyClick(h_.window(), k);
    h_.settle();
  };
  // Collects all the marked entries instead of the first, so two marks at once would be noticed.
  // The loop ends at the first index without an entry.
  const auto key_marked = [&] {
    std::vector<int> on;
    for (int i = 0; entry(i); ++i)
      if (QQuickItem* mark = h_.find("focus_mark", entry(i)); mark && mark->isVisible()) on.push_back(i);
    return on;
  };
  // A screen reader meets the list with the keys as a focused list named after the section marked.
  const auto read_as = [&] { return ComponentHarness::list_reading(h_.find("section_list")); };
  EXPECT_EQ(key_marked(), std::vector<int>{});
  // The reason is part of the test: the focus arrives as if by Tab, which an item can tell from a
  // click.
  h_.find("section_list")->forceActiveFocus(Qt::TabFocusReason);
  h_.settle();
  EXPECT_EQ(key_marked(), std::vector<int>{kProfiles});
  EXPECT_EQ(read_as(), "list focused Profiles");
  key(Qt::Key_Up);
  EXPECT_EQ(key_marked(), std::vector<int>{kPlaylists});
  EXPECT_EQ(read_as(), "list focused Playlists");
  key(Qt::Key_Return);
  // Return asks once and shows nothing by itself, so the test sets the index next, as the
  // application would.
  EXPECT_EQ(asked, std::vector<std::string>{"section " + std::to_string(kPlaylists)});
  set_index(kPlaylists);

  QQuickItem* scroll = h_.find("settings_scroll");
  std::vector<std::string> order;
  // Ten stops: three buttons on each of the three rows, and then the pill.
  for (int i = 0; i < 10; ++i) {
    key(Qt::Key_Tab);
    QQuickItem* at = h_.window()->activeFocusItem();
    ASSERT_TRUE(at);
    // Read through QQmlProperty because the name is a path into a grouped property, which a plain
    // property lookup does not follow.
    EXPECT_EQ(QQmlProperty::read(at, "border.width").toInt(), 2) << "the button with the keys shows its ring";
    // Climbs to the playlist row around the button, so that buttons with the same name can be told
    // apart. The pill lies in no such row and is noted by its bare name.
    QQuickItem* row = at->parentItem();
    while (row && !row->objectName().startsWith("playlist_settings_row_")) row = row->parentItem();
    order.push_back((row ? row->objectName().toStdString() + " " : std::string()) + at->objectName().toStdString());
    // Kept in view: the page scrolls to it.
    const QRectF r = h_.rect_in(at, scroll);
    EXPECT_GE(r.top(), 0) << order.back();
    EXPECT_LE(r.bottom(), scroll->height()) << order.back();
  }
  EXPECT_EQ(order, (std::vector<std::string>{
                       "playlist_settings_row_0 options_button", "playlist_settings_row_0 refresh_button",
                       "playlist_settings_row_0 remove_button", "playlist_settings_row_1 options_button",
                       "playlist_settings_row_1 refresh_button", "playlist_settings_row_1 remove_button",
                       "playlist_settings_row_2 options_button", "playlist_settings_row_2 refresh_button",
                       "playlist_settings_row_2 remove_button", "add_playlist_pill"}));
  EXPECT_GT(h_.num(scroll, "contentY"), 0);
  // From the pill, one step back is Remove on row 2 and a second is Refresh on row 2, so Space
  // must report "refresh 2".
  key(Qt::Key_Backtab);
  key(Qt::Key_Backtab);
  key(Qt::Key_Space);
  EXPECT_EQ(asked.back(), "refresh 2");
  // Counts from here on, so a handing back of the keys earlier in the test does not add to it.
  QSignalSpy given_back(&w, &MainWindow::focus_key_handler_called);
  key(Qt::Key_Escape);
  EXPECT_EQ(given_back.count(), 1);
}

// Every control of every section is reached by Tab: none acts on a tap without a Tab stop holding it. A key
// row's own touch is the one left out: its Change button, which Tab reaches, does what it does.
TEST_F(SettingsPageTest, TabReachesEveryControlOfEverySection) {
  std::vector<PlaylistRowData> rows(1);
  rows[0].name = "Playlist";
  h_.main_window().set_playlist_rows(std::make_shared<RecordListModel<PlaylistRowData>>(std::move(rows)));
  // This and the settings that follow open whatever stays hidden in a plain page: the playlist's
  // Options, the profile editor, a hidden item and the key rows. A control that is not there
  // cannot be found missing from the Tab order.
  h_.main_window().set_editing_playlist_index(0);
  std::vector<ProfileInfo> people(2);
  for (size_t i = 0; i < people.size(); ++i) {
    people[i].name = QString("Person %1").arg(i);
    // One profile of each kind, so the row that can be deleted and the one that cannot are both
    // walked.
    people[i].can_delete = i > 0;
  }
  h_.main_window().set_profile_rows(std::make_shared<RecordListModel<ProfileInfo>>(std::move(people)));
  h_.main_window().set_profile_colour_rows(
      std::make_shared<RecordListModel<QColor>>(std::vector<QColor>{QColor("#0201D0"), QColor("#60A5FA")}));
  h_.main_window().set_profile_editor_open(true);
  h_.main_window().set_hidden_item_rows(std::make_shared<RecordListModel<HiddenRowData>>(
      std::vector{HiddenRowData{"Channel", "News One", "1:a", false}}));
  h_.main_window().set_key_rows_live(
      std::make_shared<RecordListModel<KeyRowData>>(build_key_rows("live", built_in_key_bindings("live"))));
  QQuickItem* page = load(1176, 800);
  ASSERT_TRUE(page);
  for (int i = 0; i < static_cast<int>(kSettingsSections.size()); ++i) {
    set_index(i);
    h_.settle();
    // The misses are joined into one text and compared with an empty one, so a failure names the
    // controls.
    EXPECT_EQ(controls_tab_misses(page, {"row_touch"}).join(", ").toStdString(), "")
        << kSectionObjects[i].toStdString();
  }
  // Checked after the loop, by itself, so a miss is known to come from the panel. The section
  // holds no key rows, so nothing is left out this time.
  h_.main_window().set_add_playlist_open(true);
  set_index(settings_section("playlists"));
  EXPECT_EQ(controls_tab_misses(page).join(", ").toStdString(), "") << "the add panel";
}

TEST_F(SettingsPageTest, OutOfRangeIndexShowsAnEmptyHeadingAlone) {
  load();
  // The two nearest indexes outside the list: the one just past the last section, and the one
  // before the first.
  for (int index : {static_cast<int>(kSettingsSections.size()), -1}) {
    set_index(index);
    EXPECT_EQ(heading(), "") << index;
    EXPECT_TRUE(shown_sections().isEmpty()) << index;
    for (int k = 0; k < static_cast<int>(kSettingsSections.size()); ++k) EXPECT_FALSE(marked(k)) << index << " " << k;
    QQuickItem* heading_item = h_.find("section_heading");
    EXPECT_EQ(h_.rect_in(heading_item, h_.find("content_column")).topLeft(), QPointF(10, 30));
    // Only the margins of 30 above and below and the heading's own height remain. The empty
    // section leaves no gap behind.
    EXPECT_DOUBLE_EQ(h_.find("content_column")->height(), 30 + heading_item->height() + 30);
  }
}

TEST_F(SettingsPageTest, ClickAsksForTheSectionAndWaitsForTheIndex) {
  load();
  std::vector<int> asked;
  h_.main_window().on_choose_settings_section([&](int i) { asked.push_back(i); });
  constexpr int kProfiles = settings_section("profiles");
  constexpr int kBackup = settings_section("backup");
  set_index(kProfiles);
  // The index is left alone between the clicks. The second one lands on the section already shown
  // and still has to be reported, while heading and section stay as they were.
  h_.click_item(entry(kBackup));
  h_.settle();
  h_.click_item(entry(kProfiles));
  h_.settle();
  EXPECT_EQ(asked, (std::vector<int>{kBackup, kProfiles}));
  EXPECT_EQ(heading(), "Profiles");
  EXPECT_EQ(shown_sections(), QStringList{"profiles_settings"});
  set_index(kBackup);
  EXPECT_EQ(heading(), "Backup");
  EXPECT_TRUE(marked(kBackup));
}

TEST_F(SettingsPageTest, ListColumnFollowsTheScale) {
  struct Case {
    double scale, column;
  };
  // The column is 236 times the scale: 236 × 0.9 = 212.4 and 236 × 1.15 = 271.4. The scale is
  // passed as a float, hence the small tolerance.
  for (const Case& c : {Case{0.9, 212.4}, Case{1.0, 236}, Case{1.15, 271.4}}) {
    h_.theme().set_scale(static_cast<float>(c.scale));
    QQuickItem* page = load();
    EXPECT_NEAR(h_.num(page, "list_width"), c.column, 1e-3) << c.scale;
    EXPECT_NEAR(h_.find("settings_scroll")->x(), c.column, 1e-3) << c.scale;
    const QRectF title = h_.rect_in(h_.find("list_title"));
    // Of the 30 taken off, 20 lie to the left and 10 to the right: at 212.4 the title runs from 20
    // to 202.4.
    EXPECT_NEAR(title.width(), c.column - 30, 1e-3) << c.scale;
    EXPECT_EQ(title.topLeft(), QPointF(20, 34));
    // The first and last entries are enough to show an even step down the list.
    for (int k : {0, static_cast<int>(kSettingsSections.size()) - 1}) {
      const QRectF row = h_.rect_in(entry(k));
      EXPECT_NEAR(row.width(), c.column - 30, 1e-3) << c.scale;
      EXPECT_EQ(row.x(), 20);
      // Each step is 38, a row of 36 and a gap of 2, so entry 1 would start at 106. These heights
      // stay the same at all three scales.
      EXPECT_EQ(row.y(), 68 + 38 * k);
      EXPECT_EQ(row.height(), 36);
    }
    // Takes the page away, so the next round measures one built under its own scale.
    h_.destroy_root();
  }
}

TEST_F(SettingsPageTest, SectionWidthIsTheContentColumnLessForty) {
  struct Case {
    double content_area, section;
  };
  // The section is 40 narrower than the content area, up to 820. 1000 would give 960 and is held
  // at 820, 860 gives exactly 820, and 500 gives 460.
  for (const Case& c : {Case{1000, 820}, Case{860, 820}, Case{500, 460}}) {
    set_index(settings_section("playlists"));
    // 236 is the list column's width at scale 1, so what is left for the content is the number in
    // the case.
    load(236 + c.content_area);
    QQuickItem* section = h_.find("playlists_settings");
    ASSERT_TRUE(section);
    const QRectF r = h_.rect_in(section, h_.find("content_column"));
    EXPECT_EQ(r.width(), c.section) << c.content_area;
    EXPECT_EQ(r.x(), 10);
    EXPECT_EQ(h_.find("section_heading")->width(), c.section);
    const QQuickItem* heading_item = h_.find("section_heading");
    EXPECT_EQ(r.y(), 30 + heading_item->height() + 16);
    h_.destroy_root();
  }
}

TEST_F(SettingsPageTest, ChoosingAgainRecreatesTheSection) {
  set_index(settings_section("profiles"));
  load();
  QQuickItem* first = h_.find("profiles_settings");
  ASSERT_TRUE(first);
  // The new name marks this one object. Had the page kept it and shown it again, the changed name
  // would still be there and the original one would not be found.
  h_.set(first, "objectName", "profiles_settings_touched");
  set_index(settings_section("playlists"));
  set_index(settings_section("profiles"));
  EXPECT_TRUE(h_.find("profiles_settings"));
  EXPECT_FALSE(h_.find("profiles_settings_touched"));
}

TEST_F(SettingsPageTest, ScreenReaderFindsTheTitleEntriesAndHeading) {
  set_index(settings_section("appearance"));
  load();
  const auto nodes = h_.accessible_nodes();
  auto has = [&](QAccessible::Role role, const QString& name) {
    return std::find(nodes.begin(), nodes.end(), AccessibleNode{role, name}) != nodes.end();
  };
  EXPECT_TRUE(has(QAccessible::StaticText, "Settings"));
  EXPECT_TRUE(has(QAccessible::StaticText, "Sync with your devices"));
  // The other sections are read once, as entries. The chosen one is read twice because the heading
  // repeats its label.
  EXPECT_EQ(std::count(nodes.begin(), nodes.end(), AccessibleNode{QAccessible::StaticText, "Appearance"}), 2)
      << "the entry and the heading";
}

// The switch row: its height by its texts, its track and knob, one toggle per click anywhere.
class ToggleRowTest : public ::testing::Test {
 protected:
  // The row is built from QML text with the description between single quotes, so it must not
  // contain one. The clicks property counts how often the row raised its toggled signal.
  QQuickItem* load(const QString& description, double width = 820) {
    QQuickItem* row = h_.load_qml(QString("SettingsToggleRow { width: %1; label: 'Play the last channel at start';"
                                          " description: '%2'; property int clicks: 0; onToggled: clicks++ }")
                                      .arg(width)
                                      .arg(description),
                                  {900, 400});
    h_.settle();
    return row;
  }
  // Reads the state a screen reader is given, not the row's own property; an item without an
  // accessible interface counts as not checked.
  static bool checked(QQuickItem* item) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(item);
    return iface && iface->state().checked;
  }
  ComponentHarness h_;
};

TEST_F(ToggleRowTest, OneLineRowIsSixtySixHighWithTheSwitchCentred) {
  QQuickItem* row = load("");
  EXPECT_EQ(row->height(), 66);
  const QRectF track = h_.rect_in(h_.find("track"));
  // The track is 46 wide and ends 18 before the row's edge: 820 − 18 − 46 = 756. It is centred in
  // the height: (66 − 28) / 2 = 19. The knob sits 3 in from the track's corner.
  EXPECT_EQ(track, QRectF(756, 19, 46, 28));
  EXPECT_EQ(h_.rect_in(h_.find("knob")), QRectF(759, 22, 22, 22));
  // What remains of 820 after the 46 of the track, a gap of 16 and 18 at either side.
  EXPECT_EQ(h_.find("text_column")->width(), 722);
  EXPECT_FALSE(h_.find("description")->isVisible());
}

TEST_F(ToggleRowTest, LongTextsMakeTheRowTaller) {
  const QString long_text = QString("A description that goes on and on. ").repeated(12);
  QQuickItem* row = load(long_text, 400);
  QQuickItem* title = h_.find("title");
  QQuickItem* description = h_.find("description");
  EXPECT_GT(description->height(), title->height());
  // The row's height is made of both texts, the 3 between them and 28 around them, so a
  // description that wraps pushes it past 66.
  EXPECT_DOUBLE_EQ(row->height(), title->height() + 3 + description->height() + 28);
  EXPECT_DOUBLE_EQ(h_.find("track")->y(), (row->height() - 28) / 2);
  // The text wraps at least 16 before the track, however long it is.
  EXPECT_LE(h_.rect_in(h_.find("text_column")).right(), h_.find("track")->x() - 16);
}

TEST_F(ToggleRowTest, ClickAnywhereAsksOnceAndTheSwitchFollowsTheSetting) {
  QQuickItem* row = load("Shown whether on or off.");
  for (const char* part : {"title", "description", "track", "knob"}) h_.click_item(h_.find(part));
  // A spot close to the row's top edge, so the fifth click shows that the bare area counts too.
  h_.click(QPointF(400, 5));
  h_.settle();
  EXPECT_EQ(h_.num(row, "clicks"), 5);
  // Five requests have been raised and the row still shows off: it does not switch itself, and an
  // odd number of clicks would have left it on if it did.
  EXPECT_FALSE(h_.get(row, "is_on").toBool());
  EXPECT_EQ(h_.find("knob")->x(), 3);
  EXPECT_FALSE(checked(row));

  // Stands in for the setting's change. The knob travels to 21, which is 46 − 22 − 3, leaving the
  // same 3 at the right as it had at the left.
  h_.set(row, "is_on", true);
  KR_EXPECT_SOON(h_.find("knob")->x() == 21);
  KR_EXPECT_SOON(h_.colour(h_.find("track"), "color") == h_.theme().accent());
  KR_EXPECT_SOON(h_.colour(h_.find("knob"), "color") == h_.theme().accent_text());
  EXPECT_TRUE(checked(row));
  h_.theme().set_accent(QColor("#E84393"));
  KR_EXPECT_SOON(h_.colour(h_.find("track"), "color") == QColor("#E84393"));
}

TEST_F(ToggleRowTest, HoverBrightensTheRowOnly) {
  QQuickItem* row = load("");
  EXPECT_EQ(h_.colour(row, "color"), QColor("#0AFFFFFF"));
  h_.hover(QPointF(100, 30));
  // Qt writes the alpha first in such a colour, so the row stays white and becomes a little less
  // transparent: from 0A to 12.
  KR_EXPECT_SOON(h_.colour(row, "color") == QColor("#12FFFFFF"));
  EXPECT_EQ(h_.colour(h_.find("track"), "color"), QColor("#26FFFFFF"));
  h_.leave();
  KR_EXPECT_SOON(h_.colour(row, "color") == QColor("#0AFFFFFF"));
}

TEST_F(ToggleRowTest, ScreenReaderSeesACheckBoxAndItsTexts) {
  load("Shown whether on or off.");
  const auto nodes = h_.accessible_nodes();
  // The exact list in its order: the label is there twice, as the check box's name and as a text,
  // and the track and knob are not announced at all.
  const std::vector<AccessibleNode> expected = {{QAccessible::CheckBox, "Play the last channel at start"},
                                                {QAccessible::StaticText, "Play the last channel at start"},
                                                {QAccessible::StaticText, "Shown whether on or off."}};
  EXPECT_EQ(nodes, expected);
}

// The Profiles frame: intro, the empty slots that take no room, the switch and its callback.
class ProfilesFrameTest : public ::testing::Test {
 protected:
  QQuickItem* load(double width = 820) {
    QQuickItem* section = h_.load("ProfilesSettings", {{"width", width}}, {900, 700});
    h_.settle();
    return section;
  }
  ComponentHarness h_;
};

TEST_F(ProfilesFrameTest, IntroThenSwitchTwelveApart) {
  QQuickItem* section = load();
  QQuickItem* intro = h_.find("profiles_intro");
  QQuickItem* row = h_.find("ask_who_row");
  EXPECT_EQ(intro->y(), 0);
  EXPECT_EQ(intro->width(), 820);
  // The cards slot between the two is empty and must add neither height nor a second gap, so a
  // single 12 separates them.
  EXPECT_DOUBLE_EQ(row->y(), intro->height() + 12);
  EXPECT_GE(row->height(), 66);
  // Without profiles the editor slot holds the "Add a profile" block under the switch.
  QQuickItem* editor = h_.find("profile_editor_slot");
  EXPECT_DOUBLE_EQ(editor->y(), row->y() + row->height() + 12);
  // The section ends with the editor slot, with no margin below it.
  EXPECT_DOUBLE_EQ(section->implicitHeight(), editor->y() + editor->height());
  EXPECT_EQ(h_.find("track", row)->x(), 756);
  EXPECT_EQ(h_.find("text_column", row)->width(), 722);
}

TEST_F(ProfilesFrameTest, FilledSlotsTakeTheirPlaceAroundTheSwitch) {
  QQuickItem* section = load();
  QQuickItem* cards = h_.find("profile_cards_slot");
  QQuickItem* editor = h_.find("profile_editor_slot");
  QQuickItem* row = h_.find("ask_who_row");
  auto add_block = [&](QQuickItem* slot, double height) {
    // The slot passed to the constructor becomes the block's owner and deletes it along with
    // itself. The second call makes it the visual parent too, which is what the layout goes by.
    auto* block = new QQuickItem(slot);
    block->setParentItem(slot);
    block->setHeight(height);
    block->setWidth(10);
  };
  add_block(cards, 72);
  add_block(cards, 72);
  add_block(editor, 44);
  h_.settle();
  h_.wait(30);
  h_.settle();
  // Two cards of 72 with a gap of 12 make 156. The switch then starts 12 below them, so a filled
  // slot brings its own gap with it.
  EXPECT_DOUBLE_EQ(cards->height(), 72 + 12 + 72);
  EXPECT_DOUBLE_EQ(row->y(), cards->y() + cards->height() + 12);
  EXPECT_DOUBLE_EQ(editor->y(), row->y() + row->height() + 12);
  EXPECT_DOUBLE_EQ(section->implicitHeight(), editor->y() + editor->height());
}

TEST_F(ProfilesFrameTest, SwitchRaisesToggleAskWhoAndFollowsTheSetting) {
  load();
  h_.main_window().set_ask_who_setting(false);
  // Waits until the knob is at rest in the off place, so the later reading of 3 cannot be a
  // position passed on the way.
  KR_EXPECT_SOON(h_.find("knob")->x() == 3);
  int raised = 0;
  h_.main_window().on_toggle_ask_who([&] { ++raised; });
  // Clicks the description and not the track, as the whole row has to take the click.
  h_.click_item(h_.find("description"));
  h_.settle();
  EXPECT_EQ(raised, 1);
  // The callback alone leaves the switch where it was; it moves when the window's setting changes
  // below.
  EXPECT_EQ(h_.find("knob")->x(), 3);
  h_.main_window().set_ask_who_setting(true);
  KR_EXPECT_SOON(h_.find("knob")->x() == 21);
  const auto nodes = h_.accessible_nodes();
  EXPECT_NE(std::find(nodes.begin(), nodes.end(), AccessibleNode{QAccessible::CheckBox, "Ask who's watching at start"}),
            nodes.end());
  EXPECT_NE(std::find(nodes.begin(), nodes.end(),
                      AccessibleNode{QAccessible::StaticText,
                                     "With two profiles or more. A profile with its own PIN is always asked for."}),
            nodes.end());
}

}  // namespace
}  // namespace kr::test
