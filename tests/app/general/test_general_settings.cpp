// The general settings on real library files: the accent and text size reaching the Theme, the switches
// and choices, the histories, the About facts and credits, the diagnostic report and opening at login.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QFile>
#include <QMetaProperty>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string_view>
#include <vector>

#include "credits.h"
#include "db/channels.h"
#include "db/lists.h"
#include "db/marks.h"
#include "db/settings.h"
#include "db/settings_table.h"
#include "db/vod.h"
#include "general/about.h"
#include "general/general_settings.h"
#include "general/open_at_login.h"
#include "live/channel_menu.h"
#include "live/test_tuning_support.h"
#include "playback/mpv_names.h"
#include "playback/player_handlers.h"
#include "playlists/playlists_ui.h"
#include "profiles/guards.h"
#include "settings_sections.h"
#include "theme.h"

namespace kr::test {
namespace {

class GeneralSettings : public TuningTest {
 protected:
  void store(std::string_view key, std::optional<std::string> value) {
    ASSERT_TRUE(set_setting(state_->write()->db, key, value));
  }
  std::optional<std::string> stored(std::string_view key) { return get_setting(state_->write()->db, key).value(); }
  std::string toast() const { return window_.get_toast_text().toStdString(); }
};

std::string read_all(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST_F(GeneralSettings, StoredAccentAndTextSizeReachTheTheme) {
  struct Case {
    std::optional<std::string> accent, text_size;
    QColor colour;
    float scale;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, QColor(0xF2, 0xF2, 0xF0), 1.0f},
      {"9", "2", QColor(0xF2, 0xF2, 0xF0), 1.15f},
      {"x", "0", QColor(0xF2, 0xF2, 0xF0), 0.9f},
      {"+2", "3", QColor(0x60, 0xA5, 0xFA), 1.0f},
      {"5", "-1", QColor(0xFB, 0x92, 0x3C), 1.0f},
  };
  for (const Case& c : cases) {
    store("accent", c.accent);
    store("text_size", c.text_size);
    Theme theme(nullptr);
    theme.apply_accent_index(7);
    theme.set_scale(2.0f);
    apply_theme_settings(theme, state_);
    EXPECT_EQ(theme.accent(), c.colour) << c.accent.value_or("absent");
    EXPECT_EQ(theme.accent_text(), QColor(0x0B, 0x0B, 0x0D));
    EXPECT_FLOAT_EQ(theme.scale(), c.scale) << c.text_size.value_or("absent");
  }
}

TEST_F(GeneralSettings, ChoicesAreStoredAndShown) {
  choose_general_setting(window_, state_, "accent", 1);
  choose_general_setting(window_, state_, "text_size", 2);
  choose_general_setting(window_, state_, "remind_before", 4);
  EXPECT_EQ(stored("accent"), "1");
  EXPECT_EQ(window_.get_accent_index(), 1);
  EXPECT_EQ(window_.get_text_size_index(), 2);
  EXPECT_EQ(window_.get_remind_before_index(), 4);
  // A stored index past the list shows the default.
  choose_general_setting(window_, state_, "remind_before", 6);
  EXPECT_EQ(window_.get_remind_before_index(), 1);
}

TEST_F(GeneralSettings, SwitchesTurnOverFromTheirStoredValue) {
  toggle_general_setting(window_, window_, window_, state_, "show_clock");
  EXPECT_EQ(stored("show_clock"), "0");
  EXPECT_FALSE(window_.get_show_clock_setting());
  EXPECT_FALSE(window_.get_player_clock_visible());
  // "true" is not "1": it reads off, so the toggle stores on.
  store("remember_searches", "true");
  toggle_general_setting(window_, window_, window_, state_, "remember_searches");
  EXPECT_EQ(stored("remember_searches"), "1");
  EXPECT_TRUE(window_.get_remember_searches_setting());
}

// Every switch of the settings table that the settings page holds turns over through any section's toggle and
// shows its stored value, so a switch added to the table needs no handler of its own. The profiles page holds its
// own switches and shows them with its rows.
TEST_F(GeneralSettings, EverySectionsToggleTurnsOverAndShowsEverySwitch) {
  std::vector<std::string> switches;
  const QMetaObject* meta = window_.metaObject();
  for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
    const std::string name = meta->property(i).name();
    if (!name.ends_with("_setting")) continue;
    const std::string key = name.substr(0, name.size() - std::string_view("_setting").size());
    if (setting::find_switch(key) && key != "ask_who" && key != "protect_settings") switches.push_back(key);
  }
  ASSERT_GE(switches.size(), 12u);
  const std::pair<const char*, std::function<void(const std::string&)>> toggles[] = {
      {"general", [&](const std::string& k) { toggle_general_setting(window_, window_, window_, state_, k); }},
      {"playback",
       [&](const std::string& k) { toggle_playback_setting(window_, window_, window_, state_, *player_, k); }},
      {"channels", [&](const std::string& k) { toggle_channel_setting(window_, state_, QString::fromStdString(k)); }},
      {"updates", [&](const std::string& k) { toggle_update_setting(window_, window_, state_, k); }},
  };
  for (const auto& [section, toggle] : toggles) {
    for (const std::string& key : switches) {
      const bool was_on = setting::read(state_->write()->db, *setting::find_switch(key));
      toggle(key);
      EXPECT_EQ(stored(key), was_on ? "0" : "1") << section << " " << key;
      EXPECT_EQ(window_.property((key + "_setting").c_str()).toBool(), !was_on) << section << " " << key;
    }
  }
}

// A key a callback does not change is a fault of the program and is said on standard error; a key it
// changes says nothing there.
TEST_F(GeneralSettings, UnknownSettingKeysAreReportedAsFaults) {
  struct Case {
    const char* callback;
    const char* known;
    std::function<void(const std::string&)> raise;
  };
  const Case cases[] = {
      {"toggle_general_setting", "show_clock",
       [&](const std::string& k) { toggle_general_setting(window_, window_, window_, state_, k); }},
      {"choose_general_setting", "text_size",
       [&](const std::string& k) { choose_general_setting(window_, state_, k, 1); }},
      {"toggle_playback_setting", "hwdec",
       [&](const std::string& k) { toggle_playback_setting(window_, window_, window_, state_, *player_, k); }},
      {"choose_playback_setting", "buffer",
       [&](const std::string& k) { choose_playback_setting(window_, window_, window_, state_, *player_, k, 1); }},
      {"toggle_channel_setting", "show_logos",
       [&](const std::string& k) { toggle_channel_setting(window_, state_, QString::fromStdString(k)); }},
      {"toggle_update_setting", "dim_past",
       [&](const std::string& k) { toggle_update_setting(window_, window_, state_, k); }},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    c.raise("show_numbrs");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              std::string("Program fault: ") + c.callback +
                  " was raised with the key \"show_numbrs\", which names no setting it changes.\n");
    testing::internal::CaptureStderr();
    c.raise(c.known);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.callback;
  }
  EXPECT_EQ(stored("show_numbrs"), std::nullopt);
}

