// A film's page that asked for a download goes on saying what became of it while it shows the film: the
// real queue, worker and wiring between the downloads module and the page.
#include <gtest/gtest.h>

#include <QTimer>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <string>

#include "db/settings.h"
#include "downloads/downloads_ui.h"
#include "support/db_fixture.h"
#include "support/http_server.h"
#include "support/run_events.h"
#include "vod/vod_fixture.h"
#include "wiring/module_states.h"

namespace kr::test {
namespace {

class FilmDownloadLineTest : public VodTest {
 protected:
  void SetUp() override {
    VodTest::SetUp();
    modules_.vod = vod_;
    install_module_hooks(modules_);
    install_window_flows(window_, modules_);
    playlist_ = add_list(PlaylistKind::M3U, server_.url("/list.m3u"));
    ASSERT_OK(set_setting(state_->write()->db, "rec_folder", (dir_.path() / "rec").string()));
    std::string film(2'000'000, '\0');
    for (size_t i = 0; i < film.size(); ++i) film[i] = static_cast<char>(i % 253);
    std::ofstream(dir_.file("film.bin"), std::ios::binary) << film;
    // Slow enough for the page to see it on its way: about five seconds.
    Reply slow = Reply::from_file(dir_.file("film.bin"), "video/mp4");
    slow.drip_bytes = 65'536;
    slow.drip_interval = std::chrono::milliseconds(150);
    server_.route("/movie/slow.mp4", slow);
    Reply gone;
    gone.status = 404;
    server_.route("/movie/gone.mp4", gone);
    store(playlist_,
          {film_titled("1", "Slow Boat", "/movie/slow.mp4"), film_titled("2", "Gone Girl", "/movie/gone.mp4")});
    downloads_timer_ = resume_downloads(window_, state_, player_, modules_.downloads);
    window_.invoke_show_page("films");
    window_.invoke_vod_category_clicked(3);
  }
  void TearDown() override {
    ASSERT_TRUE(wait_for([&] { return !state_->read()->active_download && workers_.running() == 0; }));
    downloads_timer_.reset();
    VodTest::TearDown();
  }

  VodTitle film_titled(std::string key, std::string name, const std::string& path) {
    return film(std::move(key), std::move(name), std::nullopt, server_.url(path));
  }
  std::string line() const { return window_.get_vod_detail_status().toStdString(); }
  bool wait_for(const std::function<bool()>& done) { return run_events_until(done); }
  bool line_becomes(const std::string& said) {
    return wait_for([&] { return line() == said; });
  }

  HttpServer server_;
  int64_t playlist_ = 0;
  ModuleStates modules_;
  std::unique_ptr<QTimer> downloads_timer_;
};

TEST_F(FilmDownloadLineTest, TheLineFollowsTheDownloadToItsEnd) {
  window_.invoke_select_poster(0, 0);
  ASSERT_EQ(window_.get_vod_detail_title().toStdString(), "Slow Boat");
  window_.invoke_download_film();
  EXPECT_EQ(line(), "Downloading: follow it on the Recordings page");

  // Its progress, as the Downloads tab counts it, while the page stays on the film.
  const std::regex progress(R"(Downloading: (less than 1 MB of 2 MB|\d+ MB of 2 MB|\d\.\d MB of 2\.0 MB) · \d+ %)");
  EXPECT_TRUE(wait_for([&] { return std::regex_match(line(), progress); })) << line();
  EXPECT_EQ(window_.get_vod_download_label().toStdString(), "Downloading");

  // Paused and resumed from the Downloads tab, then finished.
  window_.invoke_retry_download(0);
  EXPECT_TRUE(wait_for([&] { return line().starts_with("Download paused at "); })) << line();
  EXPECT_TRUE(line().ends_with(" MB: resume it on the Recordings page")) << line();
  window_.invoke_retry_download(0);
  EXPECT_TRUE(line_becomes("Downloaded: play it on the Recordings page")) << line();
  EXPECT_EQ(window_.get_vod_download_label().toStdString(), "Downloaded");
  // Another film's page has its own button.
  window_.invoke_select_poster(0, 1);
  EXPECT_EQ(window_.get_vod_download_label().toStdString(), "Download");
}

TEST_F(FilmDownloadLineTest, AFailureIsSaidWithItsCauseAndOnlyOnItsFilmsPage) {
  window_.invoke_select_poster(0, 1);
  ASSERT_EQ(window_.get_vod_detail_title().toStdString(), "Gone Girl");
  window_.invoke_download_film();
  EXPECT_TRUE(line_becomes("The download failed (The provider answered 404): try it again on the Recordings page"))
      << line();
  EXPECT_EQ(window_.get_vod_download_label().toStdString(), "Download again");
  // Another film's page is not told of it, and a download deleted from the list leaves nothing to say.
  window_.invoke_retry_download(0);
  window_.invoke_select_poster(0, 0);
  EXPECT_TRUE(wait_for([&] { return !state_->read()->active_download && workers_.running() == 0; }));
  EXPECT_EQ(line(), "");
  window_.invoke_select_poster(0, 1);
  window_.invoke_download_film();
  ASSERT_EQ(line(), "Downloading: follow it on the Recordings page");
  window_.invoke_delete_download(0);
  EXPECT_EQ(line(), "");
}

// An episode downloaded from its row's menu is said on the series page, not only in a passing notice.
TEST_F(FilmDownloadLineTest, AnEpisodesDownloadIsSaidOnTheSeriesPage) {
  SeriesTitle series;
  series.source_key = "s1";
  series.name = "Lighthouse";
  Episode episode;
  episode.playlist_id = playlist_;
  episode.series_key = "s1";
  episode.source_key = "e11";
  episode.season = 1;
  episode.number = 1;
  episode.title = "Arrival";
  episode.stream_url = server_.url("/movie/slow.mp4");
  store(playlist_, {}, {series}, {episode});
  window_.invoke_show_page("series");
  window_.invoke_vod_category_clicked(3);
  window_.invoke_select_poster(0, 0);
  ASSERT_EQ(window_.get_vod_detail_title().toStdString(), "Lighthouse");
  window_.invoke_download_episode(0);
  EXPECT_EQ(line(), "Downloading \u201cLighthouse S01E01 Arrival\u201d: follow it on the Recordings page");
  window_.invoke_download_episode(0);
  EXPECT_EQ(line(), "Already in Downloads (on the Recordings page)");
}

}  // namespace
}  // namespace kr::test
