// The main window's own logic: timers, change handlers, the player bar and the scroll rule, and the
// QML root with its layers built offscreen.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <functional>

#include "fonts.h"
#include "main_window_handle.h"
#include "settings_sections.h"
#include "ui_clock.h"
#include "window_root.h"

namespace kr {
namespace {

void process_events() {
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

struct PinnedClock {
  explicit PinnedClock(qint64 ms) { UiClock::set_for_tests(ms); }
  ~PinnedClock() { UiClock::set_for_tests(std::nullopt); }
  void set(qint64 ms) { UiClock::set_for_tests(ms); }
};

TEST(WindowRootRules, PosterColumnsByWidth) {
  const std::vector<std::pair<double, int>> cases = {{0, 1},    {985, 1},  {1100, 1}, {1151, 1}, {1152, 2},
                                                     {1318, 3}, {1440, 3}, {1482, 3}, {1484, 4}, {1920, 6}};
  for (auto [width, columns] : cases) EXPECT_EQ(poster_columns_for_width(width), columns) << width;
}

TEST(WindowRootRules, BarHideDeadline) {
  EXPECT_EQ(bar_hide_deadline(1000, 0), 2000);
  EXPECT_EQ(bar_hide_deadline(1000, -3), 2000);
  EXPECT_EQ(bar_hide_deadline(1000, 5), 6000);
  EXPECT_EQ(bar_hide_deadline(std::numeric_limits<qint64>::max() - 10, 5), std::numeric_limits<qint64>::max());
}

TEST(WindowRootRules, ChannelScrollOffset) {
  struct Case {
    int index, sponsored;
    double offset, height;
    std::optional<double> result;
  };
  const std::vector<Case> cases = {
      {3, 3, 0, 200, -(72.0 * 5 - 200)},  // the sponsored entry pushes row 3 to row 4
      {3, -1, 0, 200, -(72.0 * 4 - 200)},
      {0, -1, -500, 720, 0.0},  // scrolled down: back to the top
      {10, -1, 0, 720, -72.0},
      {2, -1, 0, 720, std::nullopt},  // fully visible
      {2, 3, 0, 720, std::nullopt},   // before the sponsored row: unchanged index
      {std::numeric_limits<int>::max(), 0, 0, 720, -(72.0 * (2147483647.0 + 1.0) - 720)},
  };
  for (const auto& c : cases) {
    auto got = channel_scroll_offset(c.index, c.sponsored, c.offset, c.height);
    ASSERT_EQ(got.has_value(), c.result.has_value()) << c.index;
    if (got) EXPECT_DOUBLE_EQ(*got, *c.result) << c.index;
  }
}

TEST(WindowRoot, TypedDigitsAreSubmittedOnceAfterTheirDeadline) {
  MainWindow w(nullptr);
  AdSlots ads(nullptr);
  WindowRoot root(w, ads);
  PinnedClock clock(10'000);
  std::vector<QString> submitted;
  w.on_type_channel_number([&](QString d) { submitted.push_back(d); });

  w.set_side_panel_text("1");
  root.note_channel_digit();
  clock.set(10'500);
  w.set_side_panel_text("12");
  root.note_channel_digit();  // due at 12 100
  process_events();
  EXPECT_TRUE(root.number_entry_timer_running());

  clock.set(12'100);
  root.number_entry_tick();  // not strictly later yet
  EXPECT_TRUE(submitted.empty());
  clock.set(12'101);
  root.number_entry_tick();
  EXPECT_EQ(submitted, std::vector<QString>{"12"});
  EXPECT_TRUE(w.get_side_panel_text().isEmpty());
  process_events();
  EXPECT_FALSE(root.number_entry_timer_running());

  // Escape clears an entry before the timer's next look: that look tunes nothing (it showed "No channel "
  // under load).
  w.set_side_panel_text("3");
  root.note_channel_digit();
  w.set_side_panel_text(QString());
  clock.set(20'000);
  root.number_entry_tick();
  EXPECT_EQ(submitted, std::vector<QString>{"12"});
}

TEST(WindowRoot, FullscreenShowsTheBarAndItsTimerHidesIt) {
  MainWindow w(nullptr);
  AdSlots ads(nullptr);
  WindowRoot root(w, ads);
  PinnedClock clock(50'000);
  w.set_bar_visible(false);
  w.set_fullscreen_mode(true);
  process_events();
  EXPECT_TRUE(w.get_bar_visible());
  EXPECT_EQ(w.get_bar_hide_at(), 55'000);
  EXPECT_TRUE(root.bar_hide_timer_running());

  // The sound and picture panel stops the timer; closing it starts it again.
  w.set_sound_picture_open(true);
  process_events();
  EXPECT_FALSE(root.bar_hide_timer_running());
  w.set_sound_picture_open(false);
  process_events();
  EXPECT_TRUE(root.bar_hide_timer_running());

  clock.set(55'000);
  root.bar_hide_tick();
  EXPECT_TRUE(w.get_bar_visible());
  clock.set(55'001);
  root.bar_hide_tick();
  EXPECT_FALSE(w.get_bar_visible());
  process_events();
  EXPECT_FALSE(root.bar_hide_timer_running());

  // Leaving full screen changes nothing of the bar.
  w.set_bar_visible(true);
  w.set_fullscreen_mode(false);
  process_events();
  EXPECT_TRUE(w.get_bar_visible());
  EXPECT_FALSE(root.bar_hide_timer_running());
}

// The bar and the pointer go after the chosen time for everyone; the full-screen controls are the player's
// only controls, so while a screen reader listens the faded bar stays readable.
TEST(WindowRoot, TheBarFadesButStaysReadableWhileAScreenReaderListens) {
  MainWindow w(nullptr);
  AdSlots ads(nullptr);
  WindowRoot root(w, ads);
  PinnedClock clock(50'000);
  w.set_fullscreen_mode(true);
  process_events();
  bool listening = true;
  root.set_screen_reader_check([&] { return listening; });
  clock.set(60'000);
  root.bar_hide_tick();
  EXPECT_FALSE(w.get_bar_visible());
  EXPECT_TRUE(w.get_bar_readable());
  listening = false;
  root.bar_hide_tick();
  EXPECT_FALSE(w.get_bar_visible());
  EXPECT_FALSE(w.get_bar_readable());
}

// The pointer goes with the bar at once, not at its next move, and comes back with the bar or the panel.
TEST(WindowRoot, ThePointerGoesWithTheFullScreenBar) {
  MainWindow w(nullptr);
  AdSlots ads(nullptr);
  QQuickWindow window;
  WindowRoot root(w, ads, &window);
  const auto shape = [&] { return window.cursor().shape(); };
  w.set_bar_visible(false);
  EXPECT_NE(shape(), Qt::BlankCursor) << "outside full screen the pointer stays";
  w.set_fullscreen_mode(true);
  w.set_bar_visible(false);
  EXPECT_EQ(shape(), Qt::BlankCursor);
  EXPECT_TRUE(root.pointer_hidden());
  w.set_sound_picture_open(true);
  EXPECT_NE(shape(), Qt::BlankCursor);
  w.set_sound_picture_open(false);
  EXPECT_EQ(shape(), Qt::BlankCursor);
  w.set_bar_visible(true);
  EXPECT_NE(shape(), Qt::BlankCursor);
  w.set_bar_visible(false);
  w.set_fullscreen_mode(false);
  EXPECT_NE(shape(), Qt::BlankCursor);
  EXPECT_FALSE(root.pointer_hidden());
}

TEST(WindowRoot, ZeroDelayKeepsTheBar) {
  MainWindow w(nullptr);
  AdSlots ads(nullptr);
  WindowRoot root(w, ads);
  PinnedClock clock(1'000);
  w.set_bar_hide_seconds(0);
  w.set_fullscreen_mode(true);
  process_events();
  EXPECT_EQ(w.get_bar_hide_at(), 2'000);
  EXPECT_FALSE(root.bar_hide_timer_running());
}

TEST(WindowRoot, ShowPlayerBarRenewsTheDeadline) {
  MainWindow w(nullptr);
  AdSlots ads(nullptr);
  WindowRoot root(w, ads);
  PinnedClock clock(7'000);
  w.set_bar_visible(false);
  w.set_bar_hide_seconds(3);
  w.show_player_bar();
  EXPECT_TRUE(w.get_bar_visible());
  EXPECT_EQ(w.get_bar_hide_at(), 10'000);
}

TEST(WindowRoot, PageAndSectionChangeHandlers) {
  MainWindow w(nullptr);
  AdSlots ads(nullptr);
  WindowRoot root(w, ads);
  std::vector<QString> pages;
  int about = 0;
  ads.on_ad_page_changed([&](QString p) { pages.push_back(p); });
  w.on_refresh_about_info([&] { ++about; });

  w.set_current_page("live");  // already live: nothing
  process_events();
  EXPECT_TRUE(pages.empty());
  w.set_current_page("guide");
  process_events();
  EXPECT_EQ(pages, std::vector<QString>{"guide"});

  w.set_settings_section_index(settings_section("about"));
  w.set_settings_section_index(settings_section("about"));
  process_events();
  EXPECT_EQ(about, 1);
  w.set_settings_section_index(settings_section("recording"));
  process_events();
  EXPECT_EQ(about, 1);
}

// The About facts are read once each time the section comes into view: chosen on the settings page, or the
// settings page opened on it (in the same turn as the choice or later).
TEST(WindowRoot, AboutFactsAreReadOnceEachTimeTheSectionShows) {
  MainWindow w(nullptr);
  AdSlots ads(nullptr);
  WindowRoot root(w, ads);
  int about = 0;
  w.on_refresh_about_info([&] { ++about; });
  w.set_current_page("settings");
  w.set_settings_section_index(settings_section("about"));
  process_events();
  EXPECT_EQ(about, 1);
  w.set_current_page("live");
  process_events();
  EXPECT_EQ(about, 1);
  w.set_current_page("settings");
  process_events();
  EXPECT_EQ(about, 2);
  w.set_current_page("guide");
  w.set_settings_section_index(settings_section("parental"));
  w.set_current_page("settings");
  process_events();
  EXPECT_EQ(about, 2);
}

TEST(WindowRoot, PosterColumnsRaisedOnlyWhenTheCountChanges) {
  MainWindow w(nullptr);
  AdSlots ads(nullptr);
  WindowRoot root(w, ads);
  std::vector<int> columns;
  w.on_vod_columns_changed([&](int c) { columns.push_back(c); });
  root.set_window_width(1100);  // still 1
  process_events();
  root.set_window_width(1440);
  root.set_window_width(1450);
  process_events();
  EXPECT_EQ(columns, std::vector<int>{3});
}

class MainWindowBuilt : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(register_ui_fonts().has_value());
    auto built = new_main_window();
    ASSERT_TRUE(built.has_value()) << built.error().toStdString();
    handle_ = std::move(*built);
  }
  QQuickItem* find(const char* name) { return handle_->window->findChild<QQuickItem*>(name); }
  bool layer_shown(const char* name) {
    auto* item = find(name);
    return item && item->property("active").toBool() && item->isVisible();
  }
  std::unique_ptr<MainWindowHandle> handle_;
};

TEST_F(MainWindowBuilt, WindowSizeRulesAndTitle) {
  QQuickWindow* win = handle_->window;
  EXPECT_EQ(win->title(), "KORVANTE");
  EXPECT_EQ(win->minimumSize(), QSize(960, 600));
  EXPECT_EQ(win->size(), QSize(1440, 900));
  EXPECT_EQ(win->color(), QColor(0x0B, 0x0B, 0x0D));
}

TEST_F(MainWindowBuilt, LayersFollowTheirConditions) {
  handle_->window->show();
  MainWindow& w = *handle_->iface;
  process_events();
  EXPECT_TRUE(layer_shown("layer_welcome"));
  // The opaque welcome hides what it covers; the live view stays made, only not drawn.
  EXPECT_FALSE(layer_shown("ambient_glow"));
  EXPECT_FALSE(find("live_view")->isVisible());
  w.set_current_page("guide");
  process_events();
  EXPECT_FALSE(layer_shown("layer_guide"));
  w.set_current_page("live");
  w.set_startup_flag(false);
  process_events();
  EXPECT_TRUE(layer_shown("ambient_glow"));
  EXPECT_TRUE(find("live_view")->isVisible());
  EXPECT_FALSE(layer_shown("layer_guide"));

  // A page hides the live columns right of the rail, not the rail.
  w.set_current_page("guide");
  process_events();
  EXPECT_TRUE(layer_shown("layer_guide"));
  EXPECT_TRUE(find("rail_column")->isVisible());
  for (const char* column : {"group_column", "finder_column", "player_column"})
    EXPECT_FALSE(find(column)->isVisible()) << column;
  // Full screen hides the page and the live view; the page comes back when it ends.
  w.set_fullscreen_mode(true);
  process_events();
  EXPECT_FALSE(layer_shown("layer_guide"));
  EXPECT_TRUE(layer_shown("layer_fullscreen_player"));
  EXPECT_FALSE(find("live_view")->isVisible());
  w.set_fullscreen_mode(false);
  process_events();
  EXPECT_TRUE(layer_shown("layer_guide"));

  // The sign-in screen and "Who's watching?" cover the whole content: the page and the live view go.
  for (const auto& cover : std::vector<std::function<void(bool)>>{[&](bool on) { w.set_sign_in_needed(on); },
                                                                  [&](bool on) { w.set_profile_picker_open(on); }}) {
    cover(true);
    process_events();
    EXPECT_FALSE(layer_shown("layer_guide"));
    EXPECT_FALSE(find("live_view")->isVisible());
    cover(false);
    process_events();
    EXPECT_TRUE(layer_shown("layer_guide"));
    EXPECT_TRUE(find("live_view")->isVisible());
  }
  w.set_current_page("live");
  process_events();
  for (const char* column : {"group_column", "finder_column", "player_column"})
    EXPECT_TRUE(find(column)->isVisible()) << column;

  // Page ids the table does not name show no page.
  w.set_current_page("menu");
  process_events();
  for (const char* layer : {"layer_vod", "layer_guide", "layer_search", "layer_recordings", "layer_settings"})
    EXPECT_FALSE(layer_shown(layer)) << layer;

  // The message dialog exists while its title is not empty; the text alone shows nothing.
  w.set_message_text("Text only");
  process_events();
  EXPECT_FALSE(layer_shown("layer_message"));
  w.set_message_title("Title");
  process_events();
  EXPECT_TRUE(layer_shown("layer_message"));
  w.set_message_title("");
  process_events();
  EXPECT_FALSE(layer_shown("layer_message"));
}

TEST_F(MainWindowBuilt, VideoAreaSizeReachesTheInterface) {
  handle_->window->show();
  MainWindow& w = *handle_->iface;
  process_events();
  // Live: the player column's card (P = 572 at 1440); guide: the guide's picture; full screen: the
  // whole window, the menu row gone.
  const auto area = [&] { return QSizeF(w.get_video_area_width(), w.get_video_area_height()); };
  auto* card = find("video_card");
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->size(), QSizeF(524, 294.75));
  EXPECT_EQ(area(), QSizeF(524, 294.75));
  w.set_current_page("guide");
  process_events();
  EXPECT_EQ(area(), QSizeF(384, 216));
  w.set_fullscreen_mode(true);
  process_events();
  EXPECT_EQ(area(), QSizeF(1440, 900));
  EXPECT_FALSE(find("menu_bar")->isVisible());
  w.set_fullscreen_mode(false);
  w.set_current_page("live");
  process_events();
  EXPECT_EQ(area(), QSizeF(524, 294.75));
  EXPECT_EQ(find("content_area")->y(), 40);
  EXPECT_EQ(find("content_area")->height(), 860);
}

TEST_F(MainWindowBuilt, ClosingThePosterViewerRestoresTheDetailPoster) {
  MainWindow& w = *handle_->iface;
  QImage detail(3, 3, QImage::Format_RGBA8888);
  QImage full(30, 30, QImage::Format_RGBA8888);
  w.set_vod_detail_poster(detail);
  w.set_poster_image(full);
  w.set_poster_viewer_open(true);
  QMetaObject::invokeMethod(handle_->window, "close_poster_viewer");
  EXPECT_FALSE(w.get_poster_viewer_open());
  EXPECT_EQ(w.get_poster_image().cacheKey(), detail.cacheKey());
}

// The items a screen reader meets under `from`: those with an `Accessible` attachment that is not ignored.
std::vector<QQuickItem*> exposed_items(QQuickItem* from) {
  std::vector<QQuickItem*> found;
  std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
    for (QObject* child : item->children())
      if (child->inherits("QQuickAccessibleAttached") && !child->property("ignored").toBool()) found.push_back(item);
    for (QQuickItem* child : item->childItems()) walk(child);
  };
  walk(from);
  return found;
}

bool lies_under(QQuickItem* item, QQuickItem* layer) {
  for (; item; item = item->parentItem())
    if (item == layer) return true;
  return false;
}

TEST_F(MainWindowBuilt, AModalDialogHidesWhatItCoversFromAssistiveTechnology) {
  MainWindow& w = *handle_->iface;
  QQuickItem* root = handle_->window->contentItem();
  w.set_startup_flag(false);  // the welcome screen lies above every dialog
  process_events();
  const std::vector<QQuickItem*> before = exposed_items(root);
  const auto exposed_under = [&](const char* layer) {
    std::vector<QQuickItem*> under;
    for (QQuickItem* item : exposed_items(root))
      if (lies_under(item, find(layer))) under.push_back(item);
    return under;
  };
  ASSERT_FALSE(exposed_under("live_view").empty());

  // The PIN dialog over the live view, a notice toast above the dialog: the toast stays, the view goes.
  w.set_pin_prompt_title("Enter the PIN");
  w.set_pin_prompt_open(true);
  w.set_notice_text("Saved");
  process_events();
  EXPECT_TRUE(exposed_under("live_view").empty());
  EXPECT_FALSE(exposed_under("layer_pin_dialog").empty());
  EXPECT_FALSE(exposed_under("layer_notice_toast").empty());
  EXPECT_TRUE(exposed_under("menu_bar").empty()) << "the menu row above the scrim is covered too";

  // The recovery code's message over both: only the message is left.
  w.set_message_text("ABCDE-FGHJK");
  w.set_message_title("Write down your recovery code");
  process_events();
  for (const char* covered : {"live_view", "layer_pin_dialog", "layer_notice_toast"})
    EXPECT_TRUE(exposed_under(covered).empty()) << covered;
  for (QQuickItem* item : exposed_items(root))
    EXPECT_TRUE(lies_under(item, find("layer_message")))
        << item->objectName().toStdString() << " " << item->metaObject()->className() << " under "
        << (item->parentItem() ? item->parentItem()->objectName().toStdString() : "");

  // Gone again, everything beneath is back as it was.
  w.set_message_title("");
  w.set_message_text("");
  w.set_pin_prompt_open(false);
  w.set_notice_text("");
  process_events();
  EXPECT_EQ(exposed_items(root), before);
}

TEST(UiFont, FiveWeightsRenderDifferently) {
  ASSERT_TRUE(register_ui_fonts().has_value());
  EXPECT_EQ(QGuiApplication::font().family(), "Kumbh Sans");
  const QString sample = QStringLiteral("Watch live TV and films tonight 0123456789");
  std::vector<double> widths;
  for (QFont::Weight weight : {QFont::Normal, QFont::Medium, QFont::DemiBold, QFont::Bold, QFont::ExtraBold}) {
    QFont f("Kumbh Sans");
    f.setPixelSize(40);
    f.setWeight(weight);
    EXPECT_EQ(QFontInfo(f).family(), "Kumbh Sans");
    widths.push_back(QFontMetricsF(f).horizontalAdvance(sample));
  }
  for (size_t i = 1; i < widths.size(); ++i) EXPECT_GT(widths[i], widths[i - 1]) << "weight step " << i;
}

}  // namespace
}  // namespace kr
