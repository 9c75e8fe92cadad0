// The multiview window's tile renderer with real tile players on a looping loopback clip, drawn through
// OpenGL under Xvfb: only tiles of the layout are drawn, each into textures of the tile's size, which are
// made again once when the window is resized; status ticks while tiles tune cost no tile its first picture.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QQuickWindow>
#include <chrono>
#include <thread>

#include "multiview/multiview.h"
#include "multiview/tile_renderer.h"
#include "playback/mpv_player.h"
#include "record_model.h"
#include "support/http_server.h"
#include "support/media_clips.h"
#include "support/player_window.h"
#include "support/temp_dir.h"
#include "theme.h"

namespace kr {
namespace {

using namespace std::chrono_literals;
using test::wait_until;

class TileRendering : public ::testing::Test {
 protected:
  void SetUp() override {
    test::ClipStyle style;
    style.label = "TILE";
    style.seconds = 3;
    auto made = test::make_live_clip(media_.path(), style);
    ASSERT_TRUE(made) << made.error();
    server_.serve_dir("/m/", media_.path());
    mv_ = std::make_shared<MultiviewState>();
    auto built = new_multiview_window(&theme_);
    ASSERT_TRUE(built) << built.error().toStdString();
    mv_->handle = std::move(*built);
    mv_->renderer = TileRenderer::install(mv_->handle->window, mv_);
    ASSERT_TRUE(mv_->renderer);
  }
  void TearDown() override { mv_.reset(); }

  void play_on(size_t tile) {
    auto player = create_tile_player();
    ASSERT_TRUE(player) << player.error();
    mv_->tiles[tile].player = *player;
    (*player)->set_property("ao", "null");
    (*player)->set_property("loop-file", "inf");
    (*player)->load_url(server_.url("/m/clip.ts"));
  }
  const RenderSlot& slot(size_t tile) { return mv_->renderer->slot(tile); }

  test::TempDir media_;
  test::HttpServer server_;
  Theme theme_{nullptr};
  std::shared_ptr<MultiviewState> mv_;
};

TEST_F(TileRendering, OnlyTilesOfTheLayoutAreDrawnAndAResizeRemakesTheirTexturesOnce) {
  mv_->window().set_tile_count(2);
  ASSERT_NO_FATAL_FAILURE(play_on(0));
  ASSERT_NO_FATAL_FAILURE(play_on(2));  // beyond the layout: never drawn
  mv_->handle->window->show();
  ASSERT_TRUE(wait_until([&] { return slot(0).frames_drawn() > 3; }, 20s)) << "tile 0 drew nothing";
  EXPECT_FALSE(slot(2).has_context());
  EXPECT_EQ(slot(2).frames_drawn(), 0u);
  EXPECT_EQ(slot(0).surface_builds(), 1u);
  const VideoFrame frame = mv_->window().get_tile_texture_0();
  EXPECT_NE(frame.texture, 0u);
  const double ratio = mv_->handle->window->effectiveDevicePixelRatio();
  EXPECT_EQ(frame.width, static_cast<int>(std::lround(mv_->window().get_tile_width() * ratio)));
  EXPECT_EQ(mv_->window().get_tile_texture_2(), VideoFrame{});

  mv_->handle->window->resize(900, 560);
  ASSERT_TRUE(wait_until(
      [&] {
        return mv_->window().get_tile_width() == (900.0f - 34) / 2 && slot(0).pairs().size() == 2 &&
               slot(0).pairs()[0].width == static_cast<uint32_t>(std::lround(433 * ratio));
      },
      10s));
  const uint64_t drawn = slot(0).frames_drawn();
  ASSERT_TRUE(wait_until([&] { return slot(0).frames_drawn() > drawn + 3; }, 10s));
  EXPECT_EQ(slot(0).surface_builds(), 2u);
  EXPECT_EQ(slot(2).frames_drawn(), 0u);
}

// A tile's first picture holds its engine until this thread has drawn it; a status tick that asked that
// engine meanwhile waited until the engine gave the picture up (and dropped it).
TEST_F(TileRendering, StatusTicksWhileTilesTuneDropNoFirstPicture) {
  mv_->tile_rows = std::make_shared<RecordListModel<TileRow>>(std::vector<TileRow>(4));
  mv_->window().set_tile_count(2);
  for (size_t i = 0; i < 2; ++i) {
    ASSERT_NO_FATAL_FAILURE(play_on(i));
    // Late frames are kept, so a drop can only be a picture the engine gave up waiting for.
    mv_->tiles[i].player->set_property("framedrop", "no");
    Channel channel;
    channel.name = "Tile " + std::to_string(i + 1);
    channel.stream_url = server_.url("/m/clip.ts");
    mv_->tiles[i].channel = channel;
  }
  mv_->handle->window->show();
  const auto pictured = [&] {
    for (size_t i = 0; i < 2; ++i)
      if (slot(i).frames_drawn() == 0 || !mv_->tile_rows->rows()[i].status.isEmpty()) return false;
    return true;
  };
  // A tick on every turn of the loop, so one falls inside each first picture's wait.
  const auto end = std::chrono::steady_clock::now() + 20s;
  bool all = false;
  while (!all && std::chrono::steady_clock::now() < end) {
    refresh_tile_status(*mv_);
    all = pictured();
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(1ms);
  }
  ASSERT_TRUE(all) << "a tile showed no picture";
  for (size_t i = 0; i < 2; ++i)
    EXPECT_EQ(mv_->tiles[i].player->get_int_property("frame-drop-count"), 0) << "tile " << i + 1;
}

}  // namespace
}  // namespace kr
