// Both windows walked in-process through QAccessible, screen by screen, and compared with the screens'
// tables (tests/ui/a11y/*.tsv, the same tables the walk over AT-SPI reads); the labels that follow the
// window's state; no typed secret readable anywhere; the windows' sizes.
// KR_A11Y_DUMP=1 prints each walked tree with its selectors, to start a new screen's table from.
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QStringListModel>
#include <QTest>

#include "a11y_walk.h"
#include "component_records.h"
#include "fonts.h"
#include "guide_records.h"
#include "list_records.h"
#include "main_window_handle.h"
#include "multiview_window_handle.h"
#include "record_model.h"
#include "recording_records.h"
#include "recordings/recording_rows.h"
#include "settings_sections.h"
#include "ui_clock.h"
#include "ui_records.h"

namespace kr::test {
namespace {

void settle() {
  QCoreApplication::processEvents();
  QTest::qWait(30);
  QCoreApplication::processEvents();
}

void expect_tables(QWindow* window, const QStringList& tables) {
  settle();
  if (qEnvironmentVariableIsSet("KR_A11Y_DUMP"))
    std::printf("%s\n", dump(walk_accessible(window)).toUtf8().constData());
  const QStringList failures = compare_with_tables(window, tables);
  EXPECT_TRUE(failures.isEmpty()) << tables.join(", ").toStdString() << ":\n" << failures.join('\n').toStdString();
}

// The element a selector names, when exactly one does.
const A11yElement* one(const std::vector<A11yElement>& elements, const QString& selector) {
  const auto found = select(elements, selector);
  EXPECT_EQ(found.size(), 1u) << selector.toStdString() << "\n" << dump(elements).toStdString();
  return found.size() == 1 ? found.front() : nullptr;
}

std::shared_ptr<RecordListModel<ChannelRow>> channels() {
  std::vector<ChannelRow> rows;
  for (const char* name : {"Alpha News", "Beta Sport"}) {
    ChannelRow r;
    r.name = name;
    r.number = QString::number(rows.size() + 1);
    r.initials = QString(name).left(2).toUpper();
    rows.push_back(r);
  }
  return std::make_shared<RecordListModel<ChannelRow>>(std::move(rows));
}

std::shared_ptr<RecordListModel<GuideRow>> guide_rows() {
  std::vector<GuideRow> out;
  for (int i = 0; i < 3; ++i) {
    GuideRow r;
    r.number = QString::number(i + 1);
    r.name = QStringLiteral("Channel %1").arg(i + 1);
    r.initials = "C";
    r.has_programmes = true;
    GuideProgrammeRow p;
    p.start_time = "20:00";
    p.title = "Evening news";
    p.left = 0.25f;
    p.span = 0.5f;
    r.programme_rows = std::make_shared<GuideProgrammeModel>(std::vector<GuideProgrammeRow>{p});
    out.push_back(r);
  }
  return std::make_shared<RecordListModel<GuideRow>>(std::move(out));
}

// The whole main window, with the data a signed-in user with one playlist sees.
struct MainWindowA11y : testing::Test {
  void SetUp() override {
    ASSERT_TRUE(register_ui_fonts().has_value());
    auto built = new_main_window();
    ASSERT_TRUE(built.has_value()) << built.error().toStdString();
    handle = std::move(*built);
    w().set_startup_flag(false);
    w().set_channel_rows(channels());
    std::vector<ListEntryData> groups{{"2", "All channels", true}, {"1", "News", false}};
    w().set_group_rows(std::make_shared<RecordListModel<ListEntryData>>(std::move(groups)));
    w().set_current_group_name("All channels");
    w().set_current_channel_name("Alpha News");
    w().set_clock_date_text("Wednesday 16 December");
    w().set_clock_time_text("21:05");
    ProfileInfo profile;
    profile.name = "Main";
    profile.initial = "M";
    w().set_active_profile_info(profile);
    handle->window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(handle->window));
    settle();
  }
  MainWindow& w() { return *handle->iface; }
  QQuickWindow* window() { return handle->window; }
  // The profile list of a library with its main profile only, watching.
  void main_profile_only() {
    ProfileInfo main;
    main.name = "Main";
    main.initial = "M";
    main.current = true;
    w().set_profile_rows(std::make_shared<RecordListModel<ProfileInfo>>(std::vector{main}));
  }
  std::unique_ptr<MainWindowHandle> handle;
};

TEST_F(MainWindowA11y, LivePage) { expect_tables(window(), {"menu_bar", "rail", "live"}); }

// The labels that follow the window's state, read as a screen reader would at the next query.
TEST_F(MainWindowA11y, LiveLabelsFollowTheirProperties) {
  struct Case {
    std::function<void(MainWindow&)> set;
    const char* selector;
    const char* name;
  };
  const std::vector<Case> cases = {
      {[](MainWindow&) {}, "icon_lock", "Lock this channel"},
      {[](MainWindow& w) { w.set_current_channel_locked(true); }, "icon_lock", "Unlock this channel"},
      {[](MainWindow&) {}, "icon_mute", "Mute"},
      {[](MainWindow& w) { w.set_muted(true); }, "icon_mute", "Sound on"},
      {[](MainWindow&) {}, "record_button", "Record"},
      {[](MainWindow& w) { w.set_current_channel_recording(true); }, "record_button", "Stop"},
      {[](MainWindow&) {}, "favourite_button", "Favourite"},
      // The caption goes where From the start leaves no room; the name stays.
      {[](MainWindow& w) { w.set_catchup_available(true); }, "favourite_button", "Favourite"},
      {[](MainWindow& w) { w.set_active_profile_info(ProfileInfo{}); }, "profile_button", "Profile: "},
      {[](MainWindow& w) { w.set_current_group_name(""); }, "finder_heading", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.set(w());
    // A narrow window, where the favourite caption makes way for From the start.
    window()->resize(1100, 640);
    settle();
    const auto elements = walk_accessible(window());
    if (const A11yElement* e = one(elements, c.selector)) {
      EXPECT_EQ(e->name, c.name);
    }
    SetUp();
  }
}

TEST_F(MainWindowA11y, GuidePage) {
  w().set_guide_rows(guide_rows());
  w().set_guide_time_labels(std::make_shared<QStringListModel>(QStringList{"20:00", "20:30", "21:00"}));
  w().set_guide_time_label("Tue 4 Mar");
  w().set_guide_programme_selected(true);
  w().set_guide_programme_title("Evening news");
  w().set_guide_programme_time("Tue 4 Mar 20:00 – 21:00 · Channel 1");
  w().set_guide_programme_description("What happened today.");
  w().set_current_page("guide");
  expect_tables(window(), {"menu_bar", "rail", "!live", "guide"});

  // The header's buttons keep their labels while the time label is empty; the list has none.
  w().set_guide_time_label("");
  settle();
  const auto elements = walk_accessible(window());
  for (const char* name : {"Earlier", "Now", "Later"}) {
    const auto found = std::count_if(elements.begin(), elements.end(),
                                     [&](const A11yElement& e) { return e.role == "push button" && e.name == name; });
    EXPECT_EQ(found, 1) << name;
  }
  const auto lists = select(elements, "guide_page/guide_grid");
  const auto list = std::find_if(lists.begin(), lists.end(), [](const A11yElement* e) { return e->role == "list"; });
  ASSERT_NE(list, lists.end());
  EXPECT_EQ((*list)->name, "");
}

TEST_F(MainWindowA11y, RecordingsPage) {
  Recording running;
  running.id = 1;
  running.channel_name = "Alpha News";
  running.title = "Evening news";
  running.state = RecordingState::Recording;
  running.start_ms = 1'740'859'200'000;
  running.end_ms = running.start_ms + 3'600'000;
  running.output_path = "/rec/1.ts";
  w().set_recording_rows(std::make_shared<RecordListModel<RecordingListRow>>(build_recording_rows(
      order_recordings_for_list({running}), [](int64_t) { return std::nullopt; },
      [](const std::string&) { return true; })));
  w().set_current_page("recordings");
  expect_tables(window(), {"menu_bar", "rail", "!live", "recordings"});
}

TEST_F(MainWindowA11y, FullScreenWithTheSoundAndPicturePanel) {
  w().set_fullscreen_mode(true);
  expect_tables(window(), {"fullscreen", "!rail", "!live"});
  w().set_sound_picture_open(true);
  expect_tables(window(), {"fullscreen", "sound_picture"});
}

// A film in full screen: its controls are there for a screen reader, the seek bar a slider.
TEST_F(MainWindowA11y, FullScreenFilmControls) {
  w().set_vod_mode(true);
  w().set_vod_player_title("Harbour Lights");
  w().set_vod_position_text("12:04");
  w().set_bar_visible(true);
  w().set_fullscreen_mode(true);
  expect_tables(window(), {"fullscreen_film", "!rail", "!live"});
  // The channel's archive played from the start: the way back to live is among the controls.
  w().set_vod_from_archive(true);
  expect_tables(window(), {"fullscreen_film", "fullscreen_archive"});
}

TEST_F(MainWindowA11y, Dialogs) {
  // A modal dialog leaves the menu row, the rail and the live page out of the tree while it is up; the
  // poster viewer is no modal dialog.
  struct Case {
    const char* table;
    std::function<void(MainWindow&)> open;
    bool modal = true;
  };
  const std::vector<Case> cases = {
      {"message_dialog",
       [](MainWindow& w) {
         w.set_message_text("Keep it somewhere safe.");
         w.set_message_title("Write down your recovery code");
       }},
      {"recording_dialog",
       [](MainWindow& w) {
         w.set_custom_recording_channel("Alpha News");
         w.set_custom_recording_open(true);
       }},
      {"guide_match",
       [](MainWindow& w) {
         w.set_matching_channel_name("Alpha News");
         w.set_matching_current_text("Matched automatically to alpha");
         w.set_matching_open(true);
       }},
      {"poster_viewer", [](MainWindow& w) { w.set_poster_viewer_open(true); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    c.open(w());
    if (c.modal)
      expect_tables(window(), {"!menu_bar", "!rail", "!live", c.table});
    else
      expect_tables(window(), {"menu_bar", "rail", "live", c.table});
    SetUp();
  }
}

TEST_F(MainWindowA11y, TheMatchingInputIsAnEmptyEditableFieldWithoutALabel) {
  w().set_matching_channel_name("Alpha News");
  w().set_matching_open(true);
  settle();
  const auto elements = walk_accessible(window());
  if (const A11yElement* input = one(elements, "match_search_input")) {
    EXPECT_EQ(input->role, "text");
    EXPECT_EQ(input->name, "");
    EXPECT_EQ(input->value, "");
    EXPECT_TRUE(input->enabled);
    EXPECT_FALSE(input->read_only);
  }
}

TEST_F(MainWindowA11y, SignInScreenOfAnEmptyLibrary) {
  w().set_sign_in_needed(true);
  expect_tables(window(), {"menu_bar", "!rail", "!live", "sign_in", "sign_in_offer"});
  w().set_restore_file_path("/home/anna/korvante-backup.json");
  expect_tables(window(), {"menu_bar", "!rail", "!live", "sign_in", "sign_in_restore"});
}

// The welcome screen over a first start, every letter and the last line in, before its fade: what it covers
// is not shown; the notice bar over the live page.
TEST_F(MainWindowA11y, WelcomeScreenAndNoticeBar) {
  w().set_sign_in_needed(true);
  UiClock::set_for_tests(100'000);
  w().set_startup_flag(true);
  settle();
  UiClock::set_for_tests(102'600);
  expect_tables(window(), {"menu_bar", "welcome", "!sign_in", "!rail", "!live"});
  UiClock::set_for_tests(std::nullopt);
  SetUp();
  w().set_toast_text("Report saved");
  expect_tables(window(), {"menu_bar", "rail", "live", "notice_bar"});
  const auto elements = walk_accessible(window());
  if (const A11yElement* e = one(elements, "notice_text")) {
    EXPECT_EQ(e->name, "Report saved");
  }
}

TEST_F(MainWindowA11y, ProfilePickerAndPinDialog) {
  main_profile_only();
  w().set_profile_picker_by_user(true);
  w().set_profile_picker_open(true);
  expect_tables(window(), {"menu_bar", "!rail", "!live", "profile_picker"});
  w().set_pin_prompt_title("PIN for Mia");
  w().set_pin_prompt_open(true);
  expect_tables(window(), {"!menu_bar", "!rail", "!live", "pin_dialog"});
}

// Every settings section with the data the demo account gives: one playlist, the main profile, and the
// switches as a new library sets them (the tables' check states hold for the real program too).
TEST_F(MainWindowA11y, SettingsSections) {
  for (int section = 0; section < static_cast<int>(kSettingsSections.size()); ++section) {
    // Each section's table is named after its key.
    const QString table = QString::fromUtf8("settings_") +
                          QString::fromUtf8(kSettingsSections[section].key.data(),
                                            static_cast<qsizetype>(kSettingsSections[section].key.size()));
    SCOPED_TRACE(table.toStdString());
    PlaylistRowData playlist;
    playlist.name = "Demo";
    playlist.kind_label = "Xtream Codes";
    playlist.detail = "Updated today";
    w().set_playlist_rows(std::make_shared<RecordListModel<PlaylistRowData>>(std::vector<PlaylistRowData>{playlist}));
    main_profile_only();
    w().set_recordings_folder_text("/home/anna/Videos/KORVANTE");
    w().set_autoplay_next_setting(true);
    w().set_resume_last_setting(true);
    w().set_hwdec_setting(true);
    w().set_sync_enabled_flag(true);
    w().set_ask_who_setting(true);
    w().set_settings_section_index(section);
    w().set_current_page("settings");
    expect_tables(window(), {"menu_bar", "rail", "!live", "settings", table});
    SetUp();
  }
}

// The demo playlist's editor open under its row.
TEST_F(MainWindowA11y, PlaylistEditor) {
  PlaylistRowData playlist;
  playlist.name = "Playlist";
  playlist.kind_label = "Xtream Codes";
  w().set_playlist_rows(std::make_shared<RecordListModel<PlaylistRowData>>(std::vector{playlist}));
  w().set_editing_playlist_name("Playlist");
  w().set_editing_playlist_enabled(true);
  w().set_editing_playlist_is_xtream(true);
  w().set_editing_playlist_time_offset("No shift");
  w().set_editing_playlist_index(0);
  w().set_settings_section_index(settings_section("playlists"));
  w().set_current_page("settings");
  expect_tables(window(), {"menu_bar", "rail", "!live", "settings", "settings_playlist_editor"});
}

// A new profile's editor, "Sam" typed as its name.
TEST_F(MainWindowA11y, ProfileEditor) {
  main_profile_only();
  w().set_profile_editor_is_new(true);
  w().set_profile_editor_name("Sam");
  w().set_profile_editor_open(true);
  w().set_settings_section_index(settings_section("profiles"));
  w().set_current_page("settings");
  expect_tables(window(), {"menu_bar", "rail", "!live", "settings", "settings_profile_editor"});
}

// The films and series pages with a title picked, as the demo account shows them.
TEST_F(MainWindowA11y, FilmsAndSeriesPages) {
  const auto posters = [](int n) {
    std::vector<PosterCard> cards(n);
    for (int i = 0; i < n; ++i) {
      cards[i].title = QString("Title %1").arg(i);
      cards[i].meta_line = "2020 · Drama";
    }
    return cards;
  };
  const auto set_title = [&](MainWindow& w, const QString& kind, const QString& all) {
    std::vector<ListEntryData> categories;
    for (const QString& name : {QString("Continue watching"), QString("Recently added"), QString("My list"), all})
      categories.push_back({"", name, name == "Recently added"});
    w.set_vod_category_rows(std::make_shared<RecordListModel<ListEntryData>>(categories));
    w.set_vod_grid_heading("Recently added");
    PosterGridRow row;
    for (const PosterCard& c : posters(3)) row.cards.push_back(QVariant::fromValue(c));
    w.set_vod_rows(std::make_shared<RecordListModel<PosterGridRow>>(std::vector{row}));
    w.set_vod_detail_title("Harbour Lights");
    w.set_vod_detail_meta("2020 · Drama");
    w.set_vod_detail_has_poster(true);
    VodDetailRecord record;
    record.rating = "7.9";
    record.story = "A keeper and his lamp.";
    record.released = "1 May 2021";
    w.set_vod_detail_record(record);
    w.set_vod_play_label("Play");
    w.set_vod_page_kind(kind);
    w.set_current_page(kind);
  };
  set_title(w(), "films", "All films");
  w().set_vod_similar_rows(std::make_shared<RecordListModel<PosterCard>>(posters(1)));
  expect_tables(window(), {"menu_bar", "rail", "!live", "films"});

  SetUp();
  set_title(w(), "series", "All series");
  w().set_vod_detail_is_series(true);
  w().set_vod_play_label("Play S1 E1");
  ListEntryData first{"", "Season 1", true};
  ListEntryData second{"", "Season 2", false};
  w().set_vod_season_rows(std::make_shared<RecordListModel<ListEntryData>>(std::vector{first, second}));
  EpisodeRow episode;
  episode.number = "1";
  episode.title = "The Lighthouse";
  episode.duration = "46 min";
  w().set_vod_episode_rows(std::make_shared<RecordListModel<EpisodeRow>>(std::vector{episode}));
  expect_tables(window(), {"menu_bar", "rail", "!live", "series"});
}

// A query with results in all four sections.
TEST_F(MainWindowA11y, SearchPageWithResults) {
  std::vector<PosterCard> films(4);
  for (int i = 0; i < 4; ++i) films[i].title = QString("Film %1").arg(i);
  ChannelResultRow channel;
  channel.title = "Alpha News";
  GuideResultCard programme;
  programme.title = "Evening news";
  programme.channel_name = "Alpha News";
  w().set_search_channel_rows(std::make_shared<RecordListModel<ChannelResultRow>>(std::vector{channel}));
  w().set_search_channels_heading("Channels · 1");
  w().set_search_guide_rows(std::make_shared<RecordListModel<GuideResultCard>>(std::vector{programme}));
  w().set_search_guide_heading("TV guide · 1");
  w().set_search_film_rows(std::make_shared<RecordListModel<PosterCard>>(films));
  w().set_search_films_heading("Films · 4");
  w().set_search_series_rows(std::make_shared<RecordListModel<PosterCard>>(films));
  w().set_search_series_heading("Series · 4");
  w().set_search_query_text("news");
  w().set_current_page("search");
  expect_tables(window(), {"menu_bar", "rail", "!live", "search"});
}

// A typed password or passphrase is readable nowhere, and its field keeps its name. (Typed PIN digits
// never reach the window: the walk over AT-SPI types them into the real program.)
TEST_F(MainWindowA11y, NoTypedSecretIsReadable) {
  struct Case {
    const char* field;
    const char* name;
    const char* secret;
  };
  for (const Case& c : {Case{"password_field/input_access", "Password", "K7-panel-pass"},
                        Case{"passphrase_field/input_access", "Passphrase (if the backup has one)", "harbour 42"}}) {
    SCOPED_TRACE(c.field);
    SetUp();
    w().set_sign_in_needed(true);
    if (QString(c.field).startsWith("passphrase")) w().set_restore_file_path("/home/anna/korvante-backup.json");
    settle();
    const auto before = walk_accessible(window());
    const A11yElement* access = one(before, c.field);
    ASSERT_TRUE(access);
    auto* input = access->object->findChild<QQuickItem*>("input");
    ASSERT_TRUE(input);
    input->forceActiveFocus();
    for (const char ch : std::string(c.secret)) QTest::keyClick(window(), ch);
    settle();
    ASSERT_EQ(input->property("text").toString(), c.secret);
    const auto after = walk_accessible(window());
    EXPECT_EQ(secret_leaks(after, c.secret), QStringList());
    if (const A11yElement* e = one(after, c.field)) {
      EXPECT_EQ(e->name, c.name);
    }
  }
}

TEST_F(MainWindowA11y, MainWindowSizes) {
  EXPECT_EQ(window()->minimumSize(), QSize(960, 600));
  EXPECT_EQ(window()->size(), QSize(1440, 900));
}

struct MultiviewA11y : testing::Test {
  void SetUp() override {
    ASSERT_TRUE(register_ui_fonts().has_value());
    theme = std::make_unique<Theme>(nullptr);
    auto built = new_multiview_window(theme.get());
    ASSERT_TRUE(built.has_value()) << built.error().toStdString();
    handle = std::move(*built);
    handle->window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(handle->window));
    settle();
  }
  std::unique_ptr<Theme> theme;
  std::unique_ptr<MultiviewWindowHandle> handle;
};

TEST_F(MultiviewA11y, WindowAndPicker) {
  expect_tables(handle->window, {"multiview"});
  handle->iface->set_picker_tile(2);
  expect_tables(handle->window, {"multiview", "multiview_picker"});
}

TEST_F(MultiviewA11y, WindowSizes) {
  EXPECT_EQ(handle->window->minimumSize(), QSize(760, 460));
  EXPECT_EQ(handle->window->size(), QSize(1280, 760));
}

}  // namespace
}  // namespace kr::test
