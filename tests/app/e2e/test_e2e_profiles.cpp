// "Who's watching?" and the PIN dialog in the real program: a library with three profiles (one for kids,
// one with its own PIN), the question at start and a parental PIN; a wrong PIN, typed marks, the recovery
// field, cancel, and the pick of the main profile.
#include "db/settings.h"
#include "e2e/e2e_harness.h"
#include "parental/pin_store.h"
#include "profile/profile.h"

namespace {

using namespace kr::e2e;

const QColor kBackground("#0B0B0D");
const QColor kCard("#151518");
const QColor kMark("#F2F2F0");

void three_profiles(kr::Db& db) {
  ASSERT_TRUE(kr::update_profile(db, 1, "Main", "orange", false));
  ASSERT_TRUE(kr::insert_profile(db, "Mia", "green", true));
  auto sam = kr::insert_profile(db, "Sam", "blue", false);
  ASSERT_TRUE(sam);
  kr::store_profile_pin(db, *sam, std::string("4321"));
  kr::set_parental_pin(db, "1234");
  ASSERT_TRUE(kr::set_setting(db, "ask_who", "1"));
}

QColor rgb(uint32_t v) { return QColor((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF); }

TEST(EndToEndProfiles, PickerAndPinDialogAtStart) {
  kr::test::TempDir dir;
  // Four tiles of 156 px, 16 apart, centred in 1440: the first circle's centre is at x 462; its badge is
  // probed below the initial. The card is centred in the 860-px content area under the 40-px menu row, and
  // probed in its side padding at the middle.
  const Scenario s{
      "who's watching at start, then a wrong PIN, typed marks, the recovery field and the main profile",
      {kUntilEnd,
       {"KR_M3U", "{m3u}/list.m3u"},
       {"KR_TEST_STEPS",
        "until:text:watching;pinstate;shot:picker;choose:2;pinstate;shot:pin;pin:0000;pinstate;shot:pin-error;keys:25;"
        "pinstate;"
        "shot:pin-typed;invoke:pin-forgot;pinstate;shot:pin-recovery;invoke:pin-cancel;pinstate;choose:0;pinstate;"
        "state;end"}},
      0,
      {"pin: open=false title= error= length=0 forgot=false code=false picker=true by_user=false",
       "pin: open=true title=PIN for Sam error= length=0 forgot=false code=false picker=true by_user=false",
       "pin: open=true title=PIN for Sam error=Wrong PIN. * left. length=0 *",
       "pin: open=true title=PIN for Sam error= length=2 *",
       "pin: open=true title=Type the recovery code error= length=0 forgot=false code=true picker=true *",
       "pin: open=false * picker=true *", "pin: open=false * picker=false *",
       "state: page=live * message=Main is watching"},
      {},
      {"picker.png", "pin.png", "pin-error.png", "pin-typed.png", "pin-recovery.png"},
      {},
      three_profiles,
      {{"picker.png", 20, 880, kBackground, 4},
       {"picker.png", 462, 530, rgb(kr::profile_color_rgb("orange")), 8},
       {"picker.png", 1420, 880, kBackground, 4},
       {"pin.png", 535, 470, kCard},
       {"pin-error.png", 535, 470, kCard},
       {"pin-recovery.png", 535, 470, kCard},
       // Two digits typed: the second of the four marks (x 699 to 713) filled, the third (727 to 741) hollow.
       {"pin-typed.png", 706, 298, kMark},
       {"pin-typed.png", 734, 298, kCard},
       {"pin.png", 706, 298, kMark, 6, true}}};
  run_scenario(s, dir);
}

}  // namespace
