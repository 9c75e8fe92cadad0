// The menu row: 22 entries in four menus, their roles, separators and shortcuts, and what each raises.
#include <gtest/gtest.h>

#include <QKeySequence>
#include <QQmlListReference>
#include <QSignalSpy>
#include <QTest>

#include "component_harness.h"

namespace kr::test {
namespace {

// Loads the MainMenuBar component in a harness and checks it from two sides: what its entries are
// and raise, and how its menus open, close and return the keys. The helpers reach into the bar by
// index: one gives the menu, one an entry's action, one the title's item, one whether the menu
// shows. Callbacks set on the harness's main window append to a local list, which the tests
// compare whole, so a missing, extra or misordered call fails. Opening and closing are waited for
// before the next key or click is sent.
QObject* menu_at(QQuickItem* bar, int i) {
  QQmlListReference menus(bar, "menus");
  return i < menus.count() ? menus.at(i) : nullptr;
}

// Calls the menu's itemAt by name through the meta-object, so no menu class is needed here. The
// item stays null if the call finds nothing, and the result is then null too, which the caller
// must check.
QObject* entry_action(QObject* menu, int i) {
  QQuickItem* item = nullptr;
  QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, i));
  return item ? item->property("action").value<QObject*>() : nullptr;
}

// One expected row of a menu. An empty shortcut means that the action must have none, and the role
// is compared as a plain integer with the action's menu_role.
struct Entry {
  QString title;  // "-": a separator
  QString shortcut;
  int role;
  QString raises;  // "menu_command <id>" or the callback's name
};

TEST(MainMenuBar, EntriesRolesShortcutsAndWhatTheyRaise) {
  ComponentHarness h;
  MainWindow& w = h.main_window();
  std::vector<QString> raised;
  // The prefix keeps a general command apart from the dedicated callbacks below, so an entry that
  // goes through the wrong one fails even if the names are alike.
  w.on_menu_command([&](const QString& id) { raised.push_back("menu_command " + id); });
  w.on_toggle_fullscreen([&] { raised.push_back("toggle_fullscreen"); });
  w.on_pause_clicked([&] { raised.push_back("pause_clicked"); });
  w.on_resume_playback([&] { raised.push_back("resume_playback"); });
  w.on_previous_channel([&] { raised.push_back("previous_channel"); });
  w.on_open_sound_and_picture([&] { raised.push_back("open_sound_and_picture"); });
  w.on_toggle_mute([&] { raised.push_back("toggle_mute"); });
  w.on_show_multiview([&] { raised.push_back("show_multiview"); });
  QQuickItem* bar = h.load("MainMenuBar", {{"width", 1440.0}}, {1440, 200});
  ASSERT_TRUE(bar);
  EXPECT_EQ(bar->height(), 40);

  const std::vector<std::pair<QString, std::vector<Entry>>> menus = {
      {"KORVANTE",
       {{"About KORVANTE", "", 1, "menu_command about"},
        {"Settings…", "", 2, "menu_command settings"},
        {"Quit KORVANTE", "", 3, "menu_command quit"}}},
      {"View",
       {{"Live TV", "Ctrl+1", 0, "menu_command live"},
        {"TV guide", "Ctrl+2", 0, "menu_command guide"},
        {"Films", "Ctrl+3", 0, "menu_command films"},
        {"Series", "Ctrl+4", 0, "menu_command series"},
        {"Search", "", 0, "menu_command search"},
        {"Recordings", "Ctrl+5", 0, "menu_command recordings"}}},
      {"Playback",
       {{"Full screen", "", 0, "toggle_fullscreen"},
        {"Pause or play live TV", "", 0, "pause_clicked"},
        {"Back to live", "", 0, "resume_playback"},
        {"Previous channel", "", 0, "previous_channel"},
        {"-", "", 0, ""},
        {"Sound, subtitles and picture…", "", 0, "open_sound_and_picture"},
        {"Mute or unmute", "", 0, "toggle_mute"}}},
      {"Channel",
       {{"Add to or remove from favourites", "", 0, "menu_command favourite"},
        {"Record now or stop", "", 0, "menu_command record"},
        {"Custom recording…", "", 0, "menu_command custom"},
        {"Lock or unlock", "", 0, "menu_command lock"},
        {"Hide this channel", "", 0, "menu_command hide"},
        {"Match to a guide channel…", "", 0, "menu_command match"},
        {"-", "", 0, ""},
        {"Multiview", "", 0, "show_multiview"}}},
  };
  // Checked first because the loop walks the expected table only: a fifth menu would otherwise go
  // unnoticed.
  ASSERT_EQ(h.get(bar, "count").toInt(), 4);
  int entries = 0;
  for (size_t m = 0; m < menus.size(); ++m) {
    QObject* menu = menu_at(bar, static_cast<int>(m));
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->property("title").toString(), menus[m].first);
    QStringList want_titles;
    for (const Entry& e : menus[m].second) want_titles << e.title;
    // The separators stay in the wanted list, so index i means the same place in the table and in
    // the menu: in Playback the separator is 4 and the sound entry is 5.
    EXPECT_EQ(menu_titles(menu), want_titles);
    for (size_t i = 0; i < menus[m].second.size(); ++i) {
      const Entry& e = menus[m].second[i];
      // A separator has nothing to trigger and is not counted, which gives 3 + 6 + 6 + 7 = 22 at
      // the end.
      if (e.title == "-") continue;
      ++entries;
      QObject* action = entry_action(menu, static_cast<int>(i));
      ASSERT_TRUE(action) << e.title.toStdString();
      EXPECT_TRUE(action->property("enabled").toBool());
      EXPECT_FALSE(action->property("checkable").toBool());
      EXPECT_EQ(action->property("menu_role").toInt(), e.role) << e.title.toStdString();
      EXPECT_EQ(action->property("shortcut").value<QKeySequence>(), QKeySequence(e.shortcut)) << e.title.toStdString();
      // Emptied before each trigger, so the comparison below demands exactly one call, the right
      // one, from this entry alone.
      raised.clear();
      QMetaObject::invokeMethod(action, "trigger");
      EXPECT_EQ(raised, std::vector<QString>{e.raises}) << e.title.toStdString();
    }
  }
  EXPECT_EQ(entries, 22);
}

