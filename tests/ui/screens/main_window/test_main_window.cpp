// The whole main window: keys reaching the C++ key handler, the channel list scrolled by the
// application, and provider texts shown as plain text.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QGuiApplication>
#include <QQuickItem>
#include <QScreen>
#include <QTest>
#include <functional>
#include <tuple>

#include "ad_slots.h"
#include "component_harness.h"
#include "component_records.h"
#include "fonts.h"
#include "main_window_handle.h"
#include "record_model.h"
#include "support/http_server.h"

namespace kr::test {
namespace {

struct MainWindowTest : testing::Test {
  void SetUp() override {
    ASSERT_TRUE(register_ui_fonts().has_value());
    auto built = new_main_window();
    ASSERT_TRUE(built.has_value()) << built.error().toStdString();
    handle = std::move(*built);
    w().set_startup_flag(false);
    handle->window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(handle->window));
    settle();
  }
  MainWindow& w() { return *handle->iface; }
  // Through the item tree: repeated items are not QObject children of the window.
  QQuickItem* find(const char* name, QQuickItem* from = nullptr) {
    for (QQuickItem* child : (from ? from : handle->window->contentItem())->childItems()) {
      if (child->objectName() == QLatin1String(name)) return child;
      if (QQuickItem* found = find(name, child)) return found;
    }
    return nullptr;
  }
  void settle() {
    QCoreApplication::processEvents();
    QTest::qWait(20);
  }
  static std::shared_ptr<RecordListModel<ChannelRow>> channels(int n, const QString& first_name = {}) {
    std::vector<ChannelRow> rows(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      rows[static_cast<size_t>(i)].name = i == 0 && !first_name.isEmpty() ? first_name : QString("Channel %1").arg(i);
      rows[static_cast<size_t>(i)].number = QString::number(i + 1);
    }
    return std::make_shared<RecordListModel<ChannelRow>>(std::move(rows));
  }
  std::unique_ptr<MainWindowHandle> handle;
};

struct Press {
  int key;
  QString text;
  int modifiers;
  bool operator==(const Press&) const = default;
};

void PrintTo(const Press& p, std::ostream* os) {
  *os << "{key " << std::hex << p.key << ", '" << p.text.toStdString() << "', mods " << p.modifiers << std::dec << "}";
}

TEST_F(MainWindowTest, KeysReachTheKeyHandlerUnlessATextFieldHasThem) {
  std::vector<Press> presses;
  w().on_key_pressed([&](int key, const QString& text, int modifiers) {
    // The modifier keys themselves come too; the handler ignores them.
    if (key != Qt::Key_Control) presses.push_back({key, text, modifiers});
    return key != Qt::Key_Tab;
  });
  QTest::keyClick(handle->window, Qt::Key_Return);
  QTest::keyClick(handle->window, Qt::Key_3);
  QTest::keyClick(handle->window, Qt::Key_F, Qt::ControlModifier);
  EXPECT_EQ(presses, (std::vector<Press>{
                         {Qt::Key_Return, "\r", 0}, {Qt::Key_3, "3", 0}, {Qt::Key_F, "f", int(Qt::ControlModifier)}}));

  // Typing in the find box stays in the box; Escape hands the keys back without clearing it.
  presses.clear();
  QQuickItem* input = find("find_box")->findChild<QQuickItem*>("input");
  ASSERT_TRUE(input);
  input->forceActiveFocus();
  for (char c : {'b', 'b', '1'}) QTest::keyClick(handle->window, c);
  EXPECT_TRUE(presses.empty());
  QTest::keyClick(handle->window, Qt::Key_Escape);
  QTest::keyClick(handle->window, Qt::Key_4);
  EXPECT_EQ(presses, (std::vector<Press>{{Qt::Key_4, "4", 0}}));
  EXPECT_EQ(find("find_box")->property("text").toString(), "bb1");

  // The application's focus call brings the keys back too.
  input->forceActiveFocus();
  w().focus_key_handler();
  QTest::keyClick(handle->window, Qt::Key_5);
  ASSERT_FALSE(presses.empty());
  EXPECT_EQ(presses.back(), (Press{Qt::Key_5, "5", 0}));

  // A page over the live columns hides the find box that had the keys: they go back to the handler.
  for (const char* page : {"guide", "recordings", "settings"}) {
    SCOPED_TRACE(page);
    w().set_current_page("live");
    QCoreApplication::processEvents();
    input->forceActiveFocus();
    ASSERT_TRUE(input->hasActiveFocus());
    w().set_current_page(page);
    QCoreApplication::processEvents();
    EXPECT_FALSE(input->isVisible());
    presses.clear();
    QTest::keyClick(handle->window, Qt::Key_6);
    EXPECT_EQ(presses, (std::vector<Press>{{Qt::Key_6, "6", 0}}));
  }
}

// On the guide page Return on a programme to come gives its actions the keys; Escape there, or leaving the
// page by any road, gives them back to the key handler.
TEST_F(MainWindowTest, TheGuideActionsGiveTheKeysBack) {
  std::vector<int> keys;
  w().on_key_pressed([&](int key, const QString&, int) {
    if (key != Qt::Key_Control) keys.push_back(key);
    return true;
  });
  w().set_guide_programme_title("Evening News");
  w().set_guide_programme_upcoming(true);
  for (const char* leave : {"escape", "page"}) {
    SCOPED_TRACE(leave);
    w().set_current_page("guide");
    settle();
    w().focus_guide_actions();
    settle();
    QQuickItem* held = handle->window->activeFocusItem();
    ASSERT_TRUE(held && held->parentItem() && held->parentItem()->objectName() == u"record_button");
    keys.clear();
    QTest::keyClick(handle->window, Qt::Key_Tab);
    EXPECT_TRUE(keys.empty()) << "Tab goes on to the next action";
    if (leave == std::string("escape"))
      QTest::keyClick(handle->window, Qt::Key_Escape);
    else
      w().set_current_page("recordings");
    settle();
    QTest::keyClick(handle->window, Qt::Key_7);
    EXPECT_EQ(keys, std::vector<int>{Qt::Key_7});
  }
}

// Escape or Return in the films page's find box gives the keys back: digits and Ctrl+F reach the handler.
TEST_F(MainWindowTest, TheFilmsFindBoxGivesTheKeysBack) {
  std::vector<Press> presses;
  w().on_key_pressed([&](int key, const QString& text, int modifiers) {
    if (key != Qt::Key_Control) presses.push_back({key, text, modifiers});
    return true;
  });
  w().set_current_page("films");
  settle();
  QQuickItem* box = find("vod_find_box");
  ASSERT_TRUE(box);
  QQuickItem* input = box->findChild<QQuickItem*>("input");
  ASSERT_TRUE(input);
  for (int finish : {Qt::Key_Escape, Qt::Key_Return}) {
    presses.clear();
    input->forceActiveFocus();
    QTest::keyClick(handle->window, 'r');
    QTest::keyClick(handle->window, Qt::Key(finish));
    EXPECT_FALSE(input->hasActiveFocus()) << finish;
    QTest::keyClick(handle->window, Qt::Key_4);
    QTest::keyClick(handle->window, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(presses, (std::vector<Press>{{Qt::Key_4, "4", 0}, {Qt::Key_F, "f", int(Qt::ControlModifier)}})) << finish;
  }
  EXPECT_EQ(box->property("text").toString(), "rr") << "the keys that went back were not typed";
}

// With the keys on the window's handler, Tab goes into the page shown, not back to the rail; while a
// dialog is up it never reaches the page beneath.
TEST_F(MainWindowTest, TabGoesIntoThePageShownAndNeverUnderADialog) {
  const auto inside = [&](const char* layer) {
    QQuickItem* under = find(layer);
    for (QQuickItem* at = handle->window->activeFocusItem(); at; at = at->parentItem())
      if (at == under) return true;
    return false;
  };
  const auto named = [&] {
    QQuickItem* at = handle->window->activeFocusItem();
    for (; at && at->objectName().isEmpty(); at = at->parentItem()) {
    }
    return at ? at->objectName().toStdString() : std::string();
  };
  for (const auto& [page, layer, first] :
       {std::tuple{"settings", "layer_settings", "section_list"}, std::tuple{"films", "layer_vod", "input"},
        std::tuple{"recordings", "layer_recordings", "recordings_folder_button"}}) {
    SCOPED_TRACE(page);
    w().set_current_page(page);
    settle();
    w().focus_key_handler();
    QTest::keyClick(handle->window, Qt::Key_Tab);
    settle();
    EXPECT_TRUE(inside(layer));
    EXPECT_EQ(named(), first);

    w().set_message_title("Something went wrong");
    settle();
    for (int i = 0; i < 12; ++i) {
      QTest::keyClick(handle->window, Qt::Key_Tab);
      settle();
      EXPECT_FALSE(inside(layer)) << "Tab " << i << " reached " << named();
    }
    w().set_message_title("");
    settle();
  }
}

// Whatever page or control had the keys, arriving on the search page puts them in its query field.
TEST_F(MainWindowTest, TheSearchPageTakesTheKeysFromAnyPage) {
  struct Case {
    const char* page;
    const char* focused;  // the find box that has the keys before, or none
  };
  const Case cases[] = {
      {"live", nullptr},   {"live", "find_box"}, {"films", nullptr},      {"films", "vod_find_box"},
      {"series", nullptr}, {"guide", nullptr},   {"recordings", nullptr}, {"settings", nullptr},
  };
  for (const Case& c : cases) {
    const std::string label = std::string(c.page) + (c.focused ? " with its find box" : "");
    w().set_current_page(c.page);
    settle();
    if (c.focused) {
      QQuickItem* box = find(c.focused);
      ASSERT_TRUE(box) << label;
      box->findChild<QQuickItem*>("input")->forceActiveFocus();
    }
    w().set_current_page("search");
    settle();
    QQuickItem* query = find("query_input");
    ASSERT_TRUE(query) << label;
    EXPECT_TRUE(query->hasActiveFocus()) << label;
    QTest::keyClick(handle->window, 'q');
    EXPECT_EQ(w().get_search_query_text(), "q") << label;
    w().set_search_query_text("");
  }
}

// A row's menu whose choice rebuilds the list under it (a favourite added, a channel hidden, a group hidden,
// an episode queued) destroys the row and its menu while the choice runs: the keys still reach the
// window's key handler after it, and nothing is printed.
TEST_F(MainWindowTest, TheKeysComeBackAfterARowMenuRebuildsItsList) {
  std::vector<QString> typed;
  w().on_key_pressed([&](int, const QString& text, int) {
    typed.push_back(text);
    return true;
  });
  const auto groups = [] {
    std::vector<ListEntryData> rows;
    for (const char* g : {"All channels", "Favourites", "Recently watched", "News", "Sport"})
      rows.push_back({QString(), QString(g), rows.empty()});
    return std::make_shared<RecordListModel<ListEntryData>>(std::move(rows));
  };
  const auto episodes = [] {
    std::vector<EpisodeRow> rows(3);
    for (int i = 0; i < 3; ++i) rows[static_cast<size_t>(i)].title = QString("Episode %1").arg(i + 1);
    return std::make_shared<RecordListModel<EpisodeRow>>(std::move(rows));
  };
  std::vector<QString> chosen;
  w().on_channel_menu_action([&](int i, const QString& action) {
    chosen.push_back(QString("channel %1 %2").arg(i).arg(action));
    w().set_channel_rows(channels(5));
  });
  w().on_group_menu_action([&](int i, const QString& action) {
    chosen.push_back(QString("group %1 %2").arg(i).arg(action));
    w().set_group_rows(groups());
  });
  w().on_download_episode([&](int i) {
    chosen.push_back(QString("episode %1 download").arg(i));
    w().set_vod_episode_rows(episodes());
  });
  w().on_episode_play_clicked([&](int i) {
    chosen.push_back(QString("episode %1 play").arg(i));
    w().set_vod_episode_rows(episodes());
  });
  struct Case {
    const char* page;
    const char* row;
    const char* entry;
    const char* raised;
  };
  const Case cases[] = {
      {"live", "channel_slot_1", "Add to favourites", "channel 1 favourite"},
      {"live", "channel_slot_2", "Lock this channel", "channel 2 lock"},
      {"live", "channel_slot_0", "Hide this channel", "channel 0 hide"},
      {"live", "group_entry_3", "Hide this group", "group 3 hide"},
      {"live", "group_entry_4", "Lock or unlock this group", "group 4 lock"},
      {"series", "vod_episode_1", "Download this episode", "episode 1 download"},
      {"series", "vod_episode_0", "Play", "episode 0 play"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    w().set_current_page(c.page);
    w().set_channel_rows(channels(5));
    w().set_group_rows(groups());
    w().set_vod_episode_rows(episodes());
    settle();
    ToolkitWarnings warnings;
    QQuickItem* row = find(c.row);
    ASSERT_TRUE(row);
    QTest::mouseClick(handle->window, Qt::RightButton, {},
                      row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint());
    settle();
    QObject* menu = nullptr;
    for (QObject* o : row->findChildren<QObject*>())
      if (o->property("menu").value<QObject*>()) menu = o->property("menu").value<QObject*>();
    ASSERT_TRUE(menu);
    QQuickItem* item = nullptr;
    for (int i = 0; i < menu->property("count").toInt() && !item; ++i) {
      QQuickItem* at = nullptr;
      QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, at), Q_ARG(int, i));
      if (at && at->property("text").toString() == c.entry) item = at;
    }
    ASSERT_TRUE(item);
    // Clicked only once the menu has opened and its entry stays put: a menu whose height is known late moves to
    // fit the window, and a click where the entry was lands outside and closes it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->property("opened").toBool(); }, 10000));
    const auto centre = [&] { return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)); };
    QPointF last = centre();
    int still = 0;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          const QPointF now = centre();
          still = item->isVisible() && item->height() > 0 && now == last ? still + 1 : 0;
          last = now;
          return still >= 5;
        },
        10000));
    QTest::mouseClick(handle->window, Qt::LeftButton, {}, last.toPoint());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !chosen.empty(); }, 10000));
    EXPECT_EQ(chosen.back(), c.raised);
    settle();
    typed.clear();
    QTest::keyClick(handle->window, Qt::Key_4);
    EXPECT_EQ(typed, std::vector<QString>{"4"});
    EXPECT_EQ(warnings.seen(), QStringList{});
    chosen.clear();
  }
}

