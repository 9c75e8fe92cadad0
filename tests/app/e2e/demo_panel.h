// The demo provider's catalogue on a loopback panel of its own, for the runs that use it. Its media is the
// build's shared folder (KR_DEMO_MEDIA), which the demo_media test fills once for every run (at
// kClipFrameRate); run alone, this makes what is missing.
#pragma once

#include <filesystem>

#include "demo_catalogue.h"
#include "e2e/e2e_harness.h"

namespace kr::e2e {

struct DemoPanel {
  const std::filesystem::path media{KR_DEMO_MEDIA};
  kr::test::FakeXtreamPanel panel{"demo", "demo"};
  DemoPanel() {
    if (auto made = kr::demo::make_media(
            media, [](size_t) {}, kClipFrameRate);
        !made) {
      ADD_FAILURE() << "no demo media: " << made.error();
      return;
    }
    if (auto installed = kr::demo::install_catalogue(panel, media); !installed)
      ADD_FAILURE() << "no demo catalogue: " << installed.error();
  }
};

// One panel for the whole run, never torn down while a program may still ask it.
inline DemoPanel& demo() {
  static DemoPanel* panel = new DemoPanel;
  return *panel;
}

}  // namespace kr::e2e
