// The Parental control section in-process: its blocks with and without a PIN, the pills and the accent of
// "Create a PIN", the two switches, the unlock choice and what each click raises.
#include <gtest/gtest.h>

#include "component_harness.h"

namespace kr::test {
namespace {

// A harness and its log kept apart from gtest, so that BlocksFollowThePin can make a new one for
// each case. load() sets the PIN flag and the callbacks before it creates the section, and the
// callbacks only record.
struct ParentalRun {
  QQuickItem* load(bool has_pin, double width = 820) {
    MainWindow& w = h.main_window();
    w.set_has_parental_pin(has_pin);
    w.on_create_parental_pin([this] { raised.push_back("create"); });
    w.on_change_parental_pin([this] { raised.push_back("change"); });
    w.on_remove_parental_pin([this] { raised.push_back("remove"); });
    w.on_lock_now([this] { raised.push_back("lock"); });
    // The argument goes into the recorded string, so a switch that raises the right callback with
    // the wrong area fails the comparison as well.
    w.on_toggle_pin_protection([this](const QString& area) { raised.push_back("protect " + area.toStdString()); });
    w.on_choose_unlock_duration([this](int i) { raised.push_back("unlock " + std::to_string(i)); });
    QQuickItem* root = h.load("ParentalSettings", {{"width", width}}, {width + 40, 1000});
    h.settle();
    return root;
  }
  // The blocks present, top to bottom, with their rectangles.
  std::vector<std::pair<std::string, QRectF>> blocks() const {
    std::vector<std::pair<std::string, QRectF>> out;
    // The result follows the order of this list, not the positions on screen. The caller proves
    // the real order by checking that each block starts 12 px below the one before it.
    for (const char* name : {"parental_intro", "create_pin_block", "pin_actions", "pin_for_settings",
                             "pin_for_playlists", "unlock_duration", "lock_hint"}) {
      // A block can exist and be hidden, as pin_actions is without a PIN, so finding the item is
      // not enough and its visibility decides.
      QQuickItem* item = h.find(name);
      if (item && item->isVisible()) out.emplace_back(name, h.rect_in(item));
    }
    return out;
  }

