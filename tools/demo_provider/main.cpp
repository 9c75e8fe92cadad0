// korvante-demo-provider: an Xtream Codes panel on the loopback interface for scripts/demo, with live
// channels, a guide, catch-up, films and a series, all streams made by ffmpeg into a media folder.
//
//   korvante-demo-provider --media DIR [--port N] [--user NAME] [--pass WORD] [--frame-rate N] [--make-only]
//
// A lower --frame-rate (25 by default) is for test runs, where every video frame redraws the whole window
// in software.
// The account is --user/--pass, else KR_USER/KR_PASS (as the player's demo preload reads them, and
// without showing the password in the process list), else the player's built-in demo account. It
// stops on SIGINT or SIGTERM.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "demo_catalogue.h"
#include "support/fake_xtream.h"

namespace {

constexpr uint16_t kDefaultPort = 18086;
constexpr const char* kUsage =
    "usage: korvante-demo-provider --media DIR [--port N] [--user NAME] [--pass WORD] [--frame-rate N] "
    "[--make-only]\n";

struct Options {
  std::filesystem::path media;
  uint16_t port = kDefaultPort;
  std::string user;
  std::string pass;
  int frame_rate = 25;
  bool make_only = false;
};

std::string env_or(const char* name, const char* fallback) {
  const char* v = std::getenv(name);
  return v && *v ? v : fallback;
}

std::optional<int> number_in(const std::string& s, int low, int high) {
  if (s.empty() || s.size() > 5 || s.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  const int n = std::stoi(s);
  if (n < low || n > high) return std::nullopt;
  return n;
}

std::optional<Options> parse(int argc, char** argv) {
  Options o;
  o.user = env_or("KR_USER", "demo");
  o.pass = env_or("KR_PASS", "demo");
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= argc) return std::nullopt;
      return std::string(argv[++i]);
    };
    if (arg == "--make-only") {
      o.make_only = true;
    } else if (arg == "--media" || arg == "--user" || arg == "--pass" || arg == "--port" || arg == "--frame-rate") {
      auto v = value();
      if (!v || v->empty()) return std::nullopt;
      if (arg == "--media") o.media = *v;
      if (arg == "--user") o.user = *v;
      if (arg == "--pass") o.pass = *v;
      if (arg == "--port") {
        const auto port = number_in(*v, 1, 65535);
        if (!port) return std::nullopt;
        o.port = static_cast<uint16_t>(*port);
      }
      if (arg == "--frame-rate") {
        const auto rate = number_in(*v, 1, 60);
        if (!rate) return std::nullopt;
        o.frame_rate = *rate;
      }
    } else {
      return std::nullopt;
    }
  }
  if (o.media.empty()) return std::nullopt;
  return o;
}

int run(const Options& o) {
  auto made = kr::demo::make_media(
      o.media,
      [&](size_t count) {
        std::cerr << "demo provider: making " << count << " clips and pictures in " << o.media.string() << "\n";
      },
      o.frame_rate);
  if (!made) {
    std::cerr << "Error: " << made.error() << "\n";
    return 1;
  }
  if (o.make_only) return 0;

  // Blocked before any thread starts, so that only the wait below receives them.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

  std::unique_ptr<kr::test::FakeXtreamPanel> panel;
  try {
    panel = std::make_unique<kr::test::FakeXtreamPanel>(o.user, o.pass, o.port);
  } catch (const std::exception&) {
    std::cerr << "Error: cannot listen on 127.0.0.1:" << o.port << " (is another demo provider running?)\n";
    return 1;
  }
  if (auto installed = kr::demo::install_catalogue(*panel, o.media); !installed) {
    std::cerr << "Error: " << installed.error() << "\n";
    return 1;
  }
  std::cerr << "demo provider: serving " << panel->base_url() << " for the account " << o.user << "\n";

  for (;;) {
    const timespec minute{60, 0};
    const int sig = sigtimedwait(&stop_signals, nullptr, &minute);
    if (sig == SIGINT || sig == SIGTERM) break;
    // A long session would otherwise keep every request and call it has seen.
    panel->server().clear_requests();
    panel->clear_log();
  }
  panel.reset();
  std::cerr << "demo provider: stopped\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const auto options = parse(argc, argv);
  if (!options) {
    std::cerr << kUsage;
    return 2;
  }
  return run(*options);
}