// A button whose call takes it away ("Back to live" ends the pause that shows it) gives the keys back all
// the same, and one whose call opens the PIN prompt leaves the keys to the prompt.
TEST_F(MainWindowTest, AButtonGivesTheKeysBackBeforeItsCall) {
  std::vector<QString> typed;
  w().on_key_pressed([&](int, const QString& text, int) {
    typed.push_back(text);
    return true;
  });
  std::vector<QString> pin_keys;
  w().on_press_pin_key([&](const QString& key) { pin_keys.push_back(key); });
  w().on_resume_playback([&] { w().set_paused_text(""); });
  w().on_toggle_current_channel_lock([&] { w().set_pin_prompt_open(true); });
  w().set_channel_rows(channels(3));
  w().set_paused_text("Paused · 0:12 behind live");
  settle();
  ToolkitWarnings warnings;
  QQuickItem* back = find("back_to_live_button");
  ASSERT_TRUE(back);
  QTest::mouseClick(handle->window, Qt::LeftButton, {},
                    back->mapToScene(QPointF(back->width() / 2, back->height() / 2)).toPoint());
  ASSERT_TRUE(QTest::qWaitFor([&] { return w().get_paused_text().isEmpty(); }, 3000));
  settle();
  QTest::keyClick(handle->window, Qt::Key_4);
  EXPECT_EQ(typed, std::vector<QString>{"4"});
  EXPECT_EQ(warnings.seen(), QStringList{});

  QQuickItem* lock = find("icon_lock");
  ASSERT_TRUE(lock);
  QMetaObject::invokeMethod(lock, "clicked");
  ASSERT_TRUE(w().get_pin_prompt_open());
  settle();
  typed.clear();
  QTest::keyClick(handle->window, Qt::Key_7);
  EXPECT_EQ(pin_keys, std::vector<QString>{"7"});
  EXPECT_TRUE(typed.empty());
}

