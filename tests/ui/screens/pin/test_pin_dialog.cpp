// The PIN dialog in-process: its parts and buttons in each mode, the card's size, the keys of its key scope
// and of the code field, the marks, the keypad's ids, colours and clicks, "Continue", and the walk that
// looks for a typed PIN in everything the window and a screen reader hold.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QMetaProperty>
#include <QTest>
#include <functional>

#include "component_harness.h"

namespace kr::test {
namespace {

// Each channel, alpha included, may be one step off, so a rounded or just-finished blend still
// matches. Alpha counts because many colours here are white and differ only in it.
bool near(const QColor& a, const QColor& b) {
  return std::abs(a.red() - b.red()) <= 1 && std::abs(a.green() - b.green()) <= 1 &&
         std::abs(a.blue() - b.blue()) <= 1 && std::abs(a.alpha() - b.alpha()) <= 1;
}

// One harness plus a log of what the dialog raised. It is apart from the fixture so that a test
// looping over modes can build a fresh dialog and an empty log for each. The callbacks set in
// load() hold this, so an object must stay where it is once loaded.
struct PinDialogRun {
  // The dialog over an item that counts the keys that get past it. Mode 2 is the parental guard, 5 the
  // recovery code.
  QQuickItem* load(int mode, const QString& hint = "4 to 8 digits", const QString& error = {}) {
    // The properties are set and the callbacks connected before the QML loads, so the dialog's
    // first layout already has its final texts and mode.
    MainWindow& w = h.main_window();
    w.set_pin_prompt_title("Choose a parental PIN");
    w.set_pin_prompt_hint(hint);
    w.set_pin_prompt_error(error);
    // Just 2 and 5 are told apart here. With 0, 1 or 3 both flags stay false, which gives the
    // keypad with "Cancel" alone.
    w.set_pin_prompt_mode_is_2(mode == 2);
    w.set_pin_prompt_mode_is_5(mode == 5);
    // The log keeps the order across all four callbacks. The text follows one blank unchanged, so
    // a submitted code that starts with a blank shows up with two.
    w.on_press_pin_key([this](const QString& k) { raised.push_back("key " + k.toStdString()); });
    w.on_submit_pin([this](const QString& t) { raised.push_back("submit " + t.toStdString()); });
    w.on_cancel_pin_prompt([this] { raised.push_back("cancel"); });
    w.on_forgot_pin([this] { raised.push_back("forgot"); });
    QQuickItem* root = h.load_qml(
        "Item { width: 1440; height: 860; property int keys: 0\n"
        " Keys.onPressed: keys++\n"
        " PinDialog { objectName: 'dialog'; anchors.fill: parent } }",
        {1440, 860});
    h.settle();
    return root;
  }
  QQuickItem* dialog() const { return h.find("dialog"); }
  QQuickItem* card() const { return h.find("card"); }
  // The column's parts that exist, top to bottom.
  std::vector<std::string> parts() const {
    // A loader can be found by name even when it has loaded nothing, so a loader counts only if
    // loaded() returns its item. Plain items count as soon as they exist.
    std::vector<std::string> out;
    for (const char* name :
         {"pin_title", "pin_hint", "pin_marks", "pin_code", "pin_error", "pin_keypad", "pin_actions"}) {
      QQuickItem* item = h.find(name);
      const bool loader = item && item->inherits("QQuickLoader");
      if (item && (!loader || h.loaded(name))) out.push_back(name);
    }
    return out;
  }
  // "Cancel" is listed without a lookup. PartsAndButtonsByMode finds it by its own id when it
  // measures the row.
  std::vector<std::string> buttons() const {
    std::vector<std::string> out;
    for (const auto& [name, text] : std::vector<std::pair<const char*, const char*>>{{"pin_continue", "Continue"},
                                                                                     {"pin_forgot", "Forgot the PIN?"}})
      if (h.loaded(name)) out.push_back(text);
    out.push_back("Cancel");
    return out;
  }
  // The id is the part after the prefix: "5" finds pin_key_5 and "back" finds pin_key_back.
  QQuickItem* key(const char* id) const { return h.find(QString("pin_key_") + id); }
  int keys_past(QQuickItem* outer) const { return outer->property("keys").toInt(); }