  ComponentHarness h;
  std::vector<std::string> raised;
};
// Gives tests with a single load the members of ParentalRun directly.
struct Parental : ParentalRun, testing::Test {};

TEST_F(Parental, BlocksFollowThePin) {
  // One state of the section and the visible blocks it must have, from the top down.
  struct Case {
    bool has_pin;
    std::vector<std::string> names;
  };
  for (const Case& c :
       {Case{false, {"parental_intro", "create_pin_block", "lock_hint"}},
        Case{true, {"pin_actions", "pin_for_settings", "pin_for_playlists", "unlock_duration", "lock_hint"}}}) {
    SCOPED_TRACE(c.has_pin ? "with a PIN" : "without");
    ParentalRun t;
    QQuickItem* root = t.load(c.has_pin);
    ASSERT_TRUE(root);
    const auto b = t.blocks();
    std::vector<std::string> names;
    for (const auto& [name, r] : b) names.push_back(name);
    EXPECT_EQ(names, c.names);
    // Whichever block comes first has to start at the very top. With a PIN the intro is hidden and
    // must not push pin_actions down.
    EXPECT_EQ(b.front().second.top(), 0);
    // A hidden block that kept its place, or just its spacing, would make one of these gaps larger
    // than 12.
    for (size_t i = 1; i < b.size(); ++i) EXPECT_NEAR(b[i].second.top() - b[i - 1].second.bottom(), 12, 0.01) << i;
    for (const auto& [name, r] : b) EXPECT_EQ(r.width(), 820) << name;
    // The section ends at its last visible block, with no trailing gap.
    EXPECT_NEAR(root->implicitHeight(), b.back().second.bottom(), 0.01);
    // The indices mean different blocks in the two states. With a PIN, 0 is the row of pills and 1
    // and 2 are the switch rows; without one, 1 is the "Create a PIN" block.
    if (c.has_pin) {
      EXPECT_EQ(b[0].second.height(), 44);
      EXPECT_GE(b[1].second.height(), 66);
      EXPECT_GE(b[2].second.height(), 66);
    } else {
      EXPECT_EQ(b[1].second.height(), 44);
    }
  }
}

TEST_F(Parental, CreateAPinIsTheAccentPill) {
  ASSERT_TRUE(load(false));
  QQuickItem* button = h.find("create_pin_button");
  ASSERT_TRUE(button);
  QQuickItem* caption = h.loaded("pill_caption", button);
  EXPECT_NEAR(button->width(), caption->width() + 40, 0.01) << "never stretched to the block";
  EXPECT_EQ(button->height(), 44);
  EXPECT_EQ(h.colour(button, "color"), h.theme().accent());
  // The accent is changed after the section was built, so the pill and its caption must follow the
  // theme while they are shown and not keep the colours they started with.
  h.theme().set_accent(QColor("#0201D0"));
  h.theme().set_accent_text(QColor("#FFFFFF"));
  KR_EXPECT_SOON(h.colour(button, "color") == QColor("#0201D0"));
  EXPECT_EQ(h.colour(caption, "color"), QColor("#FFFFFF"));
  h.click_item(button);
  EXPECT_EQ(raised, (std::vector<std::string>{"create"}));
  EXPECT_FALSE(h.find("pin_actions")->isVisible()) << "nothing changes until the application writes";
}

TEST_F(Parental, EveryControlRaisesItsCallback) {
  ASSERT_TRUE(load(true));
  const QRectF change = h.rect_in(h.find("change_pin_button"));
  const QRectF remove = h.rect_in(h.find("remove_pin_button"));
  const QRectF lock = h.rect_in(h.find("lock_now_button"));
  EXPECT_NEAR(remove.left() - change.right(), 10, 0.01);
  EXPECT_NEAR(lock.left() - remove.right(), 10, 0.01);
  EXPECT_NEAR(lock.width(), h.loaded("pill_caption", h.find("lock_now_button"))->width() + 61, 0.01);
  // The rectangles measured above are still valid for all three clicks, because the callbacks only
  // record and nothing moves.
  h.click(change.center());
  h.click(remove.center());
  h.click(lock.center());
  // The hint text and the free space of a row flip it too.
  h.click(h.rect_in(h.find("pin_for_settings")).bottomRight() - QPointF(120, 10));
  h.click(h.rect_in(h.find("pin_for_playlists")).center());
  EXPECT_EQ(raised, (std::vector<std::string>{"change", "remove", "lock", "protect settings", "protect playlists"}));
  // The log is emptied so that the next comparison holds nothing but the chips' indices.
  raised.clear();
  const auto chips = h.find_all("label", h.find("unlock_duration"));
  ASSERT_EQ(chips.size(), 6u);
  // Last, first, then one in the middle: the callback must carry the position of the chip that was
  // clicked, counted from 0, whatever was clicked before.
  for (int i : {5, 0, 2}) h.click_item(chips[static_cast<size_t>(i)]);
  EXPECT_EQ(raised, (std::vector<std::string>{"unlock 5", "unlock 0", "unlock 2"}));
}

TEST_F(Parental, SwitchesAndChipShowTheWindow) {
  MainWindow& w = h.main_window();
  // The two switches get opposite values, so a row that reads the other one's property would be
  // noticed. All three values are written before load() and must show from the start.
  w.set_protect_settings_setting(false);
  w.set_protect_playlists_setting(true);
  w.set_unlock_duration_index(3);
  ASSERT_TRUE(load(true));
  QQuickItem* settings = h.find("pin_for_settings");
  QQuickItem* playlists = h.find("pin_for_playlists");
  EXPECT_FALSE(h.get(h.loaded("pin_for_settings"), "is_on").toBool());
  EXPECT_TRUE(h.get(h.loaded("pin_for_playlists"), "is_on").toBool());
  // Subtracting 1 lets the two rows be equal in height, or the row with the hint be lower by less
  // than a pixel.
  EXPECT_GT(settings->height(), playlists->height() - 1) << "the row with a hint is never the lower";
  EXPECT_EQ(h.get(h.loaded("unlock_duration"), "selected").toInt(), 3);
  const auto nodes = h.accessible_nodes();
  // Each name is looked up together with its role, so a chip exposed as plain text would not
  // count. The order of the nodes is not checked here.
  for (const char* name : {"Always ask", "10 min", "30 min", "1 hour", "2 hours", "Until restart"})
    EXPECT_NE(std::find(nodes.begin(), nodes.end(), AccessibleNode{QAccessible::RadioButton, name}), nodes.end())
        << name;
  for (const char* name : {"Change the PIN", "Remove the PIN", "Lock now"})
    EXPECT_NE(std::find(nodes.begin(), nodes.end(), AccessibleNode{QAccessible::Button, name}), nodes.end()) << name;
  for (const char* name : {"Ask for the PIN to open Settings", "Ask for the PIN to change playlists"})
    EXPECT_NE(std::find(nodes.begin(), nodes.end(), AccessibleNode{QAccessible::CheckBox, name}), nodes.end()) << name;
}

}  // namespace
}  // namespace kr::test