// A menu of the menu row closed with Escape, or left by choosing an entry, hands the keys back to the
// window's handler (Qt gives them to the menu row's item) and leaves no title lit.
TEST_F(MainWindowTest, TheKeysComeBackAfterAMenuOfTheMenuRow) {
  std::vector<QString> typed;
  w().on_key_pressed([&](int, const QString& text, int) {
    typed.push_back(text);
    return true;
  });
  std::vector<QString> commands;
  w().on_menu_command([&](const QString& id) { commands.push_back(id); });
  QQuickItem* bar = find("menu_bar");
  ASSERT_TRUE(bar);
  QQuickItem* view = nullptr;
  for (QQuickItem* item : bar->findChildren<QQuickItem*>())
    if (item->inherits("QQuickMenuBarItem") && item->property("text").toString() == "View") view = item;
  ASSERT_TRUE(view);
  QObject* menu = view->property("menu").value<QObject*>();
  ASSERT_TRUE(menu);
  for (const bool choose : {false, true}) {
    SCOPED_TRACE(choose ? "an entry chosen" : "Escape");
    QTest::mouseClick(handle->window, Qt::LeftButton, {},
                      view->mapToScene(QPointF(view->width() / 2, view->height() / 2)).toPoint());
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->property("opened").toBool(); }, 3000));
    if (choose) {
      QQuickItem* entry = nullptr;
      QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, entry), Q_ARG(int, 0));
      ASSERT_TRUE(entry);
      QTest::mouseClick(handle->window, Qt::LeftButton, {},
                        entry->mapToScene(QPointF(entry->width() / 2, entry->height() / 2)).toPoint());
    } else {
      QTest::keyClick(handle->window, Qt::Key_Escape);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !menu->property("visible").toBool(); }, 3000));
    settle();
    // The pointer leaves the row, as it does when a person goes back to the page.
    QTest::mouseMove(handle->window, QPoint(700, 500));
    settle();
    typed.clear();
    QTest::keyClick(handle->window, Qt::Key_4);
    EXPECT_EQ(typed, std::vector<QString>{"4"});
    EXPECT_FALSE(view->property("highlighted").toBool());
  }
  EXPECT_EQ(commands, std::vector<QString>{"live"});
}