  ComponentHarness h;
  std::vector<std::string> raised;
};
struct PinDialogTest : PinDialogRun, testing::Test {};

// Typed into the window as key presses, one character at a time.
void type_text(QWindow* window, const QString& text) {
  // The keys go to the window, so whichever item has the active focus gets them. toLatin1() limits
  // the text to Latin-1 characters.
  for (QChar c : text) QTest::keyClick(window, c.toLatin1());
}

TEST_F(PinDialogTest, PartsAndButtonsByMode) {
  struct Case {
    int mode;
    std::vector<std::string> parts;
    std::vector<std::string> buttons;
  };
  const std::vector<std::string> keypad_parts = {"pin_title", "pin_hint",   "pin_marks",
                                                 "pin_error", "pin_keypad", "pin_actions"};
  for (const Case& c : std::vector<Case>{
           {0, keypad_parts, {"Cancel"}},
           {2, keypad_parts, {"Forgot the PIN?", "Cancel"}},
           {5, {"pin_title", "pin_hint", "pin_code", "pin_error", "pin_actions"}, {"Continue", "Cancel"}}}) {
    SCOPED_TRACE("mode " + std::to_string(c.mode));
    PinDialogRun t;
    ASSERT_TRUE(t.load(c.mode, "A hint", "Wrong PIN. 4 tries left."));
    EXPECT_EQ(t.parts(), c.parts);
    EXPECT_EQ(t.buttons(), c.buttons);
    // Top-down from 30 px, 18 px apart, each at x 30 and 340 wide; the card as high as they ask, centred.
    double y = 30;
    double expected_height = 30;
    for (const std::string& name : c.parts) {
      // Positions are taken relative to the card, so the figures hold wherever the card sits in
      // the window.
      QQuickItem* item = t.h.find(QString::fromStdString(name));
      const QRectF r = t.h.rect_in(item, t.card());
      EXPECT_NEAR(r.y(), y, 0.01) << name;
      EXPECT_NEAR(r.x(), 30, 0.01) << name;
      EXPECT_NEAR(r.width(), 340, 0.01) << name;
      y += r.height() + 18;
      expected_height += r.height() + 18;
    }
    // The loop adds a gap after the last part too. Taking off that 18 and adding 30 turns it into
    // the bottom margin, so the sum is 30 + all heights + 18 between neighbours + 30.
    expected_height += 30 - 18;
    const QRectF card = t.h.rect_in(t.card());
    EXPECT_NEAR(card.height(), expected_height, 0.01);
    // The 340 px column plus 30 px on either side. The centre expected below, 720 and 430, is half
    // of the 1440 by 860 item.
    EXPECT_EQ(card.width(), 400);
    EXPECT_NEAR(card.center().x(), 720, 0.01);
    EXPECT_NEAR(card.center().y(), 430, 0.01);
    // The row is centred: "Cancel" alone sits in the middle, a pair 10 px apart.
    QQuickItem* cancel = t.h.find("pin_cancel");
    const QRectF x = t.h.rect_in(cancel, t.card());
    EXPECT_EQ(x.height(), 44);
    if (c.buttons.size() == 1) {
      EXPECT_NEAR(x.center().x(), 200, 0.01);
    } else {
      // The button beside "Cancel" depends on the mode: "Continue" in 5, "Forgot the PIN?" in 2.
      // Its right edge must lie 10 px left of "Cancel", and the middle of the pair at 200, half
      // the card's width.
      QQuickItem* first = t.h.loaded(c.mode == 5 ? "pin_continue" : "pin_forgot");
      const QRectF f = t.h.rect_in(first, t.card());
      EXPECT_NEAR(x.left() - f.right(), 10, 0.01);
      EXPECT_NEAR((f.left() + x.right()) / 2, 200, 0.01);
    }
  }
}

TEST_F(PinDialogTest, EmptyHintAndErrorTakeNoRoom) {
  ASSERT_TRUE(load(0, "", ""));
  EXPECT_EQ(parts(), (std::vector<std::string>{"pin_title", "pin_marks", "pin_keypad", "pin_actions"}));
  // The title's height depends on the font, so it is measured. The marks must follow it after a
  // single gap of 18, which shows that an empty hint leaves no second gap behind.
  const double title = h.find("pin_title")->height();
  EXPECT_NEAR(h.rect_in(h.find("pin_marks"), card()).y(), 30 + title + 18, 0.01);
  // Top to bottom: margin, title, gap, marks 20, gap, keypad 308, gap, buttons 44, margin. Without
  // the title that is 486 px.
  EXPECT_NEAR(card()->height(), 30 + title + 18 + 20 + 18 + 308 + 18 + 44 + 30, 0.01);
  // A two-line error makes the card taller by both lines and the spacing, still centred.
  const double before = card()->height();
  h.main_window().set_pin_prompt_error(
      "Too many wrong PINs were typed in a row, so the keypad rests for a while. Try again in 30 s.");
  h.settle();
  QQuickItem* error = h.loaded("pin_error");
  ASSERT_TRUE(error);
  // Makes sure that the text really wraps at the column's width; otherwise the height check below
  // would cover a one-line error only.
  EXPECT_GE(h.get(error, "lineCount").toInt(), 2);
  KR_EXPECT_SOON(std::abs(card()->height() - (before + error->height() + 18)) < 0.01);
  EXPECT_NEAR(h.rect_in(card()).center().y(), 430, 0.01);
}

TEST_F(PinDialogTest, KeysOfTheKeyScope) {
  QQuickItem* outer = load(0);
  ASSERT_TRUE(outer);
  // Both Return and Enter arrive as "ok" and Backspace as "back". A letter is passed on as "key
  // a", so sorting out non-digits is left to whoever handles the callback.
  for (Qt::Key k : {Qt::Key_5, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Backspace, Qt::Key_A})
    QTest::keyClick(h.window(), k);
  QTest::keyClick(h.window(), Qt::Key_Escape);
  h.settle();
  EXPECT_EQ(raised, (std::vector<std::string>{"key 5", "key ok", "key ok", "key back", "key a", "cancel"}));
  EXPECT_EQ(keys_past(outer), 0) << "every key stays with the dialog";
}

TEST_F(PinDialogTest, EscapeCancelsOnceInEveryMode) {
  for (int mode : {0, 1, 2, 3, 5}) {
    // A new dialog for each mode, so a log of exactly one "cancel" proves that Escape was raised
    // once. In mode 5 the code field holds the focus, so there the key has to get out of a text
    // input first.
    PinDialogRun t;
    QQuickItem* outer = t.load(mode);
    ASSERT_TRUE(outer);
    QTest::keyClick(t.h.window(), Qt::Key_Escape);
    t.h.settle();
    EXPECT_EQ(t.raised, std::vector<std::string>{"cancel"}) << "mode " << mode;
    EXPECT_EQ(t.keys_past(outer), 0);
  }
}

TEST_F(PinDialogTest, RecoveryModeRefusesDigitsAndSendsTheCodeAsTyped) {
  QQuickItem* outer = load(5);
  ASSERT_TRUE(outer);
  QQuickItem* input = h.find("pin_code_input");
  ASSERT_TRUE(input);
  EXPECT_TRUE(input->hasActiveFocus()) << "the field has the keys at once";
  // Blanks at both ends and mixed case show that the field neither trims nor changes the case of
  // what was typed.
  type_text(h.window(), " r4hn8-DC3vp ");
  h.settle();
  EXPECT_EQ(h.main_window().get_pin_prompt_entered(), " r4hn8-DC3vp ") << "bound both ways";
  QTest::keyClick(h.window(), Qt::Key_Return);
  h.settle();
  // Two blanks after "submit": one from the log's own prefix, one from the start of the code.
  EXPECT_EQ(raised, std::vector<std::string>{"submit  r4hn8-DC3vp "});
  raised.clear();
  // The application empties the field, even while it has the focus.
  h.main_window().set_pin_prompt_entered("");
  h.settle();
  EXPECT_EQ(h.get(input, "text").toString(), "");
  // The key scope itself refuses digits in this mode: they go on and raise nothing.
  const int past = keys_past(outer);
  // Giving a focus scope the active focus hands it on to the child that holds the scope's focus.
  // The field must therefore give that up first, or it would take the next keys again.
  h.set(input, "focus", false);
  dialog()->forceActiveFocus();
  ASSERT_FALSE(input->hasActiveFocus());
  QTest::keyClick(h.window(), Qt::Key_7);
  QTest::keyClick(h.window(), Qt::Key_Return);
  h.settle();
  EXPECT_TRUE(raised.empty());
  // Counted from the value before the two keys, since earlier typing may have moved the counter.
  // The 7 and Return each reach the outer item, hence 2 more.
  EXPECT_EQ(keys_past(outer), past + 2);
}

TEST_F(PinDialogTest, ContinueSendsTheCodeAsItStandsAtTheClick) {
  ASSERT_TRUE(load(5));
  // A user's edit comes first, then the application overwrites it. The click must send the later
  // value, not "abc".
  type_text(h.window(), "abc");
  h.main_window().set_pin_prompt_entered("R4HN8-DC3VP");
  h.settle();
  h.click_item(h.loaded("pin_continue"));
  h.main_window().set_pin_prompt_entered("");
  h.settle();
  // An empty code is sent as well: the dialog does not hold back "Continue", so the handler has to
  // deal with an empty text.
  h.click_item(h.loaded("pin_continue"));
  EXPECT_EQ(raised, (std::vector<std::string>{"submit R4HN8-DC3VP", "submit "}));
}

TEST_F(PinDialogTest, ButtonsRaiseTheirCallbacks) {
  ASSERT_TRUE(load(2));
  h.click_item(h.loaded("pin_forgot"));
  h.click_item(h.find("pin_cancel"));
  // A click beside the card does nothing.
  h.click({40, 40});
  // Just two entries: the card spans x 520 to 920, so the click at 40, 40 landed on the backdrop.
  EXPECT_EQ(raised, (std::vector<std::string>{"forgot", "cancel"}));
  EXPECT_EQ(h.main_window().get_pin_prompt_open(), false) << "the dialog never closes itself";
}

TEST_F(PinDialogTest, MarksByLength) {
  struct Case {
    int length;
    int least;  // the first entry's length while it is typed again, else 0
    // The largest of 4, the length and least: length 2 with least 8 gives 8 marks, length 5 with
    // least 4 gives 5.
    int marks;
    // Filled from the left, as many as the length; a length of -1 fills none.
    int filled;
  };
  // All cases run on one dialog, so the row also has to shrink and empty again, as when going from
  // length 6 to -1.
  ASSERT_TRUE(load(0));
  for (const Case& c : std::vector<Case>{
           {0, 0, 4, 0}, {3, 0, 4, 3}, {6, 0, 6, 6}, {-1, 0, 4, 0}, {0, 6, 6, 0}, {2, 8, 8, 2}, {5, 4, 5, 5}}) {
    h.main_window().set_pin_prompt_length(c.length);
    h.main_window().set_pin_prompt_marks(c.least);
    h.settle();
    const auto marks = h.find_all("pin_mark");
    // Stops here on a wrong count, because the loop below indexes the list up to the expected
    // number.
    ASSERT_EQ(static_cast<int>(marks.size()), c.marks) << "length " << c.length << " least " << c.least;
    for (int i = 0; i < c.marks; ++i) {
      const bool filled = i < c.filled;
      KR_EXPECT_SOON(near(h.colour(marks[i], "color"), filled ? QColor("#F2F2F0") : QColor(0, 0, 0, 0)));
      const QObject* border = h.get(marks[i], "border").value<QObject*>();
      KR_EXPECT_SOON(near(h.colour(border, "color"), filled ? QColor("#F2F2F0") : QColor(255, 255, 255, 0x29)));
      EXPECT_EQ(marks[i]->size(), QSizeF(14, 14));
    }
  }
  h.main_window().set_pin_prompt_marks(0);
  h.main_window().set_pin_prompt_length(4);
  h.settle();
  // The first mark's x follows from centring: four marks of 14 px with 14 px gaps take 98 px, and
  // (340 - 98) / 2 is 121.
  QQuickItem* row = h.loaded("pin_marks");
  // The row re-centres on its next layout pass, which a busy machine may not have run yet.
  KR_EXPECT_SOON(std::abs(h.rect_in(h.find_all("pin_mark").front(), row).x() - 121) < 0.01);
  const double four = h.rect_in(h.find_all("pin_mark").front(), row).x();
  h.main_window().set_pin_prompt_length(5);
  h.settle();
  EXPECT_EQ(h.find_all("pin_mark").size(), 5u);
  // A fifth mark adds 28 px, its own width and one gap. Half of that goes to the left, so the
  // first mark moves from 121 to 107.
  KR_EXPECT_SOON(std::abs(h.rect_in(h.find_all("pin_mark").front(), row).x() - (four - 14)) < 0.01);
}

TEST_F(PinDialogTest, KeypadLayoutAndIds) {
  ASSERT_TRUE(load(0));
  QQuickItem* pad = h.loaded("pin_keypad");
  ASSERT_TRUE(pad);
  EXPECT_EQ(pad->size(), QSizeF(340, 308));
  // Row by row, three to a row; the index in this list gives the place in the grid.
  const std::vector<const char*> ids = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "back", "0", "ok"};
  std::vector<std::string> expected;
  for (size_t i = 0; i < ids.size(); ++i) {
    QQuickItem* k = key(ids[i]);
    ASSERT_TRUE(k) << ids[i];
    // Column i % 3 and row i / 3, in whole numbers. "ok" has index 11, so column 2 and row 3: x 54
    // + 164 = 218 and y 240. Its bottom edge is then 308, the pad's height.
    EXPECT_EQ(h.rect_in(k, pad), QRectF(54 + 82 * (i % 3), 80 * (i / 3), 68, 68)) << ids[i];
    // A corner of the square outside the drawn circle counts.
    h.click(h.rect_in(k).topLeft() + QPointF(2, 2));
    // The point clicked is 32 px from the key's centre both ways, about 45 px in a straight line,
    // while a circle fitting the square reaches 34.
    expected.push_back(std::string("key ") + ids[i]);
  }
  EXPECT_EQ(raised, expected);
  // Centred in the key: (68 - 22) / 2 is 23.
  EXPECT_EQ(h.rect_in(h.find("pin_key_icon", key("back")), key("back")), QRectF(23, 23, 22, 22));
}

TEST_F(PinDialogTest, APressReleasedOutsideAKeyRaisesNothing) {
  ASSERT_TRUE(load(0));
  QQuickItem* five = key("5");
  const QPoint in = h.rect_in(five).center().toPoint();
  QTest::mousePress(h.window(), Qt::LeftButton, {}, in);
  // Waiting for the pressed colour shows that the key took the press before the pointer leaves it.
  KR_EXPECT_SOON(near(h.colour(five, "color"), QColor(255, 255, 255, 0x1F)));
  // 300 px down from the middle of "5" is 14 px below the card's bottom edge, so no other key or
  // button is under the release.
  QTest::mouseMove(h.window(), in + QPoint(0, 300));
  QTest::mouseRelease(h.window(), Qt::LeftButton, {}, in + QPoint(0, 300));
  h.settle();
  EXPECT_TRUE(raised.empty());
  KR_EXPECT_SOON(near(h.colour(five, "color"), QColor(255, 255, 255, 0x0A)));
}

TEST_F(PinDialogTest, OkKeepsItsColourUnderThePointerAndFollowsTheAccent) {
  ASSERT_TRUE(load(0));
  QQuickItem* ok = key("ok");
  QQuickItem* two = key("2");
  const QColor accent = h.theme().accent();
  // "2" is hovered first to show that hovering does change an ordinary key; without that, an
  // unchanged "ok" would prove little.
  h.hover(h.rect_in(two).center());
  KR_EXPECT_SOON(near(h.colour(two, "color"), QColor(255, 255, 255, 0x12)));
  h.hover(h.rect_in(ok).center());
  // A fixed wait, because a colour that should not change cannot be waited for: a check made at
  // once would pass before any fade had begun.
  h.wait(300);
  EXPECT_TRUE(near(h.colour(ok, "color"), accent)) << h.colour(ok, "color").name().toStdString();
  KR_EXPECT_SOON(near(h.colour(two, "color"), QColor(255, 255, 255, 0x0A)));
  QQuickItem* label = h.find("pin_key_label", ok);
  EXPECT_EQ(h.colour(label, "color"), h.theme().accent_text());
  // The accent changes while the dialog is shown, and the key must follow without a reload.
  h.theme().set_accent(QColor("#60A5FA"));
  KR_EXPECT_SOON(near(h.colour(ok, "color"), QColor("#60A5FA")));
}

TEST_F(PinDialogTest, WhatAScreenReaderFinds) {
  ASSERT_TRUE(load(2, "Settings are protected", "Wrong PIN. 4 tries left."));
  // Three filled marks, so there is something in the row that a screen reader could wrongly be
  // given.
  h.main_window().set_pin_prompt_length(3);
  h.settle();
  std::vector<AccessibleNode> nodes = h.accessible_nodes();
  const auto text = [](const char* s) { return AccessibleNode{QAccessible::StaticText, s}; };
  std::vector<AccessibleNode> expected = {text("Choose a parental PIN"), text("Settings are protected"),
                                          text("Wrong PIN. 4 tries left.")};
  // The digits and "OK" are read as plain text. "0" follows "9" directly because the back key
  // between them has no node.
  for (const char* k : {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "OK"}) expected.push_back(text(k));
  // Each button gives two nodes, the button itself and the label inside it, in the order of the
  // row.
  expected.insert(expected.end(), {{QAccessible::Button, "Forgot the PIN?"},
                                   text("Forgot the PIN?"),
                                   {QAccessible::Button, "Cancel"},
                                   text("Cancel")});
  // Nothing for the marks, the back key or the backdrop: no unnamed nodes at all.
  EXPECT_EQ(nodes, expected);
}

// Every text a screen reader or the window's interface holds, for the walk below.
std::vector<QString> everything_readable(ComponentHarness& h) {
  std::vector<QString> out;
  std::function<void(QAccessibleInterface*)> visit = [&](QAccessibleInterface* iface) {
    // All four texts are gathered, since a value could turn up in a description or help text as
    // well as in a name.
    for (QAccessible::Text t : {QAccessible::Name, QAccessible::Description, QAccessible::Value, QAccessible::Help})
      out.push_back(iface->text(t));
    if (QAccessibleTextInterface* text = iface->textInterface()) out.push_back(text->text(0, text->characterCount()));
    if (QAccessibleValueInterface* value = iface->valueInterface()) out.push_back(value->currentValue().toString());
    for (int i = 0; i < iface->childCount(); ++i)
      if (QAccessibleInterface* child = iface->child(i)) visit(child);
  };
  if (QAccessibleInterface* w = QAccessible::queryAccessibleInterface(h.window())) visit(w);
  const auto properties = [&](const QObject* o) {
    const QMetaObject* meta = o->metaObject();
    // propertyCount() includes inherited properties. A value that has no text form reads as an
    // empty string, which does no harm to the search.
    for (int i = 0; i < meta->propertyCount(); ++i) out.push_back(meta->property(i).read(o).toString());
  };
  properties(&h.main_window());
  std::function<void(QQuickItem*)> items = [&](QQuickItem* item) {
    properties(item);
    for (QQuickItem* child : item->childItems()) items(child);
  };
  // Goes by child items from the window's root, so items without an accessible node are covered
  // too.
  items(h.window()->contentItem());
  return out;
}

TEST_F(PinDialogTest, ATypedPinIsFoundNowhere) {
  ASSERT_TRUE(load(2));
  // A controller as the application's: the digits stay in C++, only their count reaches the window.
  std::string digits;
  h.main_window().on_press_pin_key([&](const QString& k) {
    // Back on an empty PIN falls through to the next test, where its four characters rule it out;
    // "ok" is ruled out the same way.
    if (k == "back" && !digits.empty())
      digits.pop_back();
    else if (k.size() == 1 && k[0].isDigit())
      digits += k.toStdString();
    h.main_window().set_pin_prompt_length(static_cast<int>(digits.size()));
  });
  // Two digits by keyboard and two by click, so both ways of typing are covered.
  QTest::keyClick(h.window(), Qt::Key_2);
  QTest::keyClick(h.window(), Qt::Key_5);
  h.click_item(key("8"));
  h.click_item(key("0"));
  h.settle();
  // Without this the search below would also pass if no digit had arrived at all.
  ASSERT_EQ(digits, "2580");
  EXPECT_EQ(h.find_all("pin_mark").size(), 4u);
  // Looks for the four digits in a row within a single text; the keypad's own labels hold one
  // digit each and so do not match.
  for (const QString& text : everything_readable(h)) EXPECT_FALSE(text.contains("2580")) << text.toStdString();
}

}  // namespace
}  // namespace kr::test