TEST_F(GeneralSettings, HistoriesAreClearedForTheActiveProfileOnly) {
  {
    auto s = state_->write();
    ASSERT_TRUE(save_history(s->db, 1, "CHANNEL", "1:a", "A", 0, 0, 1000));
    ASSERT_TRUE(save_search(s->db, 1, "news"));
  }
  clear_watch_history(window_, window_, window_, state_);
  EXPECT_EQ(toast(), "Watch history cleared for this profile");
  clear_search_history(window_, state_);
  EXPECT_EQ(toast(), "Search history cleared for this profile");
  auto s = state_->write();
  EXPECT_FALSE(get_last_watched_at(s->db, 1, "CHANNEL", "1:a").value().has_value());
  EXPECT_TRUE(list_searches(s->db, 1).value().empty());
}

TEST(AboutSizes, MegabytesAndGigabytes) {
  constexpr uint64_t kMb = 1'048'576;
  struct Case {
    uint64_t bytes;
    const char* text;
  };
  const Case cases[] = {{1536 * kMb, "1.5 GB"},    {1024 * kMb, "1.0 GB"}, {kMb * 4 / 10, "less than 1 MB"},
                        {kMb * 126 / 10, "13 MB"}, {kMb, "1 MB"},          {0, "less than 1 MB"}};
  for (const Case& c : cases) EXPECT_EQ(library_size_text(c.bytes), c.text) << c.bytes;
}

