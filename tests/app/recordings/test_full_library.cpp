// A library on a full disk: every road that adds or changes a row says so in the one full-disk sentence, and
// what was there stays.
#include <functional>
#include <string>

#include "base/clock.h"
#include "db/downloads.h"
#include "downloads/downloads_ui.h"
#include "extras/extras_state.h"
#include "extras/extras_ui.h"
#include "profile/profile.h"
#include "profiles/profile_actions.h"
#include "profiles/profiles_state.h"
#include "recordings/recordings_fixture.h"
#include "support/full_disk_library.h"

namespace kr::test {
namespace {

// Adds to the recordings fixture the states that the profile, download and extras actions take,
// and two counters that read the database itself. A refused change is thus checked against the
// stored rows and not against what the window lists.
class FullLibraryTest : public RecordingsTest {
 protected:
  // A failed read marks the test as failed and then counts as 0, so the remaining cases still run.
  size_t profiles() {
    auto all = list_profiles(state_->write()->db);
    EXPECT_TRUE(all);
    return all ? all->size() : 0;
  }
  size_t downloads() {
    auto all = list_downloads(state_->write()->db);
    EXPECT_TRUE(all);
    return all ? all->size() : 0;
  }

  ProfilesStatePtr profiles_ = std::make_shared<ProfilesState>();
  DownloadsStatePtr downloads_ = std::make_shared<DownloadsState>();
  ExtrasState extras_;
};

TEST_F(FullLibraryTest, EveryRoadSaysTheDiskIsFullAndKeepsWhatWasThere) {
  // One hour ahead. It serves as the end of the immediate recording and as the start of the
  // half-hour programme.
  const int64_t later = now_ms() + 3'600'000;
  // Must come before the disk is filled, as no row can be added afterwards. With this one there
  // are two profiles, the count that the profile cases expect to find unchanged.
  ASSERT_TRUE(insert_profile(state_->write()->db, "Two", "blue", false));
  const Programme programme{"news", later, later + 1'800'000, "Late news", std::nullopt, std::nullopt, std::nullopt};
  // Everything the cases need in the library is stored by now. The object is a local of the test,
  // so it outlives the loop at the end.
  FullDiskLibrary full(state_, dir_.path() / "disk");
  // Where the small file system can't be set up the test is skipped, since the writes below would
  // then succeed.
  if (!full.full()) GTEST_SKIP() << "a small file system needs root here";
  constexpr const char* kProfileNotAdded =
      "The disk is full, so the profile could not be added; what you typed stays in the editor.";
  constexpr const char* kProfileNotSaved =
      "The disk is full, so the profile could not be saved; what you typed stays in the editor.";
  constexpr const char* kRecordingNotAdded =
      "The disk is full, so the recording could not be added; your recordings are as they were.";
  struct Case {
    const char* road;
    std::function<void()> act;
    const char* said;
    std::function<bool()> kept;
    // Where the person reads it: the notice bar unless a dialog that stays open says it itself.
    std::function<std::string()> shown = nullptr;
  };
  // The cases run in this order on one window and one library, so each check must also hold after
  // the cases before it. The lambdas capture the test's locals by reference and are called only
  // inside this test.
  const Case cases[] = {
      {"a new profile",
       [&] {
         // The index -1 opens the editor for a new profile, while the next case passes 0 to edit
         // the first one.
         open_profile_editor(window_, state_, *profiles_, -1);
         window_.set_profile_editor_name("Sam");
         save_profile(window_, window_, state_, profiles_);
       },
       kProfileNotAdded, [&] { return profiles() == 2 && window_.get_profile_editor_name() == "Sam"; }},
      {"an edited profile",
       [&] {
         open_profile_editor(window_, state_, *profiles_, 0);
         window_.set_profile_editor_name("A much longer name");
         save_profile(window_, window_, state_, profiles_);
       },
       kProfileNotSaved,
       [&] {
         // The name is read back from the database by the profile's id, 1. The editor must also
         // still be open, or the typed name would be lost.
         auto main = find_profile(state_->write()->db, 1);
         return main && *main && (*main)->name != "A much longer name" && window_.get_profile_editor_open();
       }},
      {"a deleted profile", [&] { delete_profile(window_, window_, state_, *profiles_, 1); },
       "The disk is full, so the profile could not be deleted; it is as it was.", [&] { return profiles() == 2; }},
      {"a recording now", [&] { start_recording_now(screens_, state_, recordings_, news_, "News", later); },
       kRecordingNotAdded, [&] { return rows().empty() && recordings_->jobs.empty(); }},
      {"a programme's recording",
       [&] { EXPECT_FALSE(schedule_programme_recording(screens_, state_, recordings_, news_, programme)); },
       kRecordingNotAdded, [&] { return rows().empty(); }},
      {"a recording at a chosen time",
       [&] {
         // The fields are filled after the dialog opens, and the check below reads the same values
         // back. The toast must stay empty here because the dialog carries the sentence itself.
         open_custom_recording(window_, extras_, news_);
         window_.set_custom_recording_title("Late news");
         window_.set_custom_recording_start_text("22:30");
         window_.set_custom_recording_repeat_index(1);
         schedule_custom_recording(screens_, state_, extras_, recordings_);
       },
       "The disk is full, so the recording could not be added; what you typed stays in the dialog.",
       [&] {
         return rows().empty() && window_.get_custom_recording_open() &&
                window_.get_custom_recording_title() == "Late news" &&
                window_.get_custom_recording_start_text() == "22:30" &&
                window_.get_custom_recording_repeat_index() == 1 && toast().empty();
       },
       [&] { return window_.get_custom_recording_error().toStdString(); }},
      {"a download",
       [&] {
         // The call is expected to return true although no row is added. The refusal shows only in
         // the toast and in the count of 0.
         EXPECT_TRUE(queue_download(window_, window_, state_, downloads_, "1:f1", "MOVIE", "Film", playlist_,
                                    "http://127.0.0.1:9/film.mp4"));
       },
       "The disk is full, so the download could not be added; your downloads are as they were.",
       [&] { return downloads() == 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.road);
    // Two neighbouring cases expect the same sentence, so without this reset the second could pass
    // on the toast left by the first.
    window_.set_toast_text(QString());
    c.act();
    // A case without its own reader is read from the toast.
    EXPECT_EQ(c.shown ? c.shown() : toast(), c.said);
    EXPECT_TRUE(c.kept());
  }
}

}  // namespace
}  // namespace kr::test