TEST(MainMenuBar, ControlDigitsAreShortcutsButNotControlF) {
  ComponentHarness h;
  std::vector<QString> raised;
  h.main_window().on_menu_command([&](const QString& id) { raised.push_back(id); });
  ASSERT_TRUE(h.load("MainMenuBar", {{"width", 1440.0}}, {1440, 200}));
  // Shortcuts are matched for the active window, so it has to be activated before the keys are
  // sent.
  h.window()->requestActivate();
  for (Qt::Key key : {Qt::Key_1, Qt::Key_2, Qt::Key_3, Qt::Key_4, Qt::Key_5})
    QTest::keyClick(h.window(), key, Qt::ControlModifier);
  // Neither Ctrl+F nor a bare 2 may add a sixth command to the five that the digits raised.
  QTest::keyClick(h.window(), Qt::Key_F, Qt::ControlModifier);
  QTest::keyClick(h.window(), Qt::Key_2);
  EXPECT_EQ(raised, (std::vector<QString>{"live", "guide", "films", "series", "recordings"}));
}

QQuickItem* title_at(QQuickItem* bar, int i) {
  QQuickItem* item = nullptr;
  QMetaObject::invokeMethod(bar, "itemAt", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, i));
  return item;
}

// False also when there is no menu at that index.
bool menu_shown(QQuickItem* bar, int i) {
  QObject* menu = menu_at(bar, i);
  return menu && menu->property("visible").toBool();
}