// Under a modal dialog (the PIN, recording, guide-match, message and file dialogs) the menu row is covered
// as the page is: a click on its title opens no menu, and a screen reader does not meet it. It comes back
// with the dialog's going.
TEST_F(MainWindowTest, AModalDialogCoversTheMenuRow) {
  QQuickItem* bar = find("menu_bar");
  ASSERT_TRUE(bar);
  QQuickItem* view = nullptr;
  for (QQuickItem* item : bar->findChildren<QQuickItem*>())
    if (item->inherits("QQuickMenuBarItem") && item->property("text").toString() == "View") view = item;
  ASSERT_TRUE(view);
  QObject* menu = view->property("menu").value<QObject*>();
  const QPoint at = view->mapToScene(QPointF(view->width() / 2, view->height() / 2)).toPoint();
  const auto read = [&] {
    std::vector<QString> names;
    std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* node) {
      if (!node) return;
      if (node->role() == QAccessible::MenuBar) names.push_back(node->text(QAccessible::Name));
      for (int i = 0; i < node->childCount(); ++i) walk(node->child(i));
    };
    walk(QAccessible::queryAccessibleInterface(handle->window));
    return names;
  };
  const auto opens = [&] {
    QTest::mouseClick(handle->window, Qt::LeftButton, {}, at);
    const bool opened = QTest::qWaitFor([&] { return menu->property("visible").toBool(); }, 500);
    if (opened) QTest::keyClick(handle->window, Qt::Key_Escape);
    QTest::qWaitFor([&] { return !menu->property("visible").toBool(); }, 3000);
    QTest::qWait(300);  // past a double click
    return opened;
  };
  struct Case {
    const char* dialog;
    std::function<void(bool)> show;
  };
  const Case cases[] = {
      {"PIN", [&](bool up) { w().set_pin_prompt_open(up); }},
      {"recording", [&](bool up) { w().set_custom_recording_open(up); }},
      {"guide match", [&](bool up) { w().set_matching_open(up); }},
      {"message", [&](bool up) { w().set_message_title(up ? "Write down your recovery code" : ""); }},
      {"file", [&](bool up) { w().set_file_dialogs_open(up ? 1 : 0); }},
  };
  ASSERT_FALSE(read().empty());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dialog);
    c.show(true);
    settle();
    EXPECT_EQ(read(), std::vector<QString>{});
    EXPECT_FALSE(opens());
    c.show(false);
    settle();
    EXPECT_FALSE(read().empty());
    EXPECT_TRUE(opens());
  }
}