TEST_F(GeneralSettings, AboutTextNamesTheRealSystemAndThePlayer) {
  add_list(PlaylistKind::M3U, "http://127.0.0.1:1/list.m3u");
  player_->text[mpv::kMpvVersion] = "mpv 0.35.1";
  player_->text[mpv::kHwdecCurrent] = "vaapi";
  refresh_about_info(window_, state_, *player_);
  const QStringList lines = window_.get_about_text().split('\n');
  ASSERT_EQ(lines.size(), 5);
  EXPECT_EQ(lines[0], "KORVANTE Desktop 0.1.0");
  EXPECT_EQ(lines[1].toStdString(), system_text());
  EXPECT_FALSE(lines[1].contains("windows"));
  EXPECT_TRUE(lines[2].startsWith(QString::fromUtf8("1 playlist · 0 channels · 0 films"))) << lines[2].toStdString();
  EXPECT_TRUE(lines[3].startsWith("Library: ")) << lines[3].toStdString();
  EXPECT_EQ(lines[4], QString::fromUtf8("Player: mpv 0.35.1 · hardware decoding on, in use (vaapi)"));
  player_->text.clear();
  add_list(PlaylistKind::M3U, "http://127.0.0.1:1/other.m3u");
  std::string text = build_about_text(state_, *player_);
  EXPECT_NE(text.find("2 playlists · "), std::string::npos);
  // The switch in Settings is on (its default) while the player decodes in software: both are said.
  EXPECT_TRUE(text.ends_with("Player: mpv · hardware decoding on, not in use now")) << text;
  player_->text[mpv::kHwdecCurrent] = "no";
  EXPECT_TRUE(build_about_text(state_, *player_).ends_with("hardware decoding on, not in use now"));
  ASSERT_TRUE(set_setting(state_->write()->db, "hwdec", "0"));
  text = build_about_text(state_, *player_);
  EXPECT_TRUE(text.ends_with("Player: mpv · hardware decoding off")) << text;
}

// One of each reads in the singular, in the About facts and in the report.
TEST_F(GeneralSettings, AboutCountsOfOneAreSingular) {
  const int64_t id = add_list(PlaylistKind::M3U, "http://127.0.0.1:1/list.m3u");
  const Channel channel = make_channel(id, "a", "Alpha", "http://127.0.0.1:1/a.ts");
  ASSERT_TRUE(replace_channels(state_->write()->db, id, std::span(&channel, 1)));
  VodTitle film;
  film.playlist_id = id;
  film.source_key = "f";
  film.name = "Film";
  film.stream_url = "http://127.0.0.1:1/f.mp4";
  SeriesTitle series;
  series.playlist_id = id;
  series.source_key = "s";
  series.name = "Series";
  Episode episode;
  episode.playlist_id = id;
  episode.series_key = "s";
  episode.source_key = "e";
  episode.season = 1;
  episode.number = 1;
  episode.stream_url = "http://127.0.0.1:1/e.mp4";
  ASSERT_TRUE(
      replace_vod_titles(state_->write()->db, id, std::span(&film, 1), std::span(&series, 1), std::span(&episode, 1)));
  const std::string about = build_about_text(state_, *player_);
  EXPECT_NE(about.find("1 playlist · 1 channel · 1 film · 1 series (1 episode) · 0 guide programmes\n"),
            std::string::npos)
      << about;
  const std::string report = build_diagnostic_report(state_, *player_).value();
  EXPECT_NE(report.find("Library: 1 channel, 1 film, 1 series, 1 episode, 0 programmes\n"), std::string::npos)
      << report;
}

// Every library the build links is credited, and every credited link item is really linked.
TEST(AboutCredits, NameWhatTheProgramLinks) {
  std::ifstream list(KR_LINKED_LIBRARIES);
  ASSERT_TRUE(list) << KR_LINKED_LIBRARIES;
  std::vector<std::string> linked;
  for (std::string line; std::getline(list, line);)
    if (!line.empty() && !line.starts_with("korvante_") && line != "Threads::Threads") linked.push_back(line);
  ASSERT_FALSE(linked.empty());
  const auto covers = [](std::string_view item, std::string_view linked_item) {
    return linked_item.find(item) != std::string_view::npos;
  };
  for (const std::string& item : linked) {
    bool credited = false;
    for (const Credit& c : credits())
      for (std::string_view mine : c.link_items) credited = credited || covers(mine, item);
    EXPECT_TRUE(credited) << item << " is linked but not credited";
  }
  for (const Credit& c : credits())
    for (std::string_view mine : c.link_items)
      EXPECT_TRUE(std::any_of(linked.begin(), linked.end(), [&](const std::string& l) { return covers(mine, l); }))
          << c.name << " is credited for " << mine << ", which is not linked";
  const std::string text = credits_text();
  EXPECT_TRUE(text.starts_with("Qt 6 (LGPL 3)")) << text;
  EXPECT_NE(text.find("Made with Qt.\n"), std::string::npos);
  EXPECT_NE(text.find("\nlibmpv (GPL 3 or later), FFmpeg (GPL 2 or later) for playback.\n"), std::string::npos) << text;
  EXPECT_NE(text.find("nlohmann-json and date (MIT)"), std::string::npos);
  EXPECT_TRUE(text.ends_with("Kumbh Sans (SIL Open Font License).")) << text;
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3);
}

