// The playlist editor's handlers on a real library: rename, the guide link, the time shift, moving, the
// on/off switch, clearing the guide on a worker, writes the library refuses, and account checks that end
// after the editor has moved on.
#include <gtest/gtest.h>

#include "db/channels.h"
#include "db/guide.h"
#include "list_records.h"
#include "live/channel_list.h"
#include "playlists/playlist_editor.h"
#include "playlists/playlists_ui.h"
#include "playlists/test_playlist_fixture.h"
#include "record_model.h"
#include "support/fake_xtream.h"
#include "support/guide_table.h"
#include "wiring/flows.h"

namespace kr {
namespace {

class PlaylistEditor : public test::PlaylistUiTest {
 protected:
  void SetUp() override {
    PlaylistUiTest::SetUp();
    timer_ = register_playlists_ui(window_, state_, std::make_shared<PlaylistsState>());
    install_window_flows(window_, ModuleStates{});
  }
  void TearDown() override {
    install_module_hooks(ModuleStates{});
    PlaylistUiTest::TearDown();
  }
  // Two M3U playlists, the editor open on `row`.
  void two_playlists(int32_t row = 0) {
    first_ = add_row("First", PlaylistKind::M3U, "http://127.0.0.1:9/a.m3u");
    second_ = add_row("Second", PlaylistKind::M3U, "http://127.0.0.1:9/b.m3u");
    window_.invoke_edit_playlist(row);
    ASSERT_EQ(window_.get_editing_playlist_index(), row);
  }
  Playlist stored(int64_t id) {
    for (const Playlist& p : playlists())
      if (p.id == id) return p;
    ADD_FAILURE() << "no playlist " << id;
    return {};
  }
  std::optional<std::string> guide_link(int64_t id) {
    auto link = get_epg_url(state_->write()->db, id);
    EXPECT_TRUE(link);
    return link ? *link : std::nullopt;
  }
  std::vector<std::string> names() {
    std::vector<std::string> out;
    for (const Playlist& p : playlists()) out.push_back(p.name);
    return out;
  }
  std::vector<std::string> row_names() {
    std::vector<std::string> out;
    auto* model = dynamic_cast<RecordListModel<PlaylistRowData>*>(window_.get_playlist_rows().get());
    if (!model) return out;
    for (const PlaylistRowData& row : model->rows()) out.push_back(row.name.toStdString());
    return out;
  }
  std::string toast() const { return window_.get_toast_text().toStdString(); }
  // A trigger makes the library refuse a statement, as a full disk or a locked file would.
  void refuse(const char* table, const char* action) {
    const std::string sql = std::string("CREATE TRIGGER refuse_") + action + " BEFORE " + action + " ON " + table +
                            " BEGIN SELECT RAISE(ABORT, 'disk is full'); END;";
    ASSERT_TRUE(state_->write()->db.exec(sql.c_str()));
  }
  int64_t programme_count() { return test::count_all_programmes(state_->write()->db); }
  void add_programmes(int64_t playlist, int n) {
    auto s = state_->write();
    auto st = s->db.prepare("INSERT INTO " + test::programmes_of(s->db, playlist) +
                            " (playlist_id, epg_id, start, stop, title) VALUES (?1, 'news', ?2, ?3, 'News')");
    ASSERT_TRUE(st);
    for (int i = 0; i < n; ++i) {
      st->reset();
      st->bind_all(playlist, int64_t{i} * 1'800'000, int64_t{i + 1} * 1'800'000);
      ASSERT_TRUE(st->run());
    }
  }