// The full-screen ad covers the film's player as a dialog covers the page: a screen reader meets the ad,
// never the player's buttons and key hint beneath it.
TEST_F(MainWindowTest, TheFullScreenAdCoversThePlayer) {
  const auto names = [&] {
    std::vector<QString> out;
    std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* node) {
      if (!node) return;
      if (node->role() == QAccessible::Button || node->role() == QAccessible::Graphic)
        out.push_back(node->text(QAccessible::Name));
      for (int i = 0; i < node->childCount(); ++i) walk(node->child(i));
    };
    walk(QAccessible::queryAccessibleInterface(handle->window));
    return out;
  };
  const auto has = [&](const QString& name) {
    const auto all = names();
    return std::find(all.begin(), all.end(), name) != all.end();
  };
  w().set_vod_mode(true);
  w().set_vod_player_title("Summer Road");
  w().set_fullscreen_mode(true);
  w().set_bar_visible(true);
  settle();
  ASSERT_TRUE(QTest::qWaitFor([&] { return has("Pause"); }, 3000));
  AdSlot ad;
  ad.present = true;
  ad.headline = "Harbour cruises";
  handle->ads->set_video_ad(ad);
  settle();
  EXPECT_TRUE(QTest::qWaitFor([&] { return has("Skip"); }, 3000));
  EXPECT_TRUE(has("Ad: Harbour cruises"));
  for (const char* beneath : {"Back", "Pause", "Forward", "Summer Road"}) EXPECT_FALSE(has(beneath)) << beneath;
  handle->ads->set_video_ad(AdSlot{});
  settle();
  EXPECT_TRUE(QTest::qWaitFor([&] { return has("Pause"); }, 3000));
}

