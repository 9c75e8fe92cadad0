// The live view's width rules and derived texts.
#include <gtest/gtest.h>

#include <cmath>

#include "live_layout.h"

namespace kr {
namespace {

// Checks the layout functions as plain calculations, with no window or QML loaded: widths, scroll
// positions and texts go in as arguments and the result is compared with a table. The player
// column's width is worked out from the window first, and the finder and the favourite pill's
// label then depend on it. Text tables hold UTF-8 literals, converted with fromUtf8 before use.
TEST(LiveLayout, PlayerColumnAndFinderWidths) {
  struct Case {
    double window;
    double scale;
    double panel;
    double finder;
  };
  // The figures fit 0.52 × (window - 340), held between 440 and 660 from 1100 up: 1280 gives 0.52
  // × 940 = 488.8. Below 1100 the column gives way first, to no less than 300, so the finder keeps
  // 320 at scale 1 until 960. The finder is what remains after the 104 rail and the 236 × scale
  // groups: 1280 - 104 - 236 - 488.8 = 451.2.
  for (const Case& c : std::vector<Case>{{900, 1.0, 300, 260},
                                         {960, 1.0, 300, 320},
                                         {960, 1.15, 300, 284.6},
                                         {1000, 1.0, 340, 320},
                                         {1099, 1.0, 439, 320},
                                         {1100, 1.0, 440, 320},
                                         {1100, 1.15, 440, 284.6},
                                         {1280, 1.0, 488.8, 451.2},
                                         {1440, 1.0, 572, 528},
                                         {1609.23, 1.0, 660, 609.23},
                                         {2000, 0.9, 660, 1023.6}}) {
    EXPECT_NEAR(live_panel_width(c.window), c.panel, 0.01) << c.window;
    EXPECT_NEAR(finder_width(c.window, c.scale), c.finder, 0.01) << c.window << " at " << c.scale;
  }
}

TEST(LiveLayout, ChannelCountSkipsTheSponsoredRow) {
  struct Case {
    int rows;
    int ad_row;
    const char* text;
  };
  // One is taken off whenever an ad row is set, even when it lies past the end, as in 2 rows with
  // ad row 3. The count does not fall below 0, and only 1 takes the singular.
  for (const Case& c : std::vector<Case>{{0, -1, "0 channels"},
                                         {1, -1, "1 channel"},
                                         {2, 3, "1 channel"},
                                         {148, 3, "147 channels"},
                                         {1250, -1, "1250 channels"},
                                         {0, 0, "0 channels"}}) {
    EXPECT_EQ(channel_count_text(c.rows, c.ad_row), QString::fromUtf8(c.text)) << c.rows << "/" << c.ad_row;
  }
}

TEST(LiveLayout, DetailLineAndTitle) {
  struct Case {
    const char* number;
    const char* name;
    const char* programme;
    const char* quality;
    const char* message;
    const char* detail;
    const char* title;
  };
  // A programme takes over the title, and the channel's name then replaces the number at the head
  // of the detail line. Empty parts drop out together with their separator.
  for (const Case& c : std::vector<Case>{
           {"", "", "", "", "", "", "Pick a channel"},
           {"101", "Example TV", "", "", "", "101", "Example TV"},
           {"101", "Example TV", "", "HD", "", "101 · HD", "Example TV"},
           {"101", "Example TV", "News at Six", "HD", "", "Example TV · HD", "News at Six"},
           {"101", "Example TV", "News at Six", "", "No picture yet", "Example TV · No picture yet", "News at Six"},
           {"7", "Seven", "", "SD", "Stream stopped", "7 · SD · Stream stopped", "Seven"},
       }) {
    const auto u = [](const char* t) { return QString::fromUtf8(t); };
    EXPECT_EQ(player_detail_line(u(c.number), u(c.name), u(c.programme), u(c.quality), u(c.message)), u(c.detail));
    EXPECT_EQ(player_title(u(c.programme), u(c.name)), u(c.title));
  }
}

TEST(LiveLayout, FavouriteLabelGivesWayToFromTheStart) {
  struct Case {
    bool from_start;
    double scale;
    double window;
    bool shown;
  };
  // Without the From the start pill the label always shows. With it, the column needs more room
  // the larger the text: at 0.9 a column of 452.4 (window 1210) is enough and 447.2 (1200) is not,
  // while at 1.15 even 572 is too narrow and 577.2 will do.
  for (const Case& c : std::vector<Case>{{false, 1.15, 1100, true},
                                         {true, 1.0, 1440, true},
                                         {true, 1.0, 1200, false},
                                         {true, 0.9, 1210, true},
                                         {true, 0.9, 1200, false},
                                         {true, 1.15, 1440, false},
                                         {true, 1.15, 1450, true}}) {
    const QString label = favourite_label(c.from_start, c.scale, live_panel_width(c.window));
    EXPECT_EQ(label, c.shown ? QString("Favourite") : QString()) << c.window << " at " << c.scale;
  }
}

// With a programme on air the line is hidden only while it would describe the picture that plays.
TEST(LiveLayout, StreamLineShowsWithoutAProgrammeOrWhenItSaysMoreThanThePicture) {
  const struct {
    const char* programme;
    const char* info;
    bool shown;
  } cases[] = {
      {"", "1280×720 · 25 fps · H264", true},
      {"", "", true},
      {"News", "1280×720 · 25 fps · H264", false},
      {"News", "640×360", false},
      {"News", "", false},
      {"News", "Tuning…", true},
      {"News", "Buffering…", true},
      {"News", "This channel did not play: it may be off air, or the provider refused it", true},
      {"News", "The portal could not be reached: could not connect to the server", true},
      {"News", "Waiting for the system keyring to give the password…", true},
      {"News", "24 s behind live", true},
      {"News", "×720", true},
      {"News", "1280×", true},
  };
  // Only an info with digits on both sides of the × counts as a picture's size, so "×720" and
  // "1280×" still show. An empty info is hidden under a programme but keeps its line without one.
  for (const auto& c : cases)
    EXPECT_EQ(stream_line_shown(QString::fromUtf8(c.programme), QString::fromUtf8(c.info)), c.shown) << c.info;
}

TEST(LiveLayout, VideoAreaByState) {
  const QSizeF content(1440, 900);
  const QSizeF card(524, 294.75);
  // Full screen wins over the page. Otherwise only the exact name "guide" gives the fixed 384 ×
  // 216, and other names get the card's size.
  EXPECT_EQ(video_area_size(false, "live", content, card), card);
  EXPECT_EQ(video_area_size(false, "guide", content, card), QSizeF(384, 216));
  EXPECT_EQ(video_area_size(false, "Guide", content, card), card);
  EXPECT_EQ(video_area_size(true, "guide", content, card), content);
  EXPECT_EQ(video_area_size(true, "live", content, card), content);
}

TEST(LiveLayout, ChannelScrollMovesAsLittleAsPossible) {
  struct Case {
    int index;
    int ad_row;
    double content_y;
    double visible;
    double want;  // -1: stays
  };
  // Rows are 72 high. Channel 10 ends at 11 × 72 = 792, so a 400-high view scrolls to 392, just
  // enough to show it. With the card at 2, channel 2 sits in slot 3 and ends at 288, giving 88. A
  // row already in view, or index -1, leaves the list where it is.
  for (const Case& c : std::vector<Case>{{0, -1, 0, 400, -1},
                                         {0, -1, 500, 400, 0},
                                         {10, -1, 0, 400, 11 * 72 - 400},
                                         {3, -1, 100, 400, -1},
                                         {2, 2, 0, 200, 4 * 72 - 200},
                                         {1, 2, 0, 200, -1},
                                         {-1, -1, 300, 400, -1}}) {
    EXPECT_DOUBLE_EQ(LiveLayout::channel_scroll_y(c.index, c.ad_row, c.content_y, c.visible), c.want)
        << c.index << " ad " << c.ad_row;
  }
}

}  // namespace
}  // namespace kr
