/*
 * Builds ffmpeg argument lists from a ClipStyle, runs ffmpeg as a child process and moves the
 * result to its final name. The three makers share the helpers for sources, filters and encoding,
 * and each writes to a sibling path ending in ".part" first. rename_into_place comes last, after
 * success, so a failed run leaves whatever stood at the final name untouched. Errors travel back
 * as text, with ffmpeg's stderr included.
 */
#include "support/media_clips.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

extern char** environ;

namespace kr::test {

namespace fs = std::filesystem;

namespace {

constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// Only characters that need no escaping in a filter graph nor in drawtext's own expansion.
std::string safe_label(std::string_view label) {
  // Dropped characters leave no gap: "A:B's" becomes "ABs". A label with nothing allowed in it
  // comes back empty, and text_filter then draws no text.
  std::string out;
  for (char c : label) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' || c == '.' ||
        c == '-' || c == '+' || c == '#') {
      out.push_back(c);
    }
  }
  return out;
}

// The result starts with a comma, so it must follow another filter. It is empty when there is no
// label or the font file is absent, which leaves the picture plain instead of failing the run.
std::string text_filter(const ClipStyle& style, const std::string& size, const std::string& y) {
  const std::string label = safe_label(style.label);
  std::error_code ec;
  if (label.empty() || !fs::exists(kFont, ec)) return {};
  return ",drawtext=fontfile=" + std::string(kFont) + ":text='" + label + "':fontcolor=white:fontsize=" + size +
         ":x=(w-text_w)/2:y=" + y;
}

std::string size_text(const ClipStyle& s) { return std::to_string(s.width) + "x" + std::to_string(s.height); }

std::vector<std::string> sources(const ClipStyle& s) {
  const std::string d = std::to_string(s.seconds);
  return {
      "-f", "lavfi", "-i", "testsrc=size=" + size_text(s) + ":rate=" + std::to_string(s.frame_rate) + ":duration=" + d,
      "-f", "lavfi", "-i", "sine=frequency=" + std::to_string(s.tone_hz) + ":sample_rate=48000:duration=" + d};
}

// The band fills the bottom quarter and the label is centred in it: at height 360 the band starts
// at 270, and the text is 36 high around 315.
std::string picture_filters(const ClipStyle& s) {
  return "drawbox=x=0:y=ih*3/4:w=iw:h=ih/4:color=" + s.colour + ":t=fill" + text_filter(s, "h/10", "h*7/8-text_h/2");
}

// The key frame interval in frames equals the frame rate, so 25 fps gives one each second. Fixing
// the minimum too and turning scene cuts off keeps them regular, and make_live_clip's one-second
// segments can be cut only at key frames.
std::vector<std::string> h264(const ClipStyle& s) {
  const std::string gop = std::to_string(s.frame_rate);
  return {"-c:v",     "libx264", "-preset",      "ultrafast",
          "-pix_fmt", "yuv420p", "-x264-params", "keyint=" + gop + ":min-keyint=" + gop + ":scenecut=0"};
}

void append(std::vector<std::string>& to, const std::vector<std::string>& more) {
  to.insert(to.end(), more.begin(), more.end());
}

std::expected<void, std::string> rename_into_place(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  // A rename cannot replace a folder that has contents, so the old output goes first.
  fs::remove_all(to, ec);
  fs::rename(from, to, ec);
  if (ec) return std::unexpected("cannot move " + from.string() + " to " + to.string() + ": " + ec.message());
  return {};
}

}  // namespace

