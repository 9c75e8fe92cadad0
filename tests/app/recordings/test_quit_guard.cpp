// Closing the window while a recording runs: the close waits for an answer, in words that say what quitting does.
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QWindow>
#include <optional>
#include <string>
#include <vector>

#include "guide/programme_times.h"
#include "recordings/quit_guard.h"

namespace kr {
namespace {

// The end is in milliseconds but the padding is in minutes.
Recording running(std::string title, int64_t end_ms, int64_t after_min = 0) {
  Recording r;
  r.title = std::move(title);
  r.state = RecordingState::Recording;
  r.end_ms = end_ms;
  r.padding_after_min = after_min;
  return r;
}

TEST(QuitWhileRecording, TheTextSaysWhatRunsAndWhatQuittingDoes) {
  const int64_t end = 1'740'859'200'000;
  // No recordings gives no text at all rather than an empty one, and the guard below takes a
  // missing text as leave to close.
  EXPECT_EQ(quit_while_recording_text({}), std::nullopt);
  const std::vector<Recording> one = {running("News at Ten", end, 5)};
  // The time named is the padded end: 5 minutes add 300,000 ms, so it is that of
  // 1,740,859,500,000.
  EXPECT_EQ(quit_while_recording_text(one),
            "“News at Ten” is being recorded until " + format_clock_time(end + 5 * 60'000) +
                ". Quitting stops it now; if KORVANTE starts again before the programme ends, the recording goes "
                "on in the same file.");
  // From two recordings on, the text gives their number and leaves out titles and times.
  const std::vector<Recording> two = {running("A", end), running("B", end)};
  EXPECT_EQ(quit_while_recording_text(two),
            "2 recordings are running. Quitting stops them now; if KORVANTE starts again before the programme ends, "
            "the recording goes on in the same file.");
}

TEST(QuitWhileRecording, TheCloseWaitsWhileARecordingRunsUntilQuitIsChosen) {
  QWindow window;
  // The guards capture this by reference and ask for it at each close, so changing it here changes
  // their next answer.
  std::optional<std::string> runs = "one records";
  std::vector<std::string> shown;
  auto* guard = new QuitGuard(
      &window, [&] { return runs; }, [&](std::string text) { shown.push_back(text); });

  QCloseEvent asked;
  // sendEvent delivers the event before it returns, so the accepted flag can be read straight
  // away.
  QCoreApplication::sendEvent(&window, &asked);
  EXPECT_FALSE(asked.isAccepted()) << "the window closed while a recording ran";
  EXPECT_EQ(shown, std::vector<std::string>{"one records"});

  // Quit chosen: the close goes through, and is not asked again.
  window.show();
  // The text is still set at this point, so the close goes through because it was allowed and not
  // because nothing records. The window was shown first so that its being hidden proves the close.
  guard->allow_and_close();
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(shown.size(), 1u);

  // Nothing records: nothing is asked.
  QWindow other;
  // The second guard is a fresh one that was never told to allow a close. It lets the event pass
  // only because the text is now missing.
  runs.reset();
  new QuitGuard(
      &other, [&] { return runs; }, [&](std::string text) { shown.push_back(text); });
  QCloseEvent plain;
  QCoreApplication::sendEvent(&other, &plain);
  EXPECT_TRUE(plain.isAccepted());
  EXPECT_EQ(shown.size(), 1u);
}

}  // namespace
}  // namespace kr