TEST_F(MainWindowTest, ScrollChannelIntoViewMovesTheListAsLittleAsPossible) {
  w().set_channel_rows(channels(60));
  settle();
  auto* list = find("channel_list");
  ASSERT_TRUE(list);
  const double visible = list->height();
  ASSERT_GT(visible, 200);
  w().scroll_channel_into_view(40);
  settle();
  EXPECT_DOUBLE_EQ(list->property("contentY").toDouble(), 41 * 72 - visible);
  w().scroll_channel_into_view(39);
  settle();
  EXPECT_DOUBLE_EQ(list->property("contentY").toDouble(), 41 * 72 - visible) << "already in view";
  w().scroll_channel_into_view(0);
  settle();
  EXPECT_DOUBLE_EQ(list->property("contentY").toDouble(), 0);
}

TEST_F(MainWindowTest, PageTooltipShowsBesideTheHoveredButtonUnlessCovered) {
  QQuickItem* films = find("page_button_films");
  ASSERT_TRUE(films);
  const QPointF centre = films->mapToScene(QPointF(36, 24));
  QTest::mouseMove(handle->window, centre.toPoint());
  settle();
  auto* layer = find("layer_nav_tooltip");
  ASSERT_TRUE(layer);
  // It shows once the pointer has rested on the button a moment.
  EXPECT_FALSE(layer->property("active").toBool());
  ASSERT_TRUE(QTest::qWaitFor([&] { return layer->property("active").toBool(); }, 3000));
  QQuickItem* tip = find("nav_tooltip");
  ASSERT_TRUE(tip);
  QQuickItem* label = find("nav_tooltip_text");
  ASSERT_TRUE(label);
  // A light 30-px pill at x 86 of the content area, centred on the button, 22 px wider than its text.
  QQuickItem* content = find("content_area");
  ASSERT_TRUE(content);
  const QRectF box = tip->mapRectToItem(content, QRectF(0, 0, tip->width(), tip->height()));
  EXPECT_DOUBLE_EQ(box.x(), 86);
  EXPECT_DOUBLE_EQ(box.height(), 30);
  EXPECT_NEAR(tip->mapToScene(QPointF(0, 15)).y(), films->mapToScene(QPointF(0, 24)).y(), 1e-6);
  EXPECT_DOUBLE_EQ(box.width(), label->implicitWidth() + 22);
  EXPECT_EQ(tip->property("radius").toDouble(), 8);
  EXPECT_EQ(tip->property("color").value<QColor>(), QColor("#F2F2F0"));
  EXPECT_EQ(tip->property("border").value<QObject*>()->property("width").toDouble(), 0);
  EXPECT_EQ(label->property("text").toString(), "Films");
  EXPECT_EQ(label->property("color").value<QColor>(), QColor("#0B0B0D"));
  const QFont font = label->property("font").value<QFont>();
  EXPECT_NEAR(font.pointSizeF() * QGuiApplication::primaryScreen()->logicalDotsPerInch() / 72.0, 12, 0.01);
  EXPECT_EQ(font.weight(), 600);
  EXPECT_NEAR(label->x(), (box.width() - label->implicitWidth()) / 2, 1e-6);
  // The shadow lies under the box, with the box's shape.
  QQuickItem* shadow = nullptr;
  for (QQuickItem* sibling : tip->parentItem()->childItems())
    if (sibling != tip && sibling->property("blur").isValid()) shadow = sibling;
  ASSERT_TRUE(shadow);
  EXPECT_EQ(shadow->property("blur").toDouble(), 16);
  EXPECT_EQ(shadow->property("offset_y").toDouble(), 6);
  EXPECT_EQ(shadow->property("radius").toDouble(), 8);
  EXPECT_EQ(shadow->property("color").value<QColor>(), QColor("#80000000"));
  EXPECT_EQ(QRectF(shadow->x(), shadow->y(), shadow->width(), shadow->height()),
            QRectF(tip->x(), tip->y(), tip->width(), tip->height()));
  // A screen reader reads the label as text.
  QAccessibleInterface* read = QAccessible::queryAccessibleInterface(label);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->role(), QAccessible::StaticText);
  EXPECT_EQ(read->text(QAccessible::Name), "Films");
  // Hover is delivered on a later frame, and a busy machine may draw it late.
  const auto active = [&] { return layer->property("active").toBool(); };
  w().set_profile_picker_open(true);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !active(); }, 3000));
  w().set_profile_picker_open(false);
  EXPECT_TRUE(QTest::qWaitFor(active, 3000));
  w().set_fullscreen_mode(true);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !active(); }, 3000));
}