  std::unique_ptr<QTimer> timer_;
  int64_t first_ = 0;
  int64_t second_ = 0;
};

TEST_F(PlaylistEditor, RenameStoresTheTrimmedNameAndRefusesABlankOne) {
  two_playlists(1);
  window_.invoke_rename_playlist("   \t ");
  EXPECT_EQ(toast(), "Give the playlist a name");
  EXPECT_EQ(stored(second_).name, "Second");

  window_.invoke_rename_playlist("  Living room  ");
  EXPECT_EQ(toast(), "Name saved");
  EXPECT_EQ(stored(second_).name, "Living room");
  wait_for_jobs();
  EXPECT_EQ(row_names(), (std::vector<std::string>{"First", "Living room"}));
}

TEST_F(PlaylistEditor, GuideLinkIsClearedStoredOrRefused) {
  two_playlists(0);
  struct Case {
    std::string typed;
    std::optional<std::string> stored;
    std::string notice;
  };
  const std::string saved = "Guide link saved: it is read at the next update";
  const std::vector<Case> cases = {
      {"https://epg.example/guide.xml.gz", "https://epg.example/guide.xml.gz", saved},
      {"ftp://epg.example/guide.xml", "https://epg.example/guide.xml.gz", "Enter a full http(s) link"},
      {"\"http://epg.example/quoted.xml\"", "http://epg.example/quoted.xml", saved},
      {"epg.example/no-scheme.xml", "http://epg.example/quoted.xml", "Enter a full http(s) link"},
      {"", std::nullopt, saved},
  };
  for (const Case& c : cases) {
    window_.invoke_save_playlist_guide_link(QString::fromStdString(c.typed));
    EXPECT_EQ(toast(), c.notice) << c.typed;
    EXPECT_EQ(guide_link(first_), c.stored) << c.typed;
  }
  EXPECT_EQ(guide_link(second_), std::nullopt);
}

TEST_F(PlaylistEditor, TimeShiftMovesByHoursWithinTwelve) {
  two_playlists(0);
  std::vector<std::string> shown;
  for (int i = 0; i < 13; ++i) {
    window_.invoke_set_playlist_time_offset(60);
    shown.push_back(window_.get_editing_playlist_time_offset().toStdString());
  }
  EXPECT_EQ(shown.front(), "+1 h");
  EXPECT_EQ(shown[11], "+12 h");
  EXPECT_EQ(shown[12], "+12 h");
  EXPECT_EQ(stored(first_).time_offset_minutes, 720);

  ASSERT_TRUE(set_playlist_offset_minutes(state_->write()->db, first_, 0));
  window_.invoke_set_playlist_time_offset(-60);
  EXPECT_EQ(window_.get_editing_playlist_time_offset().toStdString(), "-1 h");

  ASSERT_TRUE(set_playlist_offset_minutes(state_->write()->db, first_, 90));
  window_.invoke_edit_playlist(0);
  EXPECT_EQ(window_.get_editing_playlist_time_offset().toStdString(), "+90 min");
  window_.invoke_set_playlist_time_offset(-60);
  EXPECT_EQ(window_.get_editing_playlist_time_offset().toStdString(), "+30 min");
  EXPECT_EQ(stored(first_).time_offset_minutes, 30);
  EXPECT_EQ(stored(second_).time_offset_minutes, 0);
}

TEST_F(PlaylistEditor, MovingTakesTheEditorWithThePlaylist) {
  two_playlists(0);
  add_row("Third", PlaylistKind::M3U, "http://127.0.0.1:9/c.m3u");
  window_.invoke_move_playlist(-1);
  EXPECT_EQ(names(), (std::vector<std::string>{"First", "Second", "Third"}));
  EXPECT_EQ(window_.get_editing_playlist_index(), 0);

  window_.invoke_move_playlist(1);
  EXPECT_EQ(names(), (std::vector<std::string>{"Second", "First", "Third"}));
  EXPECT_EQ(window_.get_editing_playlist_index(), 1);
  wait_for_jobs();
  EXPECT_EQ(row_names(), names());
  window_.invoke_move_playlist(1);
  window_.invoke_move_playlist(1);  // past the end: nothing moves
  EXPECT_EQ(names(), (std::vector<std::string>{"Second", "Third", "First"}));
  EXPECT_EQ(window_.get_editing_playlist_index(), 2);
  EXPECT_EQ(editing_playlist(window_, state_)->id, first_);
}

TEST_F(PlaylistEditor, SwitchingOffHidesTheChannelsAndSaysSo) {
  two_playlists(0);
  Channel news;
  news.playlist_id = first_;
  news.source_key = "news";
  news.name = "News One";
  news.stream_url = "http://127.0.0.1:9/news.ts";
  Channel sport = news;
  sport.playlist_id = second_;
  sport.source_key = "sport";
  sport.name = "Sport Two";
  ASSERT_TRUE(replace_channels(state_->write()->db, first_, std::vector<Channel>{news}));
  ASSERT_TRUE(replace_channels(state_->write()->db, second_, std::vector<Channel>{sport}));
  refresh_after_change(window_, state_, ModuleStates{});
  // The lists are read again on a worker.
  wait_for_jobs();
  const auto shown = [this] {
    std::vector<std::string> out;
    for (const Channel& c : *state_->read()->channels_shown) out.push_back(c.name);
    return out;
  };
  ASSERT_EQ(shown(), (std::vector<std::string>{"News One", "Sport Two"}));

  window_.invoke_toggle_playlist_enabled();
  EXPECT_FALSE(window_.get_editing_playlist_enabled());
  EXPECT_FALSE(stored(first_).enabled);
  EXPECT_EQ(toast(), "Playlist turned off: its channels, films and series are hidden");
  wait_for_jobs();
  EXPECT_EQ(shown(), (std::vector<std::string>{"Sport Two"}));

  window_.invoke_toggle_playlist_enabled();
  EXPECT_TRUE(window_.get_editing_playlist_enabled());
  EXPECT_EQ(toast(), "Playlist turned on");
  wait_for_jobs();
  EXPECT_EQ(shown(), (std::vector<std::string>{"News One", "Sport Two"}));
}

// A write the library refuses says so and leaves the stored values and the editor as they were.
TEST_F(PlaylistEditor, RefusedWritesAreReportedAndChangeNothing) {
  two_playlists(0);
  ASSERT_TRUE(set_epg_url(state_->write()->db, first_, std::string("http://epg.example/old.xml")));
  window_.invoke_edit_playlist(0);
  refuse("playlists", "UPDATE");
  const std::string refused = "The change could not be saved (database: disk is full).";

  window_.invoke_rename_playlist("New name");
  EXPECT_EQ(toast(), refused);
  window_.invoke_save_playlist_guide_link("http://epg.example/new.xml");
  EXPECT_EQ(toast(), refused);
  window_.invoke_toggle_playlist_enabled();
  EXPECT_EQ(toast(), refused);
  EXPECT_TRUE(window_.get_editing_playlist_enabled());
  window_.invoke_set_playlist_time_offset(60);
  EXPECT_EQ(toast(), refused);
  EXPECT_EQ(window_.get_editing_playlist_time_offset().toStdString(), "No shift");
  window_.invoke_move_playlist(1);
  EXPECT_EQ(toast(), refused);
  EXPECT_EQ(window_.get_editing_playlist_index(), 0);

  const Playlist p = stored(first_);
  EXPECT_EQ(p.name, "First");
  EXPECT_TRUE(p.enabled);
  EXPECT_EQ(p.time_offset_minutes, 0);
  EXPECT_EQ(guide_link(first_), std::optional<std::string>("http://epg.example/old.xml"));
  EXPECT_EQ(names(), (std::vector<std::string>{"First", "Second"}));
}

TEST_F(PlaylistEditor, ClearingTheGuideRunsOnAWorkerAndSaysWhenDone) {
  two_playlists(0);
  add_programmes(first_, 200);
  add_programmes(second_, 50);
  window_.invoke_clear_guide_data();
  EXPECT_EQ(toast(), "Clearing the guide data…");
  ASSERT_TRUE(wait_until([this] { return toast() != "Clearing the guide data…"; }));
  EXPECT_EQ(toast(), "Guide data cleared: it comes back at the next update");
  EXPECT_EQ(programme_count(), 0);
}

TEST_F(PlaylistEditor, AGuideThatCannotBeClearedIsKeptAndSaysWhy) {
  two_playlists(0);
  add_programmes(first_, 20);
  // The library refuses to let go of the guide's file.
  ASSERT_TRUE(
      state_->write()->db.exec("CREATE TRIGGER refuse BEFORE UPDATE OF guide_file ON playlists BEGIN SELECT "
                               "RAISE(ABORT, 'disk I/O error'); END"));
  window_.invoke_clear_guide_data();
  ASSERT_TRUE(wait_until([this] { return toast() != "Clearing the guide data…"; }));
  EXPECT_EQ(toast(), "The guide data could not be cleared (database: disk I/O error).");
  EXPECT_EQ(programme_count(), 20);
}

TEST_F(PlaylistEditor, WithNothingToEditTheHandlersDoNothing) {
  window_.invoke_rename_playlist("Name");
  window_.invoke_save_playlist_guide_link("http://epg.example/g.xml");
  window_.invoke_set_playlist_time_offset(60);
  window_.invoke_move_playlist(1);
  window_.invoke_toggle_playlist_enabled();
  EXPECT_EQ(toast(), "");
  EXPECT_EQ(window_.get_editing_playlist_index(), -1);
}

// A slow check of the first playlist ends after the editor has moved to the second or closed: its line
// would overwrite the new one, so it is dropped.
TEST_F(PlaylistEditor, ALateAccountLineOfAnotherPlaylistIsDropped) {
  test::FakeXtreamPanel panel("bob", "pw-123");
  panel.set_delay(std::chrono::milliseconds(400));
  const int64_t slow = add_row("Slow", PlaylistKind::Xtream, panel.base_url(), "bob");
  ASSERT_TRUE(save_playlist_password(slow, "pw-123", false));
  add_row("Plain", PlaylistKind::M3U, "http://127.0.0.1:9/a.m3u");

  window_.invoke_edit_playlist(0);
  EXPECT_EQ(window_.get_playlist_account_text().toStdString(), "Checking the account…");
  window_.invoke_edit_playlist(1);
  const std::string plain = "A plain M3U link: there is no account to check.";
  EXPECT_EQ(window_.get_playlist_account_text().toStdString(), plain);
  ASSERT_TRUE(wait_until([this] { return workers_.running() == 0; }));
  QCoreApplication::processEvents();
  EXPECT_EQ(window_.get_playlist_account_text().toStdString(), plain);

  window_.invoke_edit_playlist(0);
  window_.invoke_close_playlist_editor();
  ASSERT_TRUE(wait_until([this] { return workers_.running() == 0; }));
  QCoreApplication::processEvents();
  EXPECT_EQ(window_.get_playlist_account_text().toStdString(), "Checking the account…");

  // Still on the same playlist, the answer arrives.
  window_.invoke_edit_playlist(0);
  ASSERT_TRUE(wait_until(
      [this] { return window_.get_playlist_account_text().toStdString().rfind("Active · expires ", 0) == 0; }));
}

}  // namespace
}  // namespace kr
