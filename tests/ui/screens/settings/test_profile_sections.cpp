// The Profiles section in-process: the cards with their badges and two-click delete, the add block by the
// profile count and the editor, and the editor's title, swatches, kids switch, own-PIN row and buttons.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <cmath>

#include "component_harness.h"
#include "record_model.h"

namespace kr::test {
namespace {

// The defaults give a row that is not current, can be deleted, is not a kids profile and has no
// PIN, so a test names only what differs. The initial comes from the name: "Anna" gives "A", and
// an empty name gives an empty initial.
ProfileInfo profile(const QString& name, bool current = false, bool can_delete = true, bool kids = false,
                    bool pin = false) {
  ProfileInfo p;
  p.name = name;
  p.initial = name.left(1).toUpper();
  p.colour = QColor("#FB923C");
  p.text_colour = QColor("#0B0E12");
  p.current = current;
  p.can_delete = can_delete;
  p.kids = kids;
  p.has_pin = pin;
  return p;
}

std::shared_ptr<QAbstractItemModel> rows_of(std::vector<ProfileInfo> rows) {
  return std::make_shared<RecordListModel<ProfileInfo>>(std::move(rows));
}

// Order and count matter to the tests: entry 4 is #FB923C, which the test clicking swatch_4
// compares against, and the loop over swatches 1 to 7 needs all eight entries.
std::shared_ptr<QAbstractItemModel> palette() {
  std::vector<QColor> colours;
  for (const char* c : {"#0201D0", "#60A5FA", "#4ADE80", "#FBBF24", "#FB923C", "#F472B6", "#C084FC", "#F87171"})
    colours.emplace_back(c);
  return std::make_shared<RecordListModel<QColor>>(std::move(colours));
}

// The border is a grouped property, so it is read as an object and then asked for its colour.
// Without a border the result is an invalid QColor, whose alpha is 255, so a check for alpha 0
// fails instead of passing by accident.
QColor outline_colour(const ComponentHarness& h, const QString& swatch) {
  QObject* border = ComponentHarness::get(h.find("swatch_outline", h.find(swatch)), "border").value<QObject*>();
  return border ? border->property("color").value<QColor>() : QColor();
}

// Role and name must both match exactly. Position and duplicates are ignored, so a hit proves
// presence and not uniqueness.
bool has_node(const std::vector<AccessibleNode>& nodes, QAccessible::Role role, const QString& name) {
  return std::find(nodes.begin(), nodes.end(), AccessibleNode{role, name}) != nodes.end();
}

// Types each character on the window's keyboard.
void type_text(QQuickWindow* window, const QString& text) {
  // Keys go to whichever item has focus, so click the field first. toLatin1() turns a character
  // outside Latin-1 into 0, so pass plain text such as "Sam".
  for (QChar c : text) QTest::keyClick(window, c.toLatin1());
}

// The section in a 820-px column, with every callback of the window it can raise recorded.
struct SectionRun {
  // Models, the editor flag and callbacks are set before the component loads, so it starts with
  // its data in place. Editor properties such as is_new are left alone, which lets a test set them
  // before calling this. The callbacks capture this, so the object must stay where it is while the
  // window can raise them.
  QQuickItem* load(int profiles, bool editor_open = false) {
    std::vector<ProfileInfo> rows;
    // Row 0 is the current profile and cannot be deleted; the others are the reverse. load(3)
    // gives "Person 0" without a delete pill, and "Person 1" and "Person 2" with one.
    for (int i = 0; i < profiles; ++i) rows.push_back(profile(QString("Person %1").arg(i), i == 0, i != 0));
    MainWindow& w = h.main_window();
    w.set_profile_rows(rows_of(rows));
    w.set_profile_colour_rows(palette());
    w.set_profile_editor_open(editor_open);
    // Callbacks only record and change no model, so a card stays after "delete 2" and the editor
    // stays open after "close".
    w.on_edit_profile([this](int i) { raised.push_back("edit " + std::to_string(i)); });
    w.on_delete_profile_clicked([this](int i) { raised.push_back("delete " + std::to_string(i)); });
    w.on_toggle_ask_who([this] { raised.push_back("ask_who"); });
    w.on_set_profile_pin([this] { raised.push_back("set_pin"); });
    w.on_remove_profile_pin([this] { raised.push_back("remove_pin"); });
    w.on_save_profile_clicked([this] { raised.push_back("save"); });
    w.on_close_profile_editor([this] { raised.push_back("close"); });
    QQuickItem* root = h.load("ProfilesSettings", {{"width", 820}}, {860, 1400});
    h.settle();
    return root;
  }
  std::vector<QQuickItem*> cards() const { return h.find_all("profile_card"); }
  QQuickItem* editor() const { return h.loaded("profile_editor"); }

