#pragma once

// Short test clips, logos and posters made by ffmpeg at run time (a test pattern and a tone), for the
// player tests, the live route and the demo provider. ffmpeg runs without a shell; outputs appear
// under their final names only when complete, so a folder of clips can be filled once and reused.

#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace kr::test {

struct ClipStyle {
  std::string label;                // drawn on a band at the bottom ([A-Za-z0-9 .+#-], others dropped)
  std::string colour = "0x2f6fd6";  // the band's colour, in ffmpeg's colour syntax
  int tone_hz = 440;
  int seconds = 6;
  int width = 640;
  int height = 360;
  int frame_rate = 25;  // a whole-window redraw per frame under software OpenGL: test runs want few
};

// Runs ffmpeg quietly with these arguments (after its -nostdin -hide_banner -loglevel error -y); the
// error is ffmpeg's own message, or why it could not run.
std::expected<void, std::string> run_ffmpeg(const std::vector<std::string>& args);

// A clip for the live route in `dir`: one-second MPEG-TS segments (seg0.ts ...), their list clip.m3u8 and
// the whole clip as clip.ts. The picture runs at the style's frame rate with a key frame each second and
// the sound is MP2 at 48 kHz, so a clip whose length is a multiple of 3 s ends both on a whole frame and
// loops without a gap.
std::expected<void, std::string> make_live_clip(const std::filesystem::path& dir, const ClipStyle& style);

// A film-like file: H.264 and AAC in MP4 with the index first, so a player can seek over Range requests.
std::expected<void, std::string> make_file_clip(const std::filesystem::path& file, const ClipStyle& style);

// A still picture (PNG) of the style's size: the colour with the label in the middle.
std::expected<void, std::string> make_picture(const std::filesystem::path& file, const ClipStyle& style);

}  // namespace kr::test
