#pragma once
// A recordings test: the tuning test's library, window, player, hand-back and workers, a loopback provider
// whose channels are HLS playlists that end, and a folder for the recordings.

#include <QCoreApplication>

#include "db/channels.h"
#include "db/recordings.h"
#include "db/settings.h"
#include "live/test_tuning_support.h"
#include "recordings/recordings_ui.h"
#include "support/db_fixture.h"
#include "support/hls_source.h"
#include "support/http_server.h"
#include "vod/vod_playback.h"

namespace kr::test {

class RecordingsTest : public TuningTest {
 protected:
  void SetUp() override {
    TuningTest::SetUp();
    playlist_ = add_list(PlaylistKind::M3U, server_.url("/list.m3u"));
    ASSERT_OK(set_setting(state_->write()->db, "rec_folder", (dir_.path() / "rec").string()));
    segment_ = ts_packets(50, 'r');
    Reply seg;
    seg.content_type = "video/mp2t";
    seg.body = segment_;
    server_.route("/live/a.ts", seg);
    server_.route("/live/news.m3u8", Reply::text(MediaPlaylist{.lines = {"a.ts", "a.ts"}, .endlist = true}.text(),
                                                 "application/vnd.apple.mpegurl"));
    server_.route("/live/empty.m3u8", Reply::text(MediaPlaylist{.endlist = true}.text()));
    news_ = store_channel("news", "News One", server_.url("/live/news.m3u8"));
    // The films player's Stop of what plays on demand, as the wiring fills it.
    recordings_->stop_on_demand = [this] { stop_on_demand(window_, state_, *player_); };
  }

  Channel store_channel(const std::string& key, const std::string& name, const std::string& url) {
    Channel c = make_channel(playlist_, key, name, url);
    channels_.push_back(c);
    EXPECT_OK(replace_channels(state_->write()->db, playlist_, channels_));
    return c;
  }

  std::vector<Recording> rows() {
    auto all = list_recordings(state_->write()->db);
    EXPECT_TRUE(all);
    return all ? *all : std::vector<Recording>{};
  }
  Recording row(int64_t id) {
    auto got = get_recording(state_->write()->db, id);
    EXPECT_TRUE(got && *got) << id;
    return got && *got ? **got : Recording{};
  }
  int64_t add(const Channel& c, int64_t start, int64_t end, RecordingState st = RecordingState::Scheduled,
              std::optional<std::string> repeat = std::nullopt, int64_t before = 0, int64_t after = 0) {
    auto id = add_recording(state_->write()->db, c.playlist_id, c.source_key, c.name, "Show", start, end, st, repeat,
                            before, after);
    EXPECT_TRUE(id);
    return id ? *id : 0;
  }
  // Records the channel from now on for an hour, until its recorder has ended: the row as it was settled.
  Recording record_until_done(const Channel& c, const std::string& title) {
    start_recording_now(screens_, state_, recordings_, c, title, now_ms() + 3'600'000);
    const Recording started = rows()[0];
    settle_jobs();
    return row(started.id);
  }
  // Runs the event loop until every recorder has ended and its end was handled.
  void settle_jobs() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while ((workers_.running() > 0 || !recordings_->jobs.empty()) && std::chrono::steady_clock::now() < deadline)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(workers_.running(), 0u);
    EXPECT_TRUE(recordings_->jobs.empty());
  }
  std::string toast() const { return window_.get_toast_text().toStdString(); }

  HttpServer server_;
  int64_t playlist_ = 0;
  std::vector<Channel> channels_;
  Channel news_;
  std::string segment_;
  RecordingsStatePtr recordings_ = std::make_shared<RecordingsState>();
  RecordingScreens screens_{window_, window_, window_, window_, window_};
};

}  // namespace kr::test