  ComponentHarness h;
  std::vector<std::string> raised;
};
// Inheriting SectionRun lets a test body use load, h and raised directly, while a table test can
// still build a separate SectionRun for each case.
struct Section : SectionRun, testing::Test {};

TEST_F(Section, AddBlockShowsBelowSixProfilesAndNeverWithTheEditor) {
  struct Case {
    int profiles;
    bool editor_open;
    bool add;
  };
  // Five and six profiles sit on either side of the limit. One profile with the editor open shows
  // that the editor alone hides the block, and zero shows that an empty list still offers it.
  for (const Case& c : std::vector<Case>{{5, false, true}, {6, false, false}, {1, true, false}, {0, false, true}}) {
    SCOPED_TRACE(std::to_string(c.profiles) + (c.editor_open ? " with the editor" : ""));
    // A fresh run for each case keeps recorded callbacks and window state from leaking into the
    // next one.
    SectionRun t;
    ASSERT_TRUE(t.load(c.profiles, c.editor_open));
    EXPECT_EQ(t.cards().size(), static_cast<size_t>(c.profiles));
    QQuickItem* add = t.h.loaded("add_profile_block");
    EXPECT_EQ(add != nullptr, c.add);
    EXPECT_EQ(t.editor() != nullptr, c.editor_open);
    QQuickItem* ask = t.h.find("ask_who_row");
    const QRectF a = t.h.rect_in(ask);
    for (size_t i = 0; i < t.cards().size(); ++i) {
      const QRectF r = t.h.rect_in(t.cards()[i]);
      EXPECT_EQ(r.height(), 72);
      EXPECT_EQ(r.width(), 820);
      // Cards are 72 high with a gap of 12, so successive tops are 84 apart.
      if (i > 0) EXPECT_NEAR(r.top() - t.h.rect_in(t.cards()[i - 1]).bottom(), 12, 0.01);
    }
    if (add) {
      EXPECT_NEAR(t.h.rect_in(add).top() - a.bottom(), 12, 0.01) << "under the switch";
      EXPECT_EQ(add->height(), 44);
      QQuickItem* button = t.h.find("add_profile_button", add);
      QQuickItem* caption = t.h.loaded("pill_caption", button);
      ASSERT_TRUE(caption);
      // The caption is measured because its width depends on the font; the fixed parts add 61 to
      // it.
      EXPECT_NEAR(button->width(), 16 + 17 + 8 + caption->width() + 20, 0.01);
      EXPECT_EQ(t.h.colour(button, "color"), t.h.theme().accent());
      t.h.click_item(button);
      // Adding goes through the edit callback, with index -1 in place of a row.
      EXPECT_EQ(t.raised, (std::vector<std::string>{"edit -1"}));
    }
    if (t.editor()) EXPECT_NEAR(t.h.rect_in(t.editor()).top() - a.bottom(), 12, 0.01) << "the last child";
  }
}

TEST_F(Section, BadgesAndDeleteFollowTheRecord) {
  struct Case {
    ProfileInfo p;
    const char* badges;
    bool delete_pill;
  };
  // Badges keep a fixed order and join with a middle dot; no badges means empty text. "Main" shows
  // that the pill follows can_delete and not current: it is not in use, yet has no pill.
  const Case cases[] = {
      {profile("Anna", true, false, true, true), "Watching now · Kids · Own PIN", false},
      {profile("Main", false, false), "", false},  // profile 1, not in use
      {profile("Kid", false, true, true, true), "Kids · Own PIN", true},
      {profile("Ben"), "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.p.name.toStdString());
    ComponentHarness t;
    QQuickItem* card = t.load("ProfileCard", {{"profile", QVariant::fromValue(c.p)}, {"width", 820}});
    ASSERT_TRUE(card);
    t.settle();
    EXPECT_EQ(t.get(t.find("card_badges"), "text").toString(), QString::fromUtf8(c.badges));
    EXPECT_EQ(t.loaded("card_delete") != nullptr, c.delete_pill);
    QQuickItem* edit = t.find("card_edit");
    const QRectF e = t.rect_in(edit);
    EXPECT_EQ(e.height(), 38);
    // Centred in a 72-high card: (72 - 38) / 2 = 17. The avatar's 15 follows likewise from (72 -
    // 42) / 2.
    EXPECT_EQ(e.y(), 17);
    EXPECT_NEAR(e.width(), t.loaded("edit_label")->width() + 40, 0.01);
    // The rightmost pill ends 14 before the card's edge, at 806. That is the delete pill when
    // present, otherwise Edit.
    const double right = c.delete_pill ? t.rect_in(t.loaded("card_delete")).right() : e.right();
    EXPECT_NEAR(right, 820 - 14, 0.01);
    const QRectF texts = t.rect_in(t.find("card_texts"));
    // Avatar left 16, plus its width 42, plus a gap of 14.
    EXPECT_EQ(texts.x(), 72);
    EXPECT_NEAR(texts.right(), e.left() - 14, 0.01);
    const QRectF avatar = t.rect_in(t.find("card_avatar"));
    EXPECT_EQ(avatar, QRectF(16, 15, 42, 42));
  }
}

TEST_F(Section, DeleteAsksOnceAndEditKeepsTheQuestion) {
  ASSERT_TRUE(load(3));
  // Index 2 is deletable; card 0 would have no pill to click.
  QQuickItem* card = cards()[2];
  QQuickItem* del = h.loaded("card_delete", card);
  ASSERT_TRUE(del);
  const double texts_before = h.find("card_texts", card)->width();
  h.click_item(del);
  EXPECT_TRUE(raised.empty()) << "the first click only asks";
  EXPECT_EQ(h.get(del, "text").toString(), "Confirm delete");
  EXPECT_LT(h.find("card_texts", card)->width(), texts_before) << "the wider pill narrows the texts";
  h.click_item(h.find("card_edit", card));
  EXPECT_EQ(raised, (std::vector<std::string>{"edit 2"}));
  EXPECT_EQ(h.get(del, "text").toString(), "Confirm delete") << "Edit does not end the question";
  // The second click raises the callback and puts the caption back, so another delete would have
  // to ask again.
  h.click_item(del);
  EXPECT_EQ(raised, (std::vector<std::string>{"edit 2", "delete 2"}));
  EXPECT_EQ(h.get(del, "text").toString(), "Delete");
  const auto nodes = h.accessible_nodes();
  EXPECT_TRUE(has_node(nodes, QAccessible::Button, "Edit"));
  EXPECT_TRUE(has_node(nodes, QAccessible::Button, "Delete"));
  EXPECT_TRUE(has_node(nodes, QAccessible::StaticText, "Person 2"));
  EXPECT_TRUE(has_node(nodes, QAccessible::StaticText, "Watching now"));
  EXPECT_TRUE(has_node(nodes, QAccessible::CheckBox, "Ask who's watching at start"));
}

TEST_F(Section, NewProfileEditorHasNoOwnPinRow) {
  h.main_window().set_profile_editor_is_new(true);
  h.main_window().set_profile_editor_colour_index(0);
  ASSERT_TRUE(load(2, true));
  ASSERT_TRUE(editor());
  EXPECT_EQ(h.get(h.find("editor_title"), "text").toString(), "New profile");
  EXPECT_EQ(outline_colour(h, "swatch_0"), QColor("#F2F2F0"));
  for (int i = 1; i < 8; ++i) EXPECT_EQ(outline_colour(h, QString("swatch_%1").arg(i)).alpha(), 0) << i;
  EXPECT_FALSE(h.loaded("editor_pin_row"));
  const QRectF kids = h.rect_in(h.find("editor_kids"));
  const QRectF actions = h.rect_in(h.find("editor_actions"));
  // With no PIN row the buttons follow the kids row after a single gap of 18, so the absent row
  // leaves no space behind.
  EXPECT_NEAR(actions.top() - kids.bottom(), 18, 0.01);
  EXPECT_GE(kids.height(), 66);
  EXPECT_NEAR(h.rect_in(editor()).bottom() - actions.bottom(), 26, 0.01);
  const double without = editor()->height();
  h.main_window().set_profile_editor_is_new(false);
  h.settle();
  EXPECT_EQ(h.get(h.find("editor_title"), "text").toString(), "Edit profile");
  // The PIN row adds its height of 44 and one more gap of 18, making the editor 62 taller than the
  // height saved above.
  KR_EXPECT_SOON(std::abs(editor()->height() - without - (44 + 18)) < 0.01);
  const auto nodes = h.accessible_nodes();
  EXPECT_TRUE(has_node(nodes, QAccessible::StaticText, "Edit profile"));
  EXPECT_TRUE(has_node(nodes, QAccessible::CheckBox, "Kids profile"));
  EXPECT_TRUE(has_node(nodes, QAccessible::EditableText, "Name"));
  EXPECT_TRUE(has_node(nodes, QAccessible::Button, "Save"));
  EXPECT_TRUE(has_node(nodes, QAccessible::Button, "Cancel"));
  EXPECT_TRUE(has_node(nodes, QAccessible::Button, "Give it a PIN"));
}

TEST_F(Section, SwatchesAndKidsRowWriteTheWindowAndRaiseNothing) {
  h.main_window().set_profile_editor_is_new(true);
  ASSERT_TRUE(load(1, true));
  QQuickItem* fifth = h.find("swatch_4");
  ASSERT_TRUE(fifth);
  // Swatches repeat every 54, so the fifth starts 216 to the right of the first.
  EXPECT_NEAR(h.rect_in(fifth).x() - h.rect_in(h.find("swatch_0")).x(), 4 * 54, 0.01);
  EXPECT_EQ(h.colour(h.find("swatch_dot", fifth), "color"), QColor("#FB923C"));
  h.click_item(fifth);
  EXPECT_EQ(h.main_window().get_profile_editor_colour_index(), 4);
  EXPECT_EQ(outline_colour(h, "swatch_4"), QColor("#F2F2F0"));
  EXPECT_EQ(outline_colour(h, "swatch_0").alpha(), 0);
  h.click_item(h.find("editor_kids"));
  EXPECT_TRUE(h.main_window().get_profile_editor_kids());
  h.click_item(h.find("editor_kids"));
  EXPECT_FALSE(h.main_window().get_profile_editor_kids());
  // Colour and kids changes reach the window as property writes, with no callback involved.
  EXPECT_TRUE(raised.empty());

  QQuickItem* name = h.find("input", h.find("editor_name"));
  h.click_item(name);
  type_text(h.window(), "Sam");
  h.settle();
  EXPECT_EQ(h.main_window().get_profile_editor_name(), "Sam");
  // Set after typing on purpose: the field must still follow the window's property once the user
  // has edited it.
  h.main_window().set_profile_editor_name("Robin");
  EXPECT_EQ(h.get(name, "text").toString(), "Robin");
}

TEST_F(Section, OwnPinRowHasOneButtonWithoutAPinAndTwoWithOne) {
  h.main_window().set_profile_editor_is_new(false);
  ASSERT_TRUE(load(2, true));
  QQuickItem* own = h.find("own_pin_button");
  ASSERT_TRUE(own);
  EXPECT_EQ(h.get(own, "text").toString(), "Give it a PIN");
  EXPECT_FALSE(h.loaded("remove_pin_button"));
  // Changed while the editor is open: the same first button must switch its caption and the second
  // must appear without a reload.
  h.main_window().set_profile_editor_has_pin(true);
  h.settle();
  EXPECT_EQ(h.get(own, "text").toString(), "Change its PIN");
  QQuickItem* remove = h.loaded("remove_pin_button");
  ASSERT_TRUE(remove);
  // The row places the new pill with its next polish.
  KR_EXPECT_SOON(std::abs(h.rect_in(remove).left() - h.rect_in(own).right() - 10) < 0.01);
  EXPECT_EQ(h.rect_in(own).height(), 44);
  h.click_item(own);
  h.click_item(remove);
  h.click_item(h.find("editor_save"));
  h.click_item(h.find("editor_cancel"));
  // One entry per click, in click order, shows that no button raises another's callback or raises
  // twice. Cancel is the one that records "close".
  EXPECT_EQ(raised, (std::vector<std::string>{"set_pin", "remove_pin", "save", "close"}));
}

}  // namespace
}  // namespace kr::test