TEST_F(GeneralSettings, ReportNamesNoAccountAndSaysWhenNeverUpdated) {
  const int64_t id = add_list(PlaylistKind::Xtream, "http://panel.example:8080", "alice", "s3cretWord");
  ASSERT_TRUE(set_playlist_error(state_->write()->db, id,
                                 "Could not reach http://alice:s3cretWord@panel.example:8080/player_api.php "
                                 "(login alice with s3cretWord at 10.1.2.3:8080)"));
  store("accent", "2");
  store("seek_back", "4");
  player_->text["idle-active"] = "yes";
  const std::string report = build_diagnostic_report(state_, *player_).value();
  for (const char* secret : {"alice", "s3cretWord", "panel.example", "10.1.2.3", "http://"})
    EXPECT_EQ(report.find(secret), std::string::npos) << secret << " in:\n" << report;
  EXPECT_TRUE(report.starts_with("KORVANTE Desktop 0.1.0 diagnostic report, "));
  EXPECT_NE(report.find("\nSystem: " + system_text() + "\n"), std::string::npos);
  EXPECT_NE(report.find("Playlist " + std::to_string(id) + ": Xtream, on, updated never, last error: Could not reach"),
            std::string::npos)
      << report;
  EXPECT_EQ(report.find("Some("), std::string::npos);
  // Every setting listed, changed or not; none unchanged lost, none read as unset.
  for (const char* line : {"\nSetting seek_back = 4\n", "\nSetting accent = 2\n",
                           "\nSetting seek_forward = 2 (default)\n", "\nSetting hwdec = 1 (default)\n",
                           "\nSetting text_size = 1 (default)\n", "\nSetting channel_sort = 0 (default)\n"})
    EXPECT_NE(report.find(line), std::string::npos) << line << " in:\n" << report;
  // The player's line with nothing playing reads as sentences' parts, no empty value between two words.
  EXPECT_NE(report.find("\nPlayer: "), std::string::npos) << report;
  EXPECT_NE(report.find(" · hardware decoder: none in use · now: Not playing\n"), std::string::npos) << report;
  EXPECT_EQ(report.find("  "), std::string::npos) << report;
  EXPECT_TRUE(report.ends_with("\n"));
  EXPECT_FALSE(report.ends_with("\n\n"));
}

TEST_F(GeneralSettings, ReportIsSavedToTheSwitchPathOrTheSystemSaysWhy) {
  const std::filesystem::path missing = dir_.file("no such folder") / "report.txt";
  setenv("KR_DIAG_PATH", missing.c_str(), 1);
  save_diagnostic_report(window_, window_, state_, *player_);
  // The system's "No such file or directory" would not say which folder.
  EXPECT_EQ(toast(), "The report could not be saved: the folder \u201c" + dir_.file("no such folder").string() +
                         "\u201d does not exist");
  const std::filesystem::path path = dir_.file("report.txt");
  std::ofstream(path) << "an older report that is much longer than the new one will ever be, so replacing shows";
  setenv("KR_DIAG_PATH", path.c_str(), 1);
  save_diagnostic_report(window_, window_, state_, *player_);
  unsetenv("KR_DIAG_PATH");
  EXPECT_EQ(toast(), "Report saved");
  const std::string text = read_all(path);
  EXPECT_TRUE(text.starts_with("KORVANTE Desktop 0.1.0 diagnostic report")) << text;
  EXPECT_EQ(text.find("older report"), std::string::npos);
}

TEST_F(GeneralSettings, ReportWithoutTheSwitchSaysWhenNoSaveDialogCanOpen) {
  unsetenv("KR_DIAG_PATH");
  save_diagnostic_report(window_, window_, state_, *player_);
  EXPECT_TRUE(toast().starts_with("The file dialog could not open on this computer")) << toast();
}

