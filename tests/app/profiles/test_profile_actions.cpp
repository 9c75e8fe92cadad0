/*
 * Follows profiles through the window: the check at start, the picker, the editor, each profile's
 * own PIN, deletion, and the ways into Settings and the locks. Tests often write the library or
 * the app state directly and then act through the window, which names a profile by its row in the
 * list and not by its id. Where a PIN is needed, the action waits in the shared profiles state
 * until the PIN is typed, so the checks before and after type_pin() show what was held back.
 * Results are read from the toast, the list rows, the active profile and the stored settings,
 * because these can disagree when something goes wrong.
 */
#include <gtest/gtest.h>

#include "db/marks.h"
#include "db/settings_table.h"
#include "profile/profile.h"
#include "profiles/guards.h"
#include "profiles/pin_prompt.h"
#include "profiles/profile_rows.h"
#include "profiles_fixture.h"
#include "record_model.h"
#include "settings_sections.h"

namespace kr::test {
namespace {

// Helpers that go round the window: one writes profiles straight to the library, the others read
// back the list on show and the profile in use.
class ProfileActionsTest : public ProfilesTest {
 protected:
  // Returns 0 after a failed insert, with the test already marked as failed. It uses EXPECT
  // because gtest's ASSERT macros work only in functions that return void.
  int64_t add_profile(const std::string& name, bool kids = false, const char* colour = "blue") {
    auto id = insert_profile(state_->write()->db, name, colour, kids);
    EXPECT_TRUE(id);
    return id ? *id : 0;
  }
  // The window hands out its list as a general model, so the cast recovers the typed one. A
  // missing model or one of another type gives an empty list instead of a null dereference.
  std::vector<ProfileInfo> rows() {
    auto* model = dynamic_cast<RecordListModel<ProfileInfo>*>(window_.get_profile_rows().get());
    return model ? model->rows() : std::vector<ProfileInfo>{};
  }
  // Reads the app state, not the stored "active_profile" setting. The two can differ: after a
  // start with an unusable stored value this is 1, while the setting keeps its text.
  int64_t active() { return state_->read()->active_profile_id; }
};

TEST_F(ProfileActionsTest, StartCheckChoosesTheProfileAndThePicker) {
  struct Case {
    // Doubles as the highest profile id, because ids above it are deleted during setup; own_pin
    // puts a PIN on that same profile.
    int profiles;
    // An absent row counts as "ask": two profiles with no row open the picker, and with "0" they
    // do not.
    std::optional<std::string> ask_who;
    bool own_pin;
    std::optional<std::string> stored;
    int64_t active;
    bool picker;
  } cases[] = {
      {1, std::nullopt, false, std::nullopt, 1, false},
      {2, "0", false, std::nullopt, 1, false},
      {2, std::nullopt, false, std::nullopt, 1, true},
      {3, "0", true, "3", 3, true},
      {3, "0", false, "+3", 3, false},
      {3, "0", false, " 3", 1, false},
      {3, "0", false, "3a", 1, false},
      {3, "0", false, "-", 1, false},
      {3, "0", false, "99999999999999999999", 1, false},
      {3, "0", false, "7", 1, false},
  };
  // The stored id is used only if the whole text is a number and the profile exists. "+3" gives 3,
  // while " 3", "3a", "-", a number too large and the absent id 7 give profile 1. With "0" for
  // ask_who, a stored profile that has its own PIN still opens the picker.
  for (const Case& c : cases) {
    // Profile 1 is kept, and ids 2 and 3 are cleared so that the fixed ids below can be inserted
    // again in each round.
    exec("DELETE FROM profiles WHERE id > 1; DELETE FROM settings;");
    exec("INSERT INTO profiles(id, name, color, position) VALUES (2, 'Two', 'blue', 1), (3, 'Three', 'green', 2)");
    exec("DELETE FROM profiles WHERE id > " + std::to_string(c.profiles));
    if (c.own_pin) store_profile_pin(state_->write()->db, c.profiles, "1111");
    if (c.ask_who) exec("INSERT INTO settings VALUES ('ask_who', '" + *c.ask_who + "')");
    if (c.stored) exec("INSERT INTO settings VALUES ('active_profile', '" + *c.stored + "')");
    window_.set_profile_picker_open(false);
    // Set to the opposite of what the check should write, so that a false below shows it was
    // cleared.
    window_.set_profile_picker_by_user(true);
    const std::string label = std::to_string(c.profiles) + " " + c.stored.value_or("none");
    EXPECT_EQ(check_profile_at_start(window_, state_), c.picker) << label;
    // The active profile is not put back between rounds. After a round that ends on 3, an expected
    // 1 therefore shows that the check wrote it.
    EXPECT_EQ(active(), c.active) << label;
    EXPECT_EQ(window_.get_profile_picker_open(), c.picker) << label;
    if (c.picker) {
      EXPECT_FALSE(window_.get_profile_picker_by_user()) << label;
    }
    EXPECT_EQ(setting("active_profile"), c.stored) << "the setting is not rewritten";
  }
}

TEST_F(ProfileActionsTest, PickingAskstheRightPin) {
  const int64_t kid = add_profile("Kid", true);
  const int64_t own = add_profile("Own");
  store_profile_pin(state_->write()->db, own, "1111");
  make_parental_pin("1234");
  refresh_parental_settings(window_, state_);

  // The argument is a row: 0 is the main profile, 1 is Kid and 2 is Own.
  window_.invoke_pick_profile(1);
  EXPECT_EQ(active(), kid) << "a kids profile without its own PIN is entered at once";
  EXPECT_EQ(toast(), "Kid is watching");
  EXPECT_EQ(setting("active_profile"), std::to_string(kid));

  // Leaving the kids profile asks for the parental PIN every time, even while unlocked.
  state_->write()->unlocked_until_ms = INT64_MAX;
  window_.invoke_pick_profile(0);
  EXPECT_EQ(title(), "Parental PIN to leave Kid");
  // This is Own's PIN, and leaving Kid takes the parental one. The wrong entry leaves the switch
  // waiting, so 1234 can still complete it.
  type_pin("1111");
  EXPECT_EQ(active(), kid);
  type_pin("1234");
  EXPECT_EQ(active(), 1);
  EXPECT_EQ(state_->read()->unlocked_until_ms, 0) << "a switch ends the unlock";

  window_.invoke_pick_profile(2);
  EXPECT_EQ(title(), "PIN for Own");
  type_pin("1111");
  EXPECT_EQ(active(), own);
  EXPECT_EQ(window_.get_active_profile_info().name.toStdString(), "Own");

  // The active profile picked from the app's picker only closes it.
  window_.set_profile_picker_by_user(true);
  window_.set_profile_picker_open(true);
  // Emptied first, so that a repeated "is watching" message would be noticed below.
  window_.set_toast_text(QString());
  window_.invoke_pick_profile(2);
  EXPECT_FALSE(window_.get_profile_picker_open());
  EXPECT_EQ(toast(), "");
}

// A PIN typed after the window that asked for it has gone: the switch or the Settings page waits no more.
TEST_F(ProfileActionsTest, APinTypedAfterItsWindowHasGoneTouchesNothing) {
  const int64_t own = add_profile("Own");
  store_profile_pin(state_->write()->db, own, "1111");
  make_parental_pin("1234");
  // On a profile that is not for kids, Settings ask for the PIN only under this protection.
  // Without it the second case would leave no dialog waiting.
  ASSERT_TRUE(setting::write(state_->write()->db, setting::kProtectSettings, true));
  const struct {
    const char* what;
    std::function<void(MainWindow&)> ask;
    const char* pin;
  } cases[] = {
      {"a switch to a profile with its own PIN", [&](MainWindow& w) { choose_profile(w, w, state_, *profiles_, 1); },
       "1111"},
      {"Settings behind the parental PIN", [&](MainWindow& w) { open_settings_guarded(w, state_, profiles_, 1); },
       "1234"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // An unlock left from the case before could let the action run at once, with nothing left to
    // wait.
    state_->write()->unlocked_until_ms = 0;
    auto gone = std::make_unique<MainWindow>(nullptr);
    c.ask(*gone);
    ASSERT_TRUE(gone->get_pin_prompt_open());
    gone.reset();
    // The waiting entry lives in profiles_, which outlasts the window that asked, so the right PIN
    // typed here still reaches it. The active profile, the setting and this window's page must all
    // stay as they were.
    submit_pin_dialog(window_, window_, state_, *profiles_, c.pin);
    EXPECT_EQ(active(), 1);
    EXPECT_EQ(setting("active_profile"), std::nullopt);
    EXPECT_EQ(window_.get_current_page(), "live");
  }
}

TEST_F(ProfileActionsTest, EditorSavesTrimmedNamesAndRefusesBadOnes) {
  window_.invoke_edit_profile(-1);
  EXPECT_TRUE(window_.get_profile_editor_is_new());
  EXPECT_EQ(window_.get_profile_editor_colour_index(), 1) << "Main is cyan: blue is the first free colour";
  // The name is trimmed before it is cut to 20 characters. Cutting first would count the two
  // leading spaces and leave only 18 characters of the name.
  window_.set_profile_editor_name("  A name of twenty-five c ");
  window_.invoke_save_profile_clicked();
  EXPECT_EQ(toast(), "Profile added");
  EXPECT_FALSE(window_.get_profile_editor_open());
  ASSERT_EQ(rows().size(), 2u);
  EXPECT_EQ(rows()[1].name.toStdString(), "A name of twenty-fiv");

  window_.invoke_edit_profile(-1);
  window_.set_profile_editor_name("   ");
  window_.invoke_save_profile_clicked();
  EXPECT_EQ(toast(), "Give the profile a name.");
  EXPECT_TRUE(window_.get_profile_editor_open());
  // The main profile, the one saved above and these four make six, so the next save from the still
  // open editor meets the limit.
  for (int i = 0; i < 4; ++i) add_profile("P" + std::to_string(i));
  window_.set_profile_editor_name("Seventh");
  window_.invoke_save_profile_clicked();
  EXPECT_EQ(toast(), "6 profiles at most.");
}

TEST_F(ProfileActionsTest, ANewColourIsTheFirstUnused) {
  // Cyan, blue and green take colour indexes 0, 1 and 2, so the first free one is 3.
  exec("UPDATE profiles SET color = 'cyan' WHERE id = 1");
  add_profile("B", false, "blue");
  add_profile("G", false, "green");
  window_.invoke_edit_profile(-1);
  EXPECT_EQ(window_.get_profile_editor_colour_index(), 3) << "amber";
}

TEST_F(ProfileActionsTest, BecomingAKidsProfileMakesAParentalPinFirstThenSaves) {
  const int64_t id = add_profile("Later kid");
  window_.invoke_edit_profile(1);
  window_.set_profile_editor_kids(true);
  // The save is put off, not lost: it completes by itself once the new PIN has been typed twice,
  // with no second click on Save.
  window_.invoke_save_profile_clicked();
  EXPECT_EQ(toast(), "A kids profile needs a parental PIN first");
  EXPECT_EQ(title(), "Choose a parental PIN");
  EXPECT_TRUE(window_.get_profile_editor_open());
  type_pin("2468");
  type_pin("2468");
  EXPECT_EQ(toast(), "Profile saved");
  auto saved = find_profile(state_->write()->db, id);
  // Two checks, as the outer value tells whether the read worked and the inner one whether the
  // profile was found.
  ASSERT_TRUE(saved && *saved);
  EXPECT_TRUE((*saved)->is_kids);
  // Already a kids profile: no PIN needed even when none exists any more.
  clear_parental_pin(state_->write()->db);
  window_.invoke_edit_profile(1);
  window_.invoke_save_profile_clicked();
  EXPECT_EQ(toast(), "Profile saved");
}

TEST_F(ProfileActionsTest, ANewKidsProfileWaitsForTheParentalPinInTheEditor) {
  window_.invoke_edit_profile(-1);
  EXPECT_TRUE(window_.get_profile_editor_is_new());
  window_.set_profile_editor_name("  Sam  ");
  window_.set_profile_editor_kids(true);
  window_.invoke_save_profile_clicked();
  EXPECT_EQ(title(), "Choose a parental PIN");
  // Cancelling drops the waiting save but not what the editor holds, so the name is still there
  // untrimmed and Save can start the same steps again.
  window_.invoke_cancel_pin_prompt();
  EXPECT_TRUE(window_.get_profile_editor_open()) << "a cancelled PIN keeps the editor";
  EXPECT_EQ(window_.get_profile_editor_name(), "  Sam  ");
  EXPECT_EQ(list_profiles(state_->write()->db)->size(), 1u) << "and stores nothing";
  window_.invoke_save_profile_clicked();
  type_pin("2580");
  type_pin("2580");
  EXPECT_EQ(toast(), "Profile added");
  EXPECT_FALSE(window_.get_profile_editor_open());
  // Both results have to appear: the toast for the saved profile and the message with the code for
  // the PIN made on the way.
  EXPECT_EQ(window_.get_message_title(), "Write down your recovery code");
  const auto all = list_profiles(state_->write()->db);
  ASSERT_EQ(all->size(), 2u);
  EXPECT_EQ(all->back().name, "Sam");
  EXPECT_TRUE(all->back().is_kids);
  EXPECT_EQ(rows().size(), 2u);
}

TEST_F(ProfileActionsTest, OwnPinButtonsAskTheCurrentPinFirst) {
  add_profile("Own");
  window_.invoke_set_profile_pin();
  EXPECT_FALSE(window_.get_pin_prompt_open()) << "no profile in the editor";
  window_.invoke_edit_profile(1);
  // The profile has no PIN yet, so the dialog goes straight to choosing one; the current PIN is
  // asked only when one exists.
  window_.invoke_set_profile_pin();
  EXPECT_EQ(title(), "Choose the profile's PIN");
  type_pin("1111");
  type_pin("1111");
  EXPECT_TRUE(window_.get_profile_editor_has_pin());
  EXPECT_EQ(toast(), "The profile has its own PIN now");

  window_.invoke_remove_profile_pin();
  EXPECT_EQ(title(), "The profile's current PIN");
  // A wrong PIN removes nothing and leaves the dialog waiting, so the right one can follow without
  // pressing the button again.
  type_pin("9999");
  EXPECT_TRUE(window_.get_profile_editor_has_pin());
  type_pin("1111");
  EXPECT_FALSE(window_.get_profile_editor_has_pin());
  EXPECT_EQ(toast(), "The profile's PIN is removed");
  EXPECT_FALSE(rows()[1].has_pin);
}

TEST_F(ProfileActionsTest, DeletionRefusesTheActiveAndTheMainProfile) {
  add_profile("Two");
  // Row 0 is both the active and the main profile, and the message about the active one wins.
  window_.invoke_delete_profile_clicked(0);
  EXPECT_EQ(toast(), "Switch to another profile to delete this one");
  // Changed in the app state alone, so that row 0 is no longer active and the rule for the main
  // profile gives the answer.
  state_->write()->active_profile_id = 2;
  window_.invoke_delete_profile_clicked(0);
  EXPECT_EQ(toast(), "The main profile cannot be deleted.");
  EXPECT_FALSE(rows()[0].can_delete);
  state_->write()->active_profile_id = 1;
  window_.invoke_delete_profile_clicked(1);
  EXPECT_EQ(toast(), "Deleted Two");
  EXPECT_EQ(rows().size(), 1u);
}

TEST_F(ProfileActionsTest, DeletingTheEditedProfileClosesItsEditor) {
  add_profile("Two");
  add_profile("Three");
  window_.invoke_edit_profile(1);
  // Rows 0, 1 and 2 are the main profile, Two and Three; the editor has Two open, so this deletion
  // is of another profile.
  window_.invoke_delete_profile_clicked(2);
  EXPECT_TRUE(window_.get_profile_editor_open()) << "another profile's deletion leaves the editor";
  window_.invoke_delete_profile_clicked(1);
  EXPECT_FALSE(window_.get_profile_editor_open());
  window_.invoke_save_profile_clicked();
  EXPECT_EQ(toast(), "Deleted Two") << "nothing is reported saved";
  EXPECT_EQ(rows().size(), 1u);
}

TEST_F(ProfileActionsTest, RowsShowInitialsColoursAndSwitches) {
  // The initial is upper-cased as text, not as one character: "ß" becomes the two letters "SS",
  // and an empty name gives an empty initial. Amber takes dark text where teal and cyan take
  // white.
  const std::tuple<const char*, const char*, const char*, uint32_t> cases[] = {
      {"émile", "teal", "É", 0xFFFFFF}, {"ßa", "amber", "SS", 0x0B0E12}, {"", "cyan", "", 0xFFFFFF}};
  for (const auto& [name, colour, initial, text] : cases) {
    const ProfileInfo row = build_profile_row(Profile{4, name, colour, false, false}, 1);
    EXPECT_EQ(row.initial.toStdString(), initial);
    // The top byte of rgb() is the alpha value, which the mask removes before the comparison.
    EXPECT_EQ(row.text_colour.rgb() & 0xFFFFFF, text) << name;
    EXPECT_TRUE(row.can_delete);
  }
  EXPECT_EQ(build_profile_row(Profile{4, "x", "teal", false, false}, 1).colour.rgb() & 0xFFFFFF, 0x0201D0u);
  // With no row stored the question is on, so the first toggle writes "0".
  window_.invoke_toggle_ask_who();
  EXPECT_EQ(setting("ask_who"), "0");
  EXPECT_FALSE(window_.get_ask_who_setting());
  EXPECT_EQ(window_.get_profile_colour_rows()->rowCount(), 8);
}

TEST_F(ProfileActionsTest, PlaylistSectionWaitsBehindProfiles) {
  window_.set_settings_section_index(settings_section("playlists"));
  window_.invoke_choose_settings_section(settings_section("playlists"));
  EXPECT_FALSE(window_.get_pin_prompt_open()) << "no PIN: nothing guarded";
  make_parental_pin("1234");
  window_.invoke_choose_settings_section(settings_section("playlists"));
  EXPECT_EQ(title(), "Parental PIN to change playlists");
  // While the PIN is being asked the page stands on Profiles, not on the guarded section. Cancel
  // therefore has nothing to undo, and only the right PIN moves it to Playlists.
  EXPECT_EQ(window_.get_settings_section_index(), settings_section("profiles"));
  window_.invoke_cancel_pin_prompt();
  EXPECT_EQ(window_.get_settings_section_index(), settings_section("profiles"));
  window_.invoke_choose_settings_section(settings_section("playlists"));
  type_pin("1234");
  EXPECT_EQ(window_.get_settings_section_index(), settings_section("playlists"));
  // Locked first, so that the missing question below is due to the stored "0" and not to the
  // unlock from the PIN just typed.
  window_.invoke_lock_now();
  exec("INSERT INTO settings VALUES ('protect_playlists', '0')");
  window_.invoke_choose_settings_section(settings_section("playlists"));
  EXPECT_FALSE(window_.get_pin_prompt_open());
}

// Opening Settings after a restart (the unlock gone) while it last showed Playlists: the page opens on
// Profiles with no PIN pad, as nothing is being changed; choosing Playlists then asks.
TEST_F(ProfileActionsTest, OpeningSettingsAsksNoPinForPlaylistsNotChosen) {
  make_parental_pin("1234");
  window_.invoke_lock_now();
  window_.set_settings_section_index(settings_section("playlists"));
  open_settings_guarded(window_, state_, profiles_, window_.get_settings_section_index());
  EXPECT_EQ(window_.get_current_page(), "settings");
  EXPECT_FALSE(window_.get_pin_prompt_open()) << title();
  EXPECT_EQ(window_.get_settings_section_index(), settings_section("profiles"));
  window_.invoke_choose_settings_section(settings_section("playlists"));
  EXPECT_EQ(title(), "Parental PIN to change playlists");
}

TEST_F(ProfileActionsTest, SettingsAskOnKidsProfilesEveryTime) {
  make_parental_pin("1234");
  const int64_t kid = add_profile("Kid", true);
  state_->write()->active_profile_id = kid;
  // An endless unlock satisfies ordinary guards, and protect_settings is not stored, so it is the
  // active kids profile that makes Settings ask.
  state_->write()->unlocked_until_ms = INT64_MAX;
  window_.invoke_manage_profiles();
  EXPECT_EQ(title(), "Parental PIN to open Settings");
  EXPECT_NE(window_.get_current_page().toStdString(), "settings");
  type_pin("1234");
  EXPECT_EQ(window_.get_current_page().toStdString(), "settings");
  EXPECT_EQ(window_.get_settings_section_index(), settings_section("profiles"));
}

TEST_F(ProfileActionsTest, SettingsFromThePickerShowsOnlyWhenTheUserOpenedIt) {
  // by_user alone decides whether the picker closes: one opened by the user goes, while one shown
  // at start stays open although the page behind it changes. add decides only whether the editor
  // opens as well.
  struct Case {
    bool by_user;
    bool add;
    bool picker_after;
  } cases[] = {{true, false, false}, {true, true, false}, {false, false, true}, {false, true, true}};
  for (const Case& c : cases) {
    // The page and the editor are put back in each round, since the round before left them
    // changed.
    window_.set_current_page("live");
    window_.set_profile_editor_open(false);
    window_.set_profile_picker_by_user(c.by_user);
    window_.set_profile_picker_open(true);
    if (c.add) {
      window_.invoke_add_profile_from_picker();
    } else {
      window_.invoke_manage_profiles();
    }
    const std::string label = std::string(c.by_user ? "by user" : "at start") + (c.add ? " add" : " manage");
    EXPECT_EQ(window_.get_current_page().toStdString(), "settings") << label;
    EXPECT_EQ(window_.get_settings_section_index(), settings_section("profiles")) << label;
    EXPECT_EQ(window_.get_profile_picker_open(), c.picker_after) << label;
    EXPECT_EQ(window_.get_profile_editor_open(), c.add) << label;
  }
}

TEST_F(ProfileActionsTest, LockTogglesNeedAPinFirst) {
  Channel channel;
  channel.playlist_id = 4;
  channel.source_key = "9";
  channel.name = "Nine";
  state_->write()->current_channel = channel;
  // With no parental PIN the toggle is refused with a message, and no dialog has to be answered.
  window_.invoke_toggle_current_channel_lock();
  EXPECT_EQ(toast(), "Make a parental PIN first: Settings › Parental control");
  make_parental_pin("1234");
  window_.invoke_toggle_current_channel_lock();
  EXPECT_EQ(title(), "PIN to lock the channel");
  type_pin("1234");
  EXPECT_EQ(toast(), "Channel locked: the PIN is asked before it plays");
  EXPECT_TRUE(window_.get_current_channel_locked());
  // The PIN typed for locking may have unlocked the app, so it is locked again to make the second
  // toggle ask.
  window_.invoke_lock_now();
  window_.invoke_toggle_current_channel_lock();
  EXPECT_EQ(title(), "PIN to unlock the channel");
  type_pin("1234");
  EXPECT_EQ(toast(), "Channel unlocked");
  // Read from the library for profile 1, to show that the stored flag has gone and not only the
  // property in the window.
  auto locked = list_flagged_refs(state_->write()->db, 1, kMarkChannel, true);
  ASSERT_TRUE(locked);
  EXPECT_TRUE(locked->empty());

  state_->write()->group_views = {AllChannelsView{}, GroupView{"Sport"}};
  // Row 0 is the view of all channels, so row 1 is the group Sport, whose name the toast repeats.
  state_->write()->selected_group_row = 1;
  window_.invoke_toggle_group_lock();
  type_pin("1234");
  EXPECT_EQ(toast(), "Sport locked");
}

}  // namespace
}  // namespace kr::test
