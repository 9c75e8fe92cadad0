// What start-up decides from the environment, the data folder's claim and the library, without a window.
#include <gtest/gtest.h>

#include <map>

#include "main/start_plan.h"

namespace kr::test {
namespace {

// The map is moved into the returned closure, so the lookup does not depend on the caller's
// variable. A name missing from the map gives nullopt, while a name mapped to "" gives an empty
// string; the cases with an empty value need that difference between unset and set.
EnvLookup env_of(std::map<std::string, std::string> vars) {
  return [vars = std::move(vars)](const char* name) -> std::optional<std::string> {
    auto it = vars.find(name);
    return it == vars.end() ? std::nullopt : std::optional(it->second);
  };
}

TEST(StartPlan, SwitchesOfTheEnvironment) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> env;
    bool mute;
    bool welcome;
    std::optional<std::string> welcome_at_ms;
    // Rows that leave this out expect the cycle to run; a row has to give the sixth value to
    // expect a still logo.
    bool logo_cycle = true;
  };
  const Case cases[] = {
      {"nothing set", {}, false, true, std::nullopt},
      // Set counts, whatever the value.
      {"muted", {{"KR_MUTE", ""}}, true, true, std::nullopt},
      {"no welcome", {{"KR_NO_SPLASH", "1"}}, false, false, std::nullopt},
      {"welcome held", {{"KR_TEST_WELCOME_AT_MS", "1500"}}, false, true, "1500"},
      {"still logo", {{"KR_TEST_STILL_LOGO", ""}}, false, true, std::nullopt, false},
      {"all",
       {{"KR_MUTE", "1"}, {"KR_NO_SPLASH", "1"}, {"KR_TEST_WELCOME_AT_MS", "0"}, {"KR_TEST_STILL_LOGO", "1"}},
       true,
       false,
       "0",
       false},
      {"others ignored", {{"KR_TIMING", "1"}, {"KR_DEMO", "1"}}, false, true, std::nullopt},
  };
  for (const Case& c : cases) {
    // Each row checks all four switches, so a variable that also changed a neighbouring switch
    // fails here. The welcome time comes through as text: "1500" is compared as a string.
    const StartSwitches s = start_switches(env_of(c.env));
    EXPECT_EQ(s.mute, c.mute) << c.what;
    EXPECT_EQ(s.welcome, c.welcome) << c.what;
    EXPECT_EQ(s.welcome_at_ms, c.welcome_at_ms) << c.what;
    EXPECT_EQ(s.logo_cycle, c.logo_cycle) << c.what;
  }
}

TEST(StartPlan, TheDataFolderClaimGoesOnLeavesOrShowsWhy) {
  const std::filesystem::path dir = "/home/ann/.local/share/korvante";
  using Next = FolderVerdict::Next;
  // The first flag says that another copy holds the folder, the second that the other copy
  // answered. With the first false, start-up goes on.
  EXPECT_EQ(folder_verdict(false, false, dir).next, Next::GoOn);
  // A copy that answered has brought its own window forward: this one leaves without a window.
  const FolderVerdict answered = folder_verdict(true, true, dir);
  EXPECT_EQ(answered.next, Next::Leave);
  EXPECT_EQ(answered.line, "KORVANTE is already running with this data folder; its window was brought to the front.");
  // One that does not answer: the person is told in the window which folder is held, and what to do.
  const FolderVerdict silent = folder_verdict(true, false, dir);
  EXPECT_EQ(silent.next, Next::ShowFailure);
  EXPECT_EQ(silent.line, "KORVANTE is already running with the data folder " + dir.string() + " and does not answer.");
  EXPECT_EQ(silent.failure.title, "KORVANTE is already running");
  EXPECT_EQ(silent.failure.text, "KORVANTE is already running with the data folder " + dir.string() +
                                     ", but it does not answer. Wait for it, or close it, and start KORVANTE again.");
}

TEST(StartPlan, FirstRunOrLibrary) {
  const auto playlist = [](int64_t id) {
    Playlist p;
    p.id = id;
    p.name = "List " + std::to_string(id);
    return p;
  };
  struct Case {
    const char* what;
    // Holds either the playlists or the error from reading them, so one table covers both. An
    // error is expected to end like an empty list: sign-in needed and no ids.
    Result<std::vector<Playlist>> playlists;
    bool resume_setting;
    bool picker_shown;
    bool sign_in;
    std::vector<int64_t> ids;
    bool resume;
  };
  const Case cases[] = {
      {"first run", std::vector<Playlist>{}, true, false, true, {}, true},
      {"unreadable list", std::unexpected(CoreError::database("disk I/O error")), true, false, true, {}, true},
      {"library", std::vector<Playlist>{playlist(3), playlist(1)}, true, false, false, {3, 1}, true},
      {"resume off", std::vector<Playlist>{playlist(1)}, false, false, false, {1}, false},
      {"picker shows", std::vector<Playlist>{playlist(1)}, true, true, false, {1}, false},
  };
  for (const Case& c : cases) {
    // The last channel is resumed when the setting is on and no picker is shown: true with false
    // gives true, true with true gives false. Ids keep the list's order, so playlists 3 and 1 give
    // {3, 1}, unsorted.
    const LibraryStart s = library_start(c.playlists, c.resume_setting, c.picker_shown);
    EXPECT_EQ(s.sign_in_needed, c.sign_in) << c.what;
    EXPECT_EQ(s.password_ids, c.ids) << c.what;
    EXPECT_EQ(s.resume_last_channel, c.resume) << c.what;
  }
}

}  // namespace
}  // namespace kr::test
