// The generated window interfaces keep the interface rules: equal writes are ignored by kind, a handler
// is replaced by the next one, raising without a handler gives the result kind's default, and a handler
// cannot re-enter itself.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QStringListModel>
#include <memory>
#include <vector>

#include "ad_slots.h"
#include "main_window.h"
#include "screen_set.h"

namespace kr {
namespace {

// The counter is connected just before `action` runs and removed right after it, so writes made to
// prepare the window are not counted. The connection has no receiver context, so the lambda runs
// directly inside each emission and the count is complete when `action` returns.
template <class Signal>
int count_emissions(MainWindow& w, Signal signal, const std::function<void()>& action) {
  int count = 0;
  auto c = QObject::connect(&w, signal, [&] { ++count; });
  action();
  // The lambda refers to the local `count`, so the connection must end before the return; a later
  // emission would write to a variable that no longer exists.
  QObject::disconnect(c);
  return count;
}

TEST(MainWindowInterface, StartingValuesOfAFreshWindow) {
  MainWindow w(nullptr);
  EXPECT_EQ(w.get_current_page(), "live");
  EXPECT_TRUE(w.get_startup_flag());
  EXPECT_FALSE(w.get_sign_in_needed());
  EXPECT_TRUE(w.get_player_clock_visible());
  EXPECT_TRUE(w.get_bar_visible());
  EXPECT_EQ(w.get_bar_hide_seconds(), 5);
  EXPECT_TRUE(w.get_channel_logos_visible());
  EXPECT_TRUE(w.get_channel_numbers_visible());
  EXPECT_FLOAT_EQ(w.get_guide_now_offset(), -1.0f);
  EXPECT_EQ(w.get_speed_index(), 2);
  EXPECT_EQ(w.get_editing_playlist_index(), -1);
  EXPECT_EQ(w.get_custom_recording_length_index(), 1);
  EXPECT_EQ(w.get_remind_before_index(), 1);
  EXPECT_EQ(w.get_add_playlist_kind(), "xtream");
  EXPECT_EQ(w.get_channel_tint(), QColor(0x40, 0x46, 0x64, 0xEB));
  EXPECT_EQ(w.get_key_hint_live(),
            QString::fromUtf8("↑ ↓ channel · Enter full screen · Space pause · ← → skip · Backspace previous · "
                              "type a number · Ctrl+L find a channel · O sound and picture"));
  EXPECT_EQ(w.get_key_hint_fullscreen(), QString::fromUtf8("Space pause · ← → skip · O sound and picture · Esc stop"));
  // Kind defaults for everything the table gives no start value.
  EXPECT_TRUE(w.get_toast_text().isEmpty());
  EXPECT_EQ(w.get_settings_section_index(), 0) << "the first section of the list";
  EXPECT_EQ(w.get_bar_hide_at(), 0);
  EXPECT_FALSE(w.get_active_profile_info().kids);
  // A model property starts as an empty model, not as null. The ASSERT ends the test here if that
  // breaks, before the next line would dereference the pointer.
  ASSERT_NE(w.get_channel_rows(), nullptr);
  EXPECT_EQ(w.get_channel_rows()->rowCount(), 0);
}

// Each case writes a value, then counts the signals of a second, equal write; the expected count
// is 0 throughout. All cases share one window, but each uses a property of its own, so their order
// does not matter.
TEST(MainWindowInterface, EqualWritesAreIgnoredByKind) {
  MainWindow w(nullptr);
  struct Case {
    const char* what;
    std::function<int()> second_write_emissions;
  };
  const std::vector<Case> cases = {
      {"string",
       [&] {
         w.set_toast_text("Hello");
         // The second text is built separately from the first, so the match has to come from the
         // characters and not from a shared buffer.
         return count_emissions(w, &MainWindow::toast_text_changed, [&] { w.set_toast_text(QStringLiteral("Hello")); });
       }},
      {"bool",
       [&] {
         w.set_muted(true);
         return count_emissions(w, &MainWindow::muted_changed, [&] { w.set_muted(true); });
       }},
      {"int",
       [&] {
         w.set_speed_index(4);
         return count_emissions(w, &MainWindow::speed_index_changed, [&] { w.set_speed_index(4); });
       }},
      {"float",
       [&] {
         w.set_now_programme_progress(0.25f);
         return count_emissions(w, &MainWindow::now_programme_progress_changed,
                                [&] { w.set_now_programme_progress(0.25f); });
       }},
      {"float NaN",
       [&] {
         // NaN is unequal to itself under `==`, so a setter with a plain comparison would signal
         // on every write of it. Two NaN writes have to count as equal here.
         w.set_video_area_width(std::nanf(""));
         return count_emissions(w, &MainWindow::video_area_width_changed,
                                [&] { w.set_video_area_width(std::nanf("")); });
       }},
      {"duration",
       [&] {
         // The value does not fit in 32 bits, so the comparison is exercised on a real 64-bit
         // number.
         w.set_bar_hide_at(123456789012LL);
         return count_emissions(w, &MainWindow::bar_hide_at_changed, [&] { w.set_bar_hide_at(123456789012LL); });
       }},
      {"colour in another colour model",
       [&] {
         w.set_channel_tint(QColor(10, 20, 30, 40));
         // `QColor`'s own `==` also compares the colour model, so an RGB colour and its HSV form
         // are unequal to it. The setter has to compare the colour itself, or this write would
         // signal.
         return count_emissions(w, &MainWindow::channel_tint_changed,
                                [&] { w.set_channel_tint(QColor(10, 20, 30, 40).toHsv()); });
       }},
      {"same image",
       [&] {
         QImage img(4, 4, QImage::Format_RGBA8888);
         w.set_poster_image(img);
         // Both writes pass the same `QImage`, whose implicitly shared copies keep one cache key.
         // An equal picture with its own pixel data counts as a new value, as the next test shows.
         return count_emissions(w, &MainWindow::poster_image_changed, [&] { w.set_poster_image(img); });
       }},
      {"struct with equal fields",
       [&] {
         ProfileInfo p;
         p.name = "Ana";
         p.kids = true;
         w.set_active_profile_info(p);
         // `q` is a separate object, so equality has to be found field by field.
         ProfileInfo q = p;
         return count_emissions(w, &MainWindow::active_profile_info_changed, [&] { w.set_active_profile_info(q); });
       }},
      {"same model object",
       [&] {
         auto m = std::make_shared<QStringListModel>(QStringList{"a"});
         // The same shared pointer is written twice; models are compared by identity, not by their
         // rows.
         w.set_channel_rows(m);
         return count_emissions(w, &MainWindow::channel_rows_changed, [&] { w.set_channel_rows(m); });
       }},
  };
  for (const auto& c : cases) EXPECT_EQ(c.second_write_emissions(), 0) << c.what;
}

TEST(MainWindowInterface, DifferentValuesAreWritten) {
  MainWindow w(nullptr);
  QImage a(4, 4, QImage::Format_RGBA8888);
  a.fill(Qt::red);
  // `copy()` is needed for a deep copy with its own cache key. A plain assignment would share the
  // data with `a`, and the second write would be ignored.
  QImage b = a.copy();  // same pixels, another picture
  w.set_poster_image(a);
  EXPECT_EQ(count_emissions(w, &MainWindow::poster_image_changed, [&] { w.set_poster_image(b); }), 1);
  // Only the alpha differs from the starting tint, 0xEA against 0xEB, and one step in one channel
  // is enough to signal.
  EXPECT_EQ(count_emissions(w, &MainWindow::channel_tint_changed,
                            [&] { w.set_channel_tint(QColor(0x40, 0x46, 0x64, 0xEA)); }),
            1);
  // Only `colour` departs from a default `ProfileInfo`, so a single differing field must make the
  // whole struct a new value.
  ProfileInfo p;
  p.colour = QColor(1, 2, 3);
  EXPECT_EQ(count_emissions(w, &MainWindow::active_profile_info_changed, [&] { w.set_active_profile_info(p); }), 1);
  // A new model object with the same rows is a new value.
  auto m1 = std::make_shared<QStringListModel>(QStringList{"a"});
  auto m2 = std::make_shared<QStringListModel>(QStringList{"a"});
  w.set_channel_rows(m1);
  EXPECT_EQ(count_emissions(w, &MainWindow::channel_rows_changed, [&] { w.set_channel_rows(m2); }), 1);
  EXPECT_EQ(w.get_channel_rows().get(), m2.get());
}

TEST(MainWindowInterface, WritesThroughAScreenContractSignalTheWindow) {
  MainWindow w(nullptr);
  // These references are base-class views of the one window. The cases write through them but
  // listen on `MainWindow`, which shows that a screen's setter ends in the window's own signal.
  LiveScreen& live = w;
  PlayerScreen& player = w;
  SettingsScreen& settings = w;
  WindowScreen& frame = w;
  struct Case {
    const char* what;
    std::function<int()> emissions;
  };
  const std::vector<Case> cases = {
      {"first property of a screen",
       [&] { return count_emissions(w, &MainWindow::key_hint_live_changed, [&] { live.set_key_hint_live("keys"); }); }},
      {"last property of a screen",
       [&] {
         return count_emissions(w, &MainWindow::vod_player_progress_changed,
                                [&] { player.set_vod_player_progress(0.5f); });
       }},
      {"model property",
       [&] {
         auto m = std::make_shared<QStringListModel>(QStringList{"a"});
         return count_emissions(w, &MainWindow::hidden_item_rows_changed, [&] { settings.set_hidden_item_rows(m); });
       }},
      {"equal write", [&] { return count_emissions(w, &MainWindow::muted_changed, [&] { player.set_muted(false); }); }},
      {"handler of a callback with a result",
       [&] {
         // Installing a handler counts as a change and signals once. This handler stays installed
         // after the loop, and the last check of the test relies on it.
         return count_emissions(w, &MainWindow::handle_shortcut_handler_changed,
                                [&] { frame.on_handle_shortcut([](QString, bool) { return true; }); });
       }},
  };
  // Counts are matched to `cases` by position, and the loop indexes both by the size of `cases`,
  // so a new case needs its count at the same place. The 0 belongs to the equal write: `muted` is
  // already false.
  const std::vector<int> expected = {1, 1, 1, 0, 1};
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(cases[i].emissions(), expected[i]) << cases[i].what;
  // Each change reaches its own signal only: the screens' members are told apart.
  int other = 0;
  QObject::connect(&w, &MainWindow::side_panel_text_changed, [&] { ++other; });
  live.set_key_hint_live("other keys");
  EXPECT_EQ(other, 0);
  EXPECT_EQ(w.property("key_hint_live").toString(), "other keys");
  // The handler from the last case answers true whatever its arguments are. Without one, the raise
  // would give the default of bool, which is false.
  EXPECT_TRUE(w.invoke_handle_shortcut("f", false));
}

TEST(MainWindowInterface, AScreenGuardFollowsTheWindowsLife) {
  auto w = std::make_unique<MainWindow>(nullptr);
  const QObject* object = w.get();
  // Every screen reaches the one window object, whichever base it is.
  const std::vector<const QObject*> objects = {
      static_cast<WindowScreen&>(*w).window_object(),    static_cast<DialogsScreen&>(*w).window_object(),
      static_cast<LiveScreen&>(*w).window_object(),      static_cast<PlayerScreen&>(*w).window_object(),
      static_cast<GuideScreen&>(*w).window_object(),     static_cast<VodScreen&>(*w).window_object(),
      static_cast<SearchScreen&>(*w).window_object(),    static_cast<RecordingsScreen&>(*w).window_object(),
      static_cast<SettingsScreen&>(*w).window_object(),  static_cast<ProfilesScreen&>(*w).window_object(),
      static_cast<PlaylistsScreen&>(*w).window_object(),
  };
  for (size_t i = 0; i < objects.size(); ++i) EXPECT_EQ(objects[i], object) << "screen " << i;
  LiveScreen& live = *w;
  // The guard is made while the window lives. After `w.reset()` below, `live` and `object` dangle,
  // so from there on only the guard may be asked.
  const ScreenGuard<LiveScreen> guard(live);
  ASSERT_TRUE(guard);
  EXPECT_EQ(guard.get(), &live);
  guard->set_key_hint_live("keys");
  EXPECT_EQ(w->get_key_hint_live(), "keys");
  w.reset();
  EXPECT_FALSE(guard);
  EXPECT_EQ(guard.get(), nullptr);
  EXPECT_EQ(guard.window_object(), nullptr);
  EXPECT_FALSE(ScreenGuard<LiveScreen>());
}

// A set made from the whole window names each screen of it; a smaller set made from it reaches the same ones.
TEST(MainWindowInterface, AScreenSetIsTheWindowsScreensByName) {
  MainWindow w(nullptr);
  const ScreenSet<WindowScreen, LiveScreen, VodScreen, ProfilesScreen> all(w);
  // A base class can lie at an offset inside the window object, so the window's pointer is cast to
  // the screen's type before the addresses are compared.
  EXPECT_EQ(&all.window, static_cast<WindowScreen*>(&w));
  EXPECT_EQ(&all.live, static_cast<LiveScreen*>(&w));
  EXPECT_EQ(&all.vod, static_cast<VodScreen*>(&w));
  EXPECT_EQ(&all.profiles, static_cast<ProfilesScreen*>(&w));
  // The smaller set lists its screens in another order than `all` does, so they must be picked by
  // type and not by position.
  const ScreenSet<VodScreen, LiveScreen> some(all);
  EXPECT_EQ(&some.vod, static_cast<VodScreen*>(&w));
  EXPECT_EQ(&some.live, static_cast<LiveScreen*>(&w));
}

// Work posted back under a set's guard runs only while every screen of the set is there: one screen of a
// window that has gone is enough to drop it, whichever it is.
TEST(MainWindowInterface, PostedWorkUnderAScreenSetGuardRunsOnlyWhileEveryScreenIsThere) {
  MainWindow stays(nullptr);
  const char* names[] = {"none", "window", "live", "player", "vod"};
  // The index says which screen comes from the window that goes. At 0 no `pick` call matches, so
  // all four come from `stays`; at 3 `pick(3)` returns `gone`, so only the player is lost.
  for (size_t gone_at = 0; gone_at < std::size(names); ++gone_at) {
    SCOPED_TRACE(names[gone_at]);
    auto gone = std::make_unique<MainWindow>(nullptr);
    const auto pick = [&](size_t i) -> MainWindow& { return i == gone_at ? *gone : stays; };
    const ScreenSetGuard guard(
        ScreenSet<WindowScreen, LiveScreen, PlayerScreen, VodScreen>(pick(1), pick(2), pick(3), pick(4)));
    EXPECT_TRUE(guard.here());
    gone.reset();
    bool ran = false;
    // The call is queued on `stays`, which outlives the loop, so it is delivered in every round
    // and the guard alone decides whether the work runs. The lambda holds its own copy of the
    // guard.
    QMetaObject::invokeMethod(
        &stays,
        [guard, &ran] {
          if (guard.here()) ran = true;
        },
        Qt::QueuedConnection);
    // This delivers the queued call within the same round, while `ran`, which the lambda holds by
    // reference, still exists.
    QCoreApplication::sendPostedEvents();
    const bool all_alive = gone_at == 0;
    EXPECT_EQ(ran, all_alive);
    EXPECT_EQ(static_cast<bool>(guard), all_alive);
    EXPECT_EQ(guard.window_object() != nullptr, all_alive);
    if (all_alive) {
      (*guard).live.set_key_hint_live("posted");
      EXPECT_EQ(stays.get_key_hint_live(), "posted");
    }
  }
  EXPECT_FALSE(ScreenSetGuard<LiveScreen>());
}

// A handler built with `guarded` runs only while every screen it holds is there, is handed those screens by
// name, and gives its type's default once one has gone; a hold of the whole window hands the window.
TEST(MainWindowInterface, AGuardedHandlerRunsOnlyWhileItsScreensAreThere) {
  MainWindow stays(nullptr);
  auto gone = std::make_unique<MainWindow>(nullptr);
  int ran = 0;
  const auto both = guarded(ScreenSet<LiveScreen, PlayerScreen>(stays, *gone),
                            [&ran](const ScreenSet<LiveScreen, PlayerScreen>& s, int step) {
                              s.live.set_key_hint_live(QString::number(step));
                              ran += step;
                              return true;
                            });
  // Naming `LiveScreen` as the template argument makes the hold cover that one screen of the
  // window, so the handler receives a set. The next handler names none and receives the
  // `MainWindow` itself.
  const auto one = guarded<LiveScreen>(stays, [&ran](const auto& s) {
    s.live.set_key_hint_live("one");
    ++ran;
  });
  const auto window = guarded(stays, [&ran](MainWindow& w) { ran += w.get_key_hint_live() == "one" ? 10 : 0; });
  EXPECT_TRUE(both(2));
  EXPECT_EQ(stays.get_key_hint_live(), "2");
  one();
  window();
  // `both(2)` adds 2, `one()` adds 1 and writes "one", and `window()` finds that text and adds 10,
  // giving 13. Calling `window()` before `one()` would add 0.
  EXPECT_EQ(ran, 13);
  const WeakScreens<LiveScreen, PlayerScreen> held(ScreenSet<LiveScreen, PlayerScreen>(stays, *gone));
  // The part keeps only the live screen, which belongs to `stays`, so it still runs after `gone`
  // is destroyed while `held` does not.
  const WeakScreens<LiveScreen> part(held);
  EXPECT_TRUE(held.here());
  gone.reset();
  // The player screen went with `gone`, so the body is skipped although the live screen is still
  // there: the result is bool's default and `ran` stays at 13.
  EXPECT_FALSE(both(5));
  EXPECT_EQ(ran, 13);
  EXPECT_FALSE(held);
  EXPECT_EQ(held.window_object(), nullptr);
  EXPECT_EQ(held.run([](const auto&) { return 7; }), 0);
  EXPECT_TRUE(part.run([&stays](const auto& s) { return &s.live == static_cast<LiveScreen*>(&stays); }));
  EXPECT_FALSE(WeakScreens<MainWindow>());
}

TEST(MainWindowInterface, RaisingWithoutHandlerDoesNothingAndGivesTheDefault) {
  MainWindow w(nullptr);
  EXPECT_FALSE(w.has_show_page_handler());
  w.invoke_show_page("guide");
  w.invoke_add_playlist_submitted("m3u", "", "", "", "", "http://x");
  // Raising `show_page` does not write the page property by itself; changing the page is left to a
  // handler.
  EXPECT_EQ(w.get_current_page(), "live");
  EXPECT_EQ(w.invoke_action_for_key("live", "a"), QString());
}

TEST(MainWindowInterface, HandlerGetsItsArgumentsAndIsReplaced) {
  MainWindow w(nullptr);
  std::vector<std::string> calls;
  w.on_select_guide_programme([&](int channel, int programme) {
    calls.push_back("first " + std::to_string(channel) + "," + std::to_string(programme));
  });
  w.invoke_select_guide_programme(2, 7);
  w.on_select_guide_programme([&](int channel, int programme) {
    calls.push_back("second " + std::to_string(channel) + "," + std::to_string(programme));
  });
  w.invoke_select_guide_programme(3, 1);
  // If handlers were added instead of replaced, the second raise would leave a "first 3,1" entry
  // as well.
  EXPECT_EQ(calls, (std::vector<std::string>{"first 2,7", "second 3,1"}));

  w.on_channel_menu_action(
      [&](int index, QString action) { calls.push_back(std::to_string(index) + ":" + action.toStdString()); });
  w.invoke_channel_menu_action(4, "hide");
  EXPECT_EQ(calls.back(), "4:hide");
}

TEST(MainWindowInterface, HandlerThatRaisesItsOwnCallbackRunsOnce) {
  MainWindow w(nullptr);
  int runs = 0;
  w.on_toggle_fullscreen([&] {
    ++runs;
    // The handler's slot is empty while it runs, so this inner raise does nothing. Otherwise the
    // handler would call itself without end.
    w.invoke_toggle_fullscreen();
  });
  w.invoke_toggle_fullscreen();
  EXPECT_EQ(runs, 1);
  // It is back in its slot afterwards.
  w.invoke_toggle_fullscreen();
  EXPECT_EQ(runs, 2);
}

TEST(MainWindowInterface, InstallingActionForKeyMarksItChanged) {
  MainWindow w(nullptr);
  int changes = 0;
  QObject::connect(&w, &MainWindow::action_for_key_handler_changed, [&] { ++changes; });
  const int before = w.action_for_key_revision();
  w.on_action_for_key([](QString scope, QString key) { return scope == "live" && key == "f" ? "favourite" : ""; });
  EXPECT_EQ(changes, 1);
  // Only a difference is required of the revision, not a particular step, so callers should
  // compare it for inequality.
  EXPECT_NE(w.action_for_key_revision(), before);
  EXPECT_EQ(w.invoke_action_for_key("live", "f"), "favourite");
  EXPECT_EQ(w.invoke_action_for_key("vod", "f"), "");
}

TEST(MainWindowInterface, FunctionsRunTheirBodyAndTellTheMarkup) {
  MainWindow w(nullptr);
  std::vector<int> seen;
  w.implement_scroll_channel_into_view([&](int i) { seen.push_back(i); });
  // The signal's listener adds 100 to tell its entry from the body's. The result 3, 103 therefore
  // also fixes the order: the body runs first, then the signal goes out.
  QObject::connect(&w, &MainWindow::scroll_channel_into_view_called, [&](int i) { seen.push_back(100 + i); });
  w.scroll_channel_into_view(3);
  EXPECT_EQ(seen, (std::vector<int>{3, 103}));
}

TEST(AdSlotsInterface, StartsEmptyWithNoChannelRow) {
  AdSlots ads(nullptr);
  // The row starts at -1 and not at the int default of 0, because 0 would be a valid row index.
  EXPECT_EQ(ads.get_channel_ad_row(), -1);
  EXPECT_FALSE(ads.get_channel_ad().present);
  EXPECT_FALSE(ads.get_video_ad().has_image);
  EXPECT_EQ(ads.get_video_ad_seconds(), 0);
  QString page;
  ads.on_ad_page_changed([&](QString p) { page = p; });
  ads.invoke_ad_page_changed("live");
  EXPECT_EQ(page, "live");
}

}  // namespace
}  // namespace kr