TEST_F(MainWindowTest, APageTakesTheClicksOverTheLiveColumnsUnderIt) {
  std::vector<ListEntryData> rows;
  for (const char* g : {"All channels", "Favourites", "Recently watched", "News"})
    rows.push_back({QString(), QString(g), rows.empty()});
  w().set_group_rows(std::make_shared<RecordListModel<ListEntryData>>(std::move(rows)));
  w().set_channel_rows(channels(5));
  settle();
  std::vector<int> selected;
  std::vector<int> played;
  w().on_select_group([&](int i) { selected.push_back(i); });
  w().on_play_channel_row([&](int i) { played.push_back(i); });
  QQuickItem* entry = find("group_entry_1");
  QQuickItem* row = find("channel_slot_2");
  ASSERT_TRUE(entry && row);
  const QPoint at_entry = entry->mapToScene(QPointF(entry->width() / 2, entry->height() / 2)).toPoint();
  const QPoint at_row = row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint();
  for (const char* page : {"settings", "films", "search", "recordings", "guide"}) {
    w().set_current_page(page);
    settle();
    QTest::mouseClick(handle->window, Qt::LeftButton, {}, at_entry);
    QTest::qWait(300);
    QTest::mouseClick(handle->window, Qt::LeftButton, {}, at_row);
    QTest::qWait(300);
    EXPECT_TRUE(selected.empty()) << page;
    EXPECT_TRUE(played.empty()) << page;
    selected.clear();
    played.clear();
  }
  // Back on the live page the same clicks reach the columns.
  w().set_current_page("live");
  settle();
  QTest::mouseClick(handle->window, Qt::LeftButton, {}, at_entry);
  QTest::qWait(300);
  QTest::mouseClick(handle->window, Qt::LeftButton, {}, at_row);
  EXPECT_EQ(selected, std::vector<int>{1});
  EXPECT_EQ(played, std::vector<int>{2});
}

