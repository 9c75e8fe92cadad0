// Multiview in the real program: four endless loopback channels, each with its own colour band, put on the
// four tiles of the second window; the snapshot is checked tile by tile, then two tiles stop and closing
// brings the main player back.
#include "e2e/e2e_harness.h"

namespace {

using namespace kr::e2e;

struct Band {
  const char* key;
  const char* label;
  const char* colour;  // ffmpeg's syntax
  QColor expected;
};

const std::vector<Band>& bands() {
  static const std::vector<Band> b = {
      {"a", "ONE", "0xd62f2f", QColor(0xd6, 0x2f, 0x2f)},
      {"b", "TWO", "0x2fd65a", QColor(0x2f, 0xd6, 0x5a)},
      {"c", "THREE", "0x2f6fd6", QColor(0x2f, 0x6f, 0xd6)},
      {"d", "FOUR", "0xd6c02f", QColor(0xd6, 0xc0, 0x2f)},
  };
  return b;
}

// Four live channels in one M3U playlist on loopback.
struct MultiviewChannels {
  kr::test::TempDir media;
  kr::test::HttpServer server;

  MultiviewChannels() {
    std::map<std::string, std::shared_ptr<const kr::test::LiveChannel>> live;
    std::string list = "#EXTM3U\n";
    for (const Band& band : bands()) {
      const auto dir = media.path() / band.key;
      kr::test::ClipStyle style;
      style.label = band.label;
      style.colour = band.colour;
      style.seconds = 6;
      style.frame_rate = kClipFrameRate;
      if (auto made = kr::test::make_live_clip(dir, style); !made) {
        ADD_FAILURE() << "no clip: " << made.error();
        continue;
      }
      auto channel = kr::test::LiveChannel::open(dir);
      if (!channel) {
        ADD_FAILURE() << "no live channel: " << channel.error();
        continue;
      }
      live[band.key] = *channel;
      list += std::string("#EXTINF:-1 group-title=\"Wall\",Channel ") + band.label + "\n" + server.base_url() + "/mv/" +
              band.key + "/index.m3u8\n";
    }
    kr::test::serve_live_channels(server, "/mv/", live);
    server.route("/wall.m3u", kr::test::Reply::text(list, "audio/x-mpegurl"));
  }
};

MultiviewChannels& channels() {
  static MultiviewChannels c;
  return c;
}

// A tile's rectangle in a window of this size, as the window lays it out for two or four tiles.
QRectF tile_rect(QSize window, int i, int count = 4) {
  const double w = (window.width() - 34) / 2.0;
  if (count != 4) {
    const double h = std::min(window.height() - 86.0, w * 9 / 16);
    return {12 + (i % 2) * (w + 10), 64 + (window.height() - 76 - h) / 2, w, h};
  }
  const double h = (window.height() - 86) / 2.0;
  return {12 + (i % 2) * (w + 10), 64 + (i / 2) * (h + 10), w, h};
}

// The band colour in the left part of the clip's bottom quarter, where it holds no text.
QColor band_at(const QImage& picture, const QRectF& r) {
  return picture.pixelColor(static_cast<int>(r.x() + r.width() * 0.08), static_cast<int>(r.y() + r.height() * 0.8));
}

bool near(QColor got, QColor want, int tolerance) {
  return std::abs(got.red() - want.red()) <= tolerance && std::abs(got.green() - want.green()) <= tolerance &&
         std::abs(got.blue() - want.blue()) <= tolerance;
}

TEST(MultiviewEndToEnd, FourTilesFilledHeardInTurnThenTwoThenClosed) {
  kr::test::TempDir dir;
  const std::string list = channels().server.base_url() + "/wall.m3u";
  const Scenario s{
      "four tiles from loopback channels",
      {kUntilEnd,
       {"KR_M3U", list},
       {"KR_TEST_STEPS",
        "until:channels;mv;mvcount:4;mvadd:0,0;mvadd:1,1;mvadd:2,2;mvadd:3,3;until:tiles;mvstate;mvsel:2;mvstate;"
        "mvshot:tiles;mvcount:2;mvstate;mvshot:two;mvpick:1;mvfind: four ;until:text:Channel FOUR;mvshot:picker;"
        "mvchoose:0;until:tiles;mvstate;mvclose;until:picture;playing;end"}},
      0,
      {"step: mv", "step: mvstate", "multiview tile 1: Channel ONE picture=640x360 heard=true status=",
       "multiview tile 2: Channel TWO picture=640x360 heard=false status=",
       "multiview tile 3: Channel THREE picture=640x360 heard=false status=",
       "multiview tile 4: Channel FOUR picture=640x360 heard=false status=", "step: mvsel:2",
       "multiview tile 1: Channel ONE picture=640x360 heard=false status=",
       "multiview tile 2: Channel TWO picture=640x360 heard=false status=",
       "multiview tile 3: Channel THREE picture=640x360 heard=true status=",
       "multiview tile 4: Channel FOUR picture=640x360 heard=false status=", "frame saved: {dir}/tiles.png (*",
       "step: mvcount:2", "multiview tile 1: Channel ONE picture=640x360 heard=true status=",
       "multiview tile 2: Channel TWO picture=640x360 heard=false status=", "frame saved: {dir}/two.png (*",
       "frame saved: {dir}/picker.png (*",
       // The picker's first row for " four " goes on the second tile, which is heard then.
       "step: mvchoose:0", "multiview tile 1: Channel ONE picture=640x360 heard=false status=",
       "multiview tile 2: Channel FOUR picture=640x360 heard=true status=", "step: mvclose", "step: playing",
       "playing: Channel ONE [640×360*"},
      {},
      {"shot.png"},
      {"shot.png"},
      {},
      {},
      [](const std::filesystem::path& folder) {
        QImage picture(QString::fromStdString((folder / "tiles.png").string()));
        ASSERT_FALSE(picture.isNull()) << "no tiles.png";
        // The window's own size, not the main window's.
        EXPECT_EQ(picture.size(), QSize(1280, 760));
        for (int i = 0; i < 4; ++i) {
          const QColor got = band_at(picture, tile_rect(picture.size(), i));
          EXPECT_TRUE(near(got, bands()[static_cast<size_t>(i)].expected, 40))
              << "tile " << i << " shows " << got.name().toStdString();
          // Every tile's picture differs from the other tiles' bands.
          for (int j = 0; j < 4; ++j)
            if (j != i) EXPECT_FALSE(near(got, bands()[static_cast<size_t>(j)].expected, 40)) << i << " vs " << j;
        }
        // Two tiles side by side, centred between the header and the bottom margin.
        QImage two(QString::fromStdString((folder / "two.png").string()));
        ASSERT_FALSE(two.isNull()) << "no two.png";
        for (int i = 0; i < 2; ++i) {
          const QColor got = band_at(two, tile_rect(two.size(), i, 2));
          EXPECT_TRUE(near(got, bands()[static_cast<size_t>(i)].expected, 40))
              << "two-tile layout, tile " << i << " shows " << got.name().toStdString();
        }
        // Where the lower tiles were, the window's own background shows.
        EXPECT_TRUE(near(band_at(two, tile_rect(two.size(), 2)), QColor(0x05, 0x05, 0x06), 8));
      }};
  run_scenario(s, dir);
}

TEST(MultiviewEndToEnd, ATileSentToFullScreenPlaysInTheMainWindowAndMultiviewComesBack) {
  kr::test::TempDir dir;
  const std::string list = channels().server.base_url() + "/wall.m3u";
  const Scenario s{
      "full screen and back",
      // The main player starts again once multiview closes: the shot waits for its first picture.
      {kUntilEnd,
       {"KR_M3U", list},
       {"KR_TEST_STEPS",
        "until:picture;mv;mvadd:1,1;until:tiles;mvsel:1;mvstate;mvfull:1;until:picture;state;playing;mv;until:tiles;"
        "mvstate;untune;until:picture;mvstate;end"}},
      0,
      {"multiview tile 1: Channel ONE picture=640x360 heard=false status=",
       "multiview tile 2: Channel TWO picture=640x360 heard=true status=", "step: mvfull:1",
       "state: page=live login=false muted=false fullscreen=true channel=Channel TWO *",
       "playing: Channel TWO [640×360*", "step: mv", "step: mvstate",
       "multiview tile 1: Channel TWO picture=640x360 heard=true status=", "step: untune", "step: mvstate"},
      {},
      {"shot.png"},
      {"shot.png"}};
  run_scenario(s, dir);
}

}  // namespace