std::expected<void, std::string> run_ffmpeg(const std::vector<std::string>& args) {
  std::vector<std::string> words = {"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y"};
  append(words, args);
  // These pointers lead into the strings of `words`, which must not change or go away before the
  // spawn.
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  int err_pipe[2];
  if (::pipe2(err_pipe, O_CLOEXEC) != 0) return std::unexpected(std::string("pipe: ") + std::strerror(errno));
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  // The copy on stderr does not inherit close-on-exec, while the pipe's original ends close in
  // ffmpeg. Its exit therefore ends the stream.
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], STDERR_FILENO);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, "ffmpeg", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(err_pipe[1]);
  if (rc != 0) {
    ::close(err_pipe[0]);
    // posix_spawnp returns the error number itself, so errno is not consulted here.
    return std::unexpected(std::string("cannot run ffmpeg: ") + std::strerror(rc));
  }
  std::string messages;
  char buf[4096];
  // Read to the end before waiting: ffmpeg would block on a full pipe and never exit.
  for (;;) {
    const ssize_t n = ::read(err_pipe[0], buf, sizeof buf);
    if (n > 0) {
      messages.append(buf, static_cast<size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  ::close(err_pipe[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // Death by a signal counts as failure, like a non-zero exit code.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
  std::string command;
  for (size_t i = 0; i < words.size(); ++i) command += (i ? " " : "") + words[i];
  return std::unexpected("ffmpeg failed (" + command + "): " + messages);
}

std::expected<void, std::string> make_live_clip(const fs::path& dir, const ClipStyle& style) {
  const fs::path part = dir.string() + ".part";
  std::error_code ec;
  // Leftovers of an interrupted run would otherwise be moved into place along with the new
  // segments.
  fs::remove_all(part, ec);
  fs::create_directories(part, ec);
  if (ec) return std::unexpected("cannot create " + part.string() + ": " + ec.message());
  std::vector<std::string> args = sources(style);
  append(args, {"-vf", picture_filters(style)});
  append(args, h264(style));
  append(args, {"-c:a", "mp2", "-b:a", "96k", "-f", "hls", "-hls_time", "1", "-hls_playlist_type", "vod",
                "-hls_segment_filename", (part / "seg%d.ts").string(), (part / "clip.m3u8").string()});
  if (auto made = run_ffmpeg(args); !made) return made;

  // The segments joined are the whole clip, a file to serve with Range.
  std::ifstream list(part / "clip.m3u8");
  std::ofstream whole(part / "clip.ts", std::ios::binary);
  for (std::string line; std::getline(list, line);) {
    // Lines that start with # are playlist tags; the rest are segment names, relative to the
    // playlist's folder.
    if (line.empty() || line[0] == '#') continue;
    std::ifstream seg(part / line, std::ios::binary);
    if (!seg) return std::unexpected("ffmpeg listed a segment it did not write: " + line);
    whole << seg.rdbuf();
  }
  // Closing flushes the last bytes, so a late write error shows in the check below. An empty
  // segment also ends there, since inserting no characters sets the stream's fail state.
  whole.close();
  if (!whole) return std::unexpected("cannot write " + (part / "clip.ts").string());
  return rename_into_place(part, dir);
}

std::expected<void, std::string> make_file_clip(const fs::path& file, const ClipStyle& style) {
  const fs::path part = file.string() + ".part";
  std::vector<std::string> args = sources(style);
  append(args, {"-vf", picture_filters(style)});
  append(args, h264(style));
  // The format is named because the ".part" ending tells ffmpeg nothing about it.
  append(args, {"-c:a", "aac", "-b:a", "96k", "-movflags", "+faststart", "-f", "mp4", part.string()});
  if (auto made = run_ffmpeg(args); !made) return made;
  return rename_into_place(part, file);
}

std::expected<void, std::string> make_picture(const fs::path& file, const ClipStyle& style) {
  const fs::path part = file.string() + ".part";
  // The "null" filter passes the picture through and gives text_filter's leading comma something
  // to follow.
  const std::string filters = "null" + text_filter(style, "h/5", "(h-text_h)/2");
  if (auto made =
          run_ffmpeg({"-f", "lavfi", "-i", "color=c=" + style.colour + ":size=" + size_text(style) + ":d=1", "-vf",
                      filters, "-frames:v", "1", "-c:v", "png", "-f", "image2", "-update", "1", part.string()});
      !made) {
    return made;
  }
  return rename_into_place(part, file);
}

}  // namespace kr::test