TEST_F(MainWindowTest, ProviderTextIsShownLiterallyAndFetchesNothing) {
  HttpServer server;
  server.route("/x.png", Reply::status_only(404));
  const QString name = QString::fromStdString("<b>x</b><img src=\"" + server.url("/x.png") + "\">");

  // Control: a Text left to guess its format fetches the image.
  QQmlComponent probe(handle->engine.get());
  probe.setData(("import QtQuick\nText { text: '" + name + "' }").toUtf8(), QUrl("qrc:/test/probe.qml"));
  std::unique_ptr<QObject> guessing(probe.create());
  ASSERT_TRUE(guessing);
  qobject_cast<QQuickItem*>(guessing.get())->setParentItem(handle->window->contentItem());
  ASSERT_TRUE(QTest::qWaitFor([&] { return server.request_count("/x.png") > 0; }, 3000));
  guessing.reset();
  server.clear_requests();

  w().set_channel_rows(channels(3, name));
  w().set_current_group_name(name);
  w().set_current_channel_name(name);
  w().set_current_channel_number(name);
  w().set_now_programme_description(name);
  w().set_current_stream_info(name);
  w().set_stream_loading(true);
  settle();
  handle->window->grabWindow();
  QTest::qWait(500);
  EXPECT_EQ(server.request_count(), 0u);
  EXPECT_EQ(find("finder_heading")->property("text").toString(), name);
  // Shown as typed: the tags take room as characters.
  EXPECT_GT(find("player_title")->property("contentWidth").toDouble(), 200);
}

}  // namespace
}  // namespace kr::test