// However a menu was closed (Escape under the resting pointer, a second click on its title, an entry), the
// next click on a title opens its menu and the keys go back to the page each time; Alt with a title's first
// letter opens its menu.
TEST(MainMenuBar, EveryClickOnATitleOpensItsMenuAfterAnyWayOfClosingIt) {
  ComponentHarness h;
  std::vector<QString> raised;
  h.main_window().on_menu_command([&](const QString& id) { raised.push_back(id); });
  QQuickItem* bar = h.load("MainMenuBar", {{"width", 1440.0}}, {1440, 400});
  ASSERT_TRUE(bar);
  // Never cleared in this test, so later checks work with running totals.
  QSignalSpy keys_back(bar, SIGNAL(keys_back()));
  h.window()->requestActivate();
  h.settle();

  const QPointF view = h.rect_in(title_at(bar, 1)).center();
  const QPointF playback = h.rect_in(title_at(bar, 2)).center();
  // The pointer rests on the title, as a hand's does between the click and Escape.
  const auto click_title = [&](QPointF at) {
    h.hover(at);
    h.click(at);
  };
  // Repeated because a state left behind by one closing would only show at the next click.
  for (int round = 0; round < 3; ++round) {
    click_title(view);
    KR_EXPECT_SOON(menu_shown(bar, 1));
    // A small move that keeps the pointer near the title's centre while the menu is open.
    h.hover(view + QPointF(2, 1));
    QTest::keyClick(h.window(), Qt::Key_Escape);
    KR_EXPECT_SOON(!menu_shown(bar, 1));
    h.settle();
    // The total grows over the rounds: at least 1 after the first and at least 3 after the third.
    // More than one signal per closing is allowed.
    EXPECT_GE(keys_back.count(), round + 1);
  }
  // Once the pointer has left, the title is dark.
  h.leave();
  h.settle();
  EXPECT_FALSE(title_at(bar, 1)->property("highlighted").toBool());
  // Closed by a second click on its title, it opens on the next.
  click_title(view);
  KR_EXPECT_SOON(menu_shown(bar, 1));
  h.wait(300);
  // Taken after the menu has opened, so the rise checked below comes from the closing click and
  // not from the opening one.
  const int before = keys_back.count();
  click_title(view);
  KR_EXPECT_SOON(!menu_shown(bar, 1));
  h.wait(300);
  EXPECT_GT(keys_back.count(), before);
  click_title(view);
  KR_EXPECT_SOON(menu_shown(bar, 1));
  QTest::keyClick(h.window(), Qt::Key_Escape);
  KR_EXPECT_SOON(!menu_shown(bar, 1));
  h.settle();
  // Another title after Escape.
  click_title(playback);
  KR_EXPECT_SOON(menu_shown(bar, 2));
  QTest::keyClick(h.window(), Qt::Key_Escape);
  KR_EXPECT_SOON(!menu_shown(bar, 2));
  h.settle();

  // Alt with the letter, then Down and Return choose the first entry.
  h.leave();
  QTest::keyClick(h.window(), Qt::Key_V, Qt::AltModifier);
  KR_EXPECT_SOON(menu_shown(bar, 1));
  QTest::keyClick(h.window(), Qt::Key_Down);
  QTest::keyClick(h.window(), Qt::Key_Return);
  KR_EXPECT_SOON(!menu_shown(bar, 1));
  // The list has been filling since the test began, so this also shows that none of the openings
  // and closings above raised a command.
  EXPECT_EQ(raised, std::vector<QString>{"live"});
  h.settle();
  // V was covered above; these are the other three titles. Each menu is closed before the next
  // letter is sent.
  for (auto [key, index] : std::vector<std::pair<Qt::Key, int>>{{Qt::Key_K, 0}, {Qt::Key_P, 2}, {Qt::Key_C, 3}}) {
    QTest::keyClick(h.window(), key, Qt::AltModifier);
    KR_EXPECT_SOON(menu_shown(bar, index)) << index;
    QTest::keyClick(h.window(), Qt::Key_Escape);
    KR_EXPECT_SOON(!menu_shown(bar, index)) << index;
    h.settle();
  }
}

// A menu opened by its Alt key marks its title, and the mark follows the arrows to the next menu; a
// menu opened by a click marks none, nor does any title once the menus close.
TEST(MainMenuBar, TheTitleOfAMenuOpenedByKeysWearsTheMark) {
  ComponentHarness h;
  QQuickItem* bar = h.load("MainMenuBar", {{"width", 1440.0}}, {1440, 400});
  ASSERT_TRUE(bar);
  h.window()->requestActivate();
  h.settle();
  // Gives the indexes of all titles whose mark is visible, so one comparison shows both that the
  // right title is marked and that the others are not.
  const auto marked = [&] {
    std::vector<int> on;
    for (int i = 0; i < 4; ++i) {
      // The search starts at the title's own item, since the marks share one name.
      QQuickItem* mark = h.find("title_focus_mark", title_at(bar, i));
      EXPECT_TRUE(mark) << i;
      // The null check is needed because EXPECT_TRUE does not stop the lambda, and ASSERT_TRUE
      // cannot be used in one that returns a value.
      if (mark && mark->isVisible()) on.push_back(i);
    }
    return on;
  };
  EXPECT_EQ(marked(), std::vector<int>{});
  QTest::keyClick(h.window(), Qt::Key_V, Qt::AltModifier);
  KR_EXPECT_SOON(menu_shown(bar, 1));
  EXPECT_EQ(marked(), std::vector<int>{1});
  QTest::keyClick(h.window(), Qt::Key_Right);
  // The mark is read only once the neighbouring menu shows, when it should have moved from 1 to 2.
  KR_EXPECT_SOON(menu_shown(bar, 2));
  EXPECT_EQ(marked(), std::vector<int>{2});
  QTest::keyClick(h.window(), Qt::Key_Escape);
  KR_EXPECT_SOON(!menu_shown(bar, 2));
  h.settle();
  EXPECT_EQ(marked(), std::vector<int>{});

  // The click comes after a keyboard opening in the same window, so a mark left over from the keys
  // would be caught here.
  const QPointF view = h.rect_in(title_at(bar, 1)).center();
  h.hover(view);
  h.click(view);
  KR_EXPECT_SOON(menu_shown(bar, 1));
  EXPECT_EQ(marked(), std::vector<int>{});
  QTest::keyClick(h.window(), Qt::Key_Escape);
  KR_EXPECT_SOON(!menu_shown(bar, 1));
  h.settle();
  EXPECT_EQ(marked(), std::vector<int>{});
}

}  // namespace
}  // namespace kr::test