class OpenAtLogin : public GeneralSettings {
 protected:
  void SetUp() override {
    GeneralSettings::SetUp();
    const char* old = std::getenv("XDG_CONFIG_HOME");
    old_config_ = old ? std::optional<std::string>(old) : std::nullopt;
    setenv("XDG_CONFIG_HOME", config_.path().c_str(), 1);
  }
  void TearDown() override {
    if (old_config_) {
      setenv("XDG_CONFIG_HOME", old_config_->c_str(), 1);
    } else {
      unsetenv("XDG_CONFIG_HOME");
    }
    std::filesystem::permissions(config_.path(), std::filesystem::perms::owner_all);
    GeneralSettings::TearDown();
  }
  TempDir config_;
  std::optional<std::string> old_config_;
};

TEST_F(OpenAtLogin, EntryIsWrittenQuotedValidAndRemoved) {
  const std::filesystem::path program = "/opt/My Player/kor$vante \"one\"\\bin%u";
  EXPECT_FALSE(is_open_at_login());
  ASSERT_TRUE(set_open_at_login(true, program));
  const std::filesystem::path entry = config_.path() / "autostart" / "korvante.desktop";
  EXPECT_EQ(autostart_entry_path(), entry);
  EXPECT_TRUE(is_open_at_login());
  const std::string text = read_all(entry);
  EXPECT_NE(text.find("\nExec=\"/opt/My Player/kor\\\\$vante \\\\\"one\\\\\"\\\\\\\\bin%%u\"\n"), std::string::npos)
      << text;
  const std::string validate = "desktop-file-validate '" + entry.string() + "' 2>&1";
  FILE* pipe = popen(validate.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[512];
  while (fgets(buffer, sizeof buffer, pipe)) output += buffer;
  EXPECT_EQ(pclose(pipe), 0) << output;
  EXPECT_EQ(output, "");
  ASSERT_TRUE(set_open_at_login(false, program));
  EXPECT_FALSE(std::filesystem::exists(entry));
  EXPECT_TRUE(set_open_at_login(false, program)) << "a missing entry is already off";
}

TEST_F(OpenAtLogin, TheSwitchSaysWhatHappenedAndShowsTheRealState) {
  toggle_general_setting(window_, window_, window_, state_, "open_at_login");
  EXPECT_EQ(toast(), "KORVANTE will open when you log in");
  EXPECT_TRUE(window_.get_open_at_login_setting());
  toggle_general_setting(window_, window_, window_, state_, "open_at_login");
  EXPECT_EQ(toast(), "KORVANTE will not open at login");
  EXPECT_FALSE(window_.get_open_at_login_setting());
  // A folder that cannot be made (root writes into read-only folders, so a file stands in the way as well):
  // the reason, and the switch shows the real state.
  std::filesystem::remove_all(config_.path() / "autostart");
  if (geteuid() != 0) {
    std::filesystem::permissions(config_.path(),
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    toggle_general_setting(window_, window_, window_, state_, "open_at_login");
    EXPECT_TRUE(toast().starts_with("Could not change it: The autostart folder could not be made: ")) << toast();
    EXPECT_FALSE(window_.get_open_at_login_setting());
    std::filesystem::permissions(config_.path(), std::filesystem::perms::owner_all);
  }
  std::ofstream(config_.path() / "autostart") << "not a folder";
  toggle_general_setting(window_, window_, window_, state_, "open_at_login");
  EXPECT_TRUE(toast().starts_with("Could not change it: The autostart folder could not be made: ")) << toast();
  EXPECT_TRUE(toast().ends_with(".")) << toast();
  EXPECT_FALSE(window_.get_open_at_login_setting());
}

TEST_F(OpenAtLogin, OpeningAppearanceShowsAnEntryChangedOutsideTheProgram) {
  ASSERT_TRUE(set_open_at_login(true, "/usr/bin/korvante"));
  apply_general_settings(window_, window_, state_);
  ASSERT_TRUE(window_.get_open_at_login_setting());
  // The user removes the entry by hand, and changes the accent in another copy of the library.
  std::filesystem::remove(autostart_entry_path());
  store("accent", "3");
  ProfilesState profiles;
  open_playlist_settings_guarded(window_, state_, profiles, 9);
  EXPECT_FALSE(window_.get_open_at_login_setting());
  EXPECT_EQ(window_.get_accent_index(), 3);
  EXPECT_EQ(window_.get_settings_section_index(), settings_section("appearance"));
  ASSERT_TRUE(set_open_at_login(true, "/usr/bin/korvante"));
  open_playlist_settings_guarded(window_, state_, profiles, 9);
  EXPECT_TRUE(window_.get_open_at_login_setting());
  ASSERT_TRUE(set_open_at_login(false, "/usr/bin/korvante"));
}

}  // namespace
}  // namespace kr::test
