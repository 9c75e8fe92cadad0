// The window's overlays in-process: the dialog buttons and the modal frame, the notice bar, the two
// toasts, the message, recording and matching dialogs and the poster viewer, with their geometry, texts,
// states, the callbacks they raise and what a screen reader finds.
#include <gtest/gtest.h>

#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include "component_harness.h"
#include "record_model.h"

namespace kr::test {
namespace {

// Loads one overlay at a time into an in-process window, writes the main window's properties as
// the application would, sends real pointer and key events, and checks what comes back: item
// geometry, colours, callback counts, changed properties and accessible nodes. Items are looked up
// by object name, so renaming one in the QML breaks its lookup here. Each test, and each pass of a
// test's case table, builds its own harness, so no state carries over. After a write or an event
// the code settles or polls before reading, because layouts and fills reach their end values on
// later frames.
QPoint pt(QPointF p) { return p.toPoint(); }

// Animated fills end on the colour to within the rounding of the animation.
bool near(const QColor& a, const QColor& b) {
  // One step of difference is allowed in each channel, alpha included. Against #60A5FA, which is
  // (96, 165, 250), the colour (97, 164, 250) passes and (98, 165, 250) does not.
  return std::abs(a.red() - b.red()) <= 1 && std::abs(a.green() - b.green()) <= 1 &&
         std::abs(a.blue() - b.blue()) <= 1 && std::abs(a.alpha() - b.alpha()) <= 1;
}

// Leaves the button held and does not settle, so a caller can check the pressed look or move the
// pointer before calling release, perhaps at another point.
void press(ComponentHarness& h, QPointF at) { QTest::mousePress(h.window(), Qt::LeftButton, {}, pt(at)); }
// Ends what press began. It settles before returning, so a caller can read click counts and
// properties straight away.
void release(ComponentHarness& h, QPointF at) {
  QTest::mouseRelease(h.window(), Qt::LeftButton, {}, pt(at));
  h.settle();
}

// Fetches the accessible tree anew on each call and needs an exact match of both role and name.
// True means at least one such node; duplicates are not noticed.
bool has_node(const ComponentHarness& h, QAccessible::Role role, const QString& name) {
  for (const AccessibleNode& n : h.accessible_nodes())
    if (n.role == role && n.name == name) return true;
  return false;
}

// Pads the index to three decimal digits: row 0 is "guide.000" and row 299 is "guide.299". Zero
// gives a model without rows, which the matching dialog's tests use for a search that finds
// nothing.
std::shared_ptr<QAbstractItemModel> string_rows(int n) {
  std::vector<QString> rows;
  for (int i = 0; i < n; ++i) rows.push_back(QString("guide.%1").arg(i, 3, 10, QChar('0')));
  return std::make_shared<RecordListModel<QString>>(std::move(rows));
}

TEST(DialogButton, FillsByVariantAndPointerState) {
  // One row per look: the accent in force and the fill expected at rest, under the pointer and
  // while pressed.
  struct Case {
    bool primary;
    QString accent;
    QColor normal, hover, pressed;
  };
  // The primary fill starts from the accent, so two accents are tried. Its pressed channels are
  // about the normal ones divided by 1.12: 96, 165, 250 become 86, 147, 223. The secondary fill is
  // white at alpha 18, 31 and 43 of 255, and runs with a blue accent to show that it takes nothing
  // from it.
  for (const Case& c : std::vector<Case>{
           {true, "#F2F2F0", QColor("#F2F2F0"), QColor("#FFFFFF"), QColor("#D8D8D6")},
           {true, "#60A5FA", QColor("#60A5FA"), QColor("#68B2FF"), QColor("#5693DF")},
           {false, "#60A5FA", QColor(255, 255, 255, 0x12), QColor(255, 255, 255, 0x1F), QColor(255, 255, 255, 0x2B)}}) {
    SCOPED_TRACE((c.primary ? "primary on " : "secondary on ") + c.accent.toStdString());
    // A new harness for each case keeps the accent and the pointer's place of the previous case
    // out of this one.
    ComponentHarness h;
    h.theme().set_accent(QColor(c.accent));
    QQuickItem* b = h.load("DialogButton", {{"text", "Watch now"}, {"primary", c.primary}, {"x", 20.0}, {"y", 20.0}});
    ASSERT_TRUE(b);
    // The fill is animated, so the check polls until the colour arrives instead of reading it
    // once. The three states follow one another at the same point: rest, hover, press.
    KR_EXPECT_SOON(near(h.colour(b, "color"), c.normal)) << h.colour(b, "color").name(QColor::HexArgb).toStdString();
    const QPointF mid = h.rect_in(b).center();
    h.hover(mid);
    KR_EXPECT_SOON(near(h.colour(b, "color"), c.hover)) << h.colour(b, "color").name(QColor::HexArgb).toStdString();
    press(h, mid);
    KR_EXPECT_SOON(near(h.colour(b, "color"), c.pressed)) << h.colour(b, "color").name(QColor::HexArgb).toStdString();
    release(h, mid);
    QQuickItem* label = h.loaded("pill_caption");
    ASSERT_TRUE(label);
    EXPECT_EQ(ComponentHarness::font_weight(label), c.primary ? 700 : 600);
    EXPECT_NEAR(ComponentHarness::font_px(label), 14, 0.01);
    // A primary caption takes the theme's text colour for the accent, so it changes with the
    // accent; a secondary caption has a fixed light colour.
    EXPECT_EQ(h.colour(label, "color"), c.primary ? h.theme().accent_text() : QColor("#F2F2F0"));
    EXPECT_EQ(b->height(), 44);
    // The caption sets the width: 40 px are added to whatever the text measures, so a longer text
    // gives a wider button and the height stays 44.
    EXPECT_NEAR(b->width(), label->width() + 40, 1e-6);
  }
}

TEST(DialogButton, ARecordDotAndAClickOnlyWhenReleasedInside) {
  ComponentHarness h;
  // The buttons are 44 high and start at y 0 and 60, so they do not overlap and a point inside one
  // is outside the other.
  QQuickItem* root = h.load_qml(
      "Item { DialogButton { objectName: 'plain'; text: 'Record'; primary: true }"
      " DialogButton { objectName: 'dot'; y: 60; text: 'Record'; primary: true; record_dot: true } }");
  ASSERT_TRUE(root);
  QQuickItem* plain = h.find("plain");
  QQuickItem* dot = h.find("dot");
  // Both captions are the same, so the difference is what the dot costs. The caption has 16 + 17 +
  // 8 before it and 20 after it, 61 in all, against 40 on a plain button: 21 more.
  EXPECT_NEAR(dot->width() - plain->width(), 21, 1e-6);
  QQuickItem* icon = h.loaded("pill_icon", dot);
  ASSERT_TRUE(icon);
  // The icon is centred in the button's height: (44 - 17) / 2 = 13.5.
  EXPECT_EQ(h.rect_in(icon, dot), QRectF(16, 13.5, 17, 17));
  EXPECT_EQ(h.colour(icon, "tint"), QColor("#FF4D5E"));
  EXPECT_TRUE(h.get(icon, "filled").toBool());

  QSignalSpy clicked(dot, SIGNAL(clicked()));
  const QPointF in = h.rect_in(dot).center();
  // The second button spans y 60 to 104 with its middle at 82, so 200 further down is 282, well
  // clear of both buttons.
  const QPointF out = in + QPointF(0, 200);
  press(h, in);
  // The move comes between press and release so that the button sees the pointer leave while it is
  // held, as in a real drag away.
  QTest::mouseMove(h.window(), pt(out));
  release(h, out);
  EXPECT_EQ(clicked.count(), 0) << "released outside";
  h.click(in);
  // The spy still counts from before, so 1 means that the abandoned press added nothing and also
  // left the button able to take the next click.
  EXPECT_EQ(clicked.count(), 1);
  EXPECT_EQ(has_node(h, QAccessible::Button, "Record"), true);
  EXPECT_EQ(has_node(h, QAccessible::StaticText, "Record"), true);
}

// A dialog over an item that counts its taps, in a window of the given size.
QQuickItem* load_over_counter(ComponentHarness& h, const QString& dialog, QSizeF size) {
  // The counting item is declared first, so the dialog, a later sibling, lies above it and meets
  // the pointer first. The counter rises only for a tap that the dialog lets through. Tests find
  // the two by the names 'under' and 'dialog'.
  return h.load_qml(QString("Item { width: %1; height: %2\n"
                            " Item { objectName: 'under'; anchors.fill: parent; property int taps: 0\n"
                            "  TapHandler { onTapped: parent.taps++ } }\n"
                            " %3 { objectName: 'dialog'; anchors.fill: parent } }")
                        .arg(size.width())
                        .arg(size.height())
                        .arg(dialog),
                    size);
}

TEST(ModalFrame, OutsideClicksBlockAndCloseOnlyWhereTheDialogSaysSo) {
  // The closes flag tells whether a click outside the card closes the dialog; the message dialog
  // is the one that stays.
  struct Case {
    QString dialog;
    bool closes;
  };
  for (const Case& c :
       std::vector<Case>{{"MessageDialog", false}, {"RecordingDialog", true}, {"GuideMatchDialog", true}}) {
    SCOPED_TRACE(c.dialog.toStdString());
    ComponentHarness h;
    // The state of all three dialogs is set in each case although one is loaded, so the checks
    // below are the same whichever it is, and a dialog that touched another's state would show up.
    h.main_window().set_message_title("Title");
    h.main_window().set_custom_recording_open(true);
    h.main_window().set_matching_open(true);
    int dismissed = 0;
    // The callback counts and leaves the title alone, so the title check at the end shows whether
    // the dialog itself cleared it.
    h.main_window().on_dismiss_message([&] { ++dismissed; });
    ASSERT_TRUE(load_over_counter(h, c.dialog, {1280, 800}));
    QQuickItem* card = h.find("card");
    const QRectF r = h.rect_in(card);
    // Half of 1280 by 800: the card is centred in the area whatever its own size.
    EXPECT_NEAR(r.center().x(), 640, 1e-6);
    EXPECT_NEAR(r.center().y(), 400, 1e-6);

    // A press on the card's plain surface never closes.
    h.click({r.x() + 12, r.center().y()});
    EXPECT_TRUE(h.main_window().get_custom_recording_open());
    EXPECT_TRUE(h.main_window().get_matching_open());

    // The widest of these cards is 520, from x 380 to 900, so a point at 40, 40 lies on the dimmed
    // area and not on the card.
    h.click({40, 40});
    EXPECT_EQ(h.num(h.find("under"), "taps"), 0) << "nothing beneath sees the click";
    EXPECT_EQ(dismissed, 0);
    // The property is still true if the dialog stays and false if it closed, hence the negation.
    // The check is limited to the loaded dialog, since the other's property has nothing to change
    // it.
    if (c.dialog == "RecordingDialog") EXPECT_EQ(h.main_window().get_custom_recording_open(), !c.closes);
    if (c.dialog == "GuideMatchDialog") EXPECT_EQ(h.main_window().get_matching_open(), !c.closes);
    EXPECT_EQ(h.main_window().get_message_title(), "Title");
  }
}

// Escape closes each dialog from wherever its keys are: the dialog itself as it opens, or a field of it
// after digits were typed there.
TEST(ModalFrame, EscapeClosesEachDialogWhereverItsKeysAre) {
  // A null field leaves the keys wherever the dialog puts them on opening; otherwise the named
  // field gets the focus first.
  struct Case {
    QString dialog;
    const char* field;  // typed in before Escape, when set
  };
  for (const Case& c : std::vector<Case>{{"MessageDialog", nullptr},
                                         {"RecordingDialog", nullptr},
                                         {"RecordingDialog", "recording_start"},
                                         {"GuideMatchDialog", nullptr}}) {
    SCOPED_TRACE(c.dialog.toStdString() + (c.field ? " typing in " + std::string(c.field) : ""));
    ComponentHarness h;
    MainWindow& w = h.main_window();
    w.set_message_title("Title");
    w.set_custom_recording_open(true);
    w.set_matching_open(true);
    // The message dialog only raises a callback and the application clears the title, so the test
    // plays that part here. The other two dialogs write their own open property and need no
    // handler.
    w.on_dismiss_message([&] { w.set_message_title(""); });
    ASSERT_TRUE(load_over_counter(h, c.dialog, {1280, 800}));
    // Two lookups, because the item that takes the text is called "input" in more than one field;
    // the outer name picks the right one.
    if (c.field) h.find("input", h.find(c.field))->forceActiveFocus();
    // The digits go to whatever has the focus. Sending them in each case shows that keys pressed
    // earlier do not stop Escape from closing the dialog.
    for (char ch : std::string("12")) QTest::keyClick(h.window(), ch);
    QTest::keyClick(h.window(), Qt::Key_Escape);
    h.settle();
    if (c.dialog == "MessageDialog") EXPECT_EQ(w.get_message_title(), "");
    if (c.dialog == "RecordingDialog") EXPECT_FALSE(w.get_custom_recording_open());
    if (c.dialog == "GuideMatchDialog") EXPECT_FALSE(w.get_matching_open());
  }
}

TEST(ModalFrame, ACardLargerThanTheAreaOverhangsEqually) {
  ComponentHarness h;
  // The title and text are long so that the wrapped card ends up taller than the 150 px of the
  // area; the card's width does not depend on them.
  h.main_window().set_message_title("A title long enough to wrap over two lines of the card at its width");
  h.main_window().set_message_text("Line one\n\nLine three, and some more words to wrap the text as well.");
  QQuickItem* dialog = h.load("MessageDialog", {{"width", 300.0}, {"height", 150.0}}, {300, 150});
  ASSERT_TRUE(dialog);
  const QRectF r = h.rect_in(h.find("card"));
  EXPECT_EQ(r.width(), 480);
  EXPECT_GT(r.height(), 150);
  EXPECT_NEAR(-r.y(), r.bottom() - 150, 1e-6);
  // A card 480 wide, centred over 300, runs from -90 to 390 and so sticks out 90 on each side. The
  // height works the same way, without a fixed number since it depends on the text.
  EXPECT_NEAR(-r.x(), r.right() - 300, 1e-6);
  EXPECT_EQ(h.rect_in(h.find("card_shadow")), r);
  // Black at alpha 0xB8, 184 of 255, which covers about 72 % of what lies behind.
  EXPECT_EQ(h.colour(h.find("scrim"), "color"), QColor(0, 0, 0, 0xB8));
}

TEST(MessageDialog, TitleTextAndOkOnly) {
  ComponentHarness h;
  h.main_window().set_message_title("Write down your recovery code");
  int dismissed = 0;
  h.main_window().on_dismiss_message([&] { ++dismissed; });
  // The message text has not been set at this point, so the positions that follow are measured
  // with an empty body.
  QQuickItem* dialog = h.load("MessageDialog", {{"width", 1280.0}, {"height", 800.0}}, {1280, 800});
  ASSERT_TRUE(dialog);
  QQuickItem* card = h.find("card");
  QQuickItem* title = h.find("message_title");
  QQuickItem* body = h.find("message_body");
  QQuickItem* ok = h.find("message_ok");
  // An empty text keeps its cell and both gaps.
  EXPECT_EQ(h.rect_in(title, card).topLeft(), QPointF(30, 30));
  EXPECT_NEAR(h.rect_in(body, card).y(), 30 + title->height() + 16, 1e-6);
  EXPECT_NEAR(h.rect_in(ok, card).y(), 30 + title->height() + 16 + body->height() + 16, 1e-6);
  // The 136 is all that is not text: 30 of padding at the top and the bottom, two gaps of 16 and
  // the button's 44.
  EXPECT_NEAR(card->height(), title->height() + body->height() + 136, 1e-6);
  // The card is 480 wide, so the button's right edge stops at the same 30 px of padding.
  EXPECT_NEAR(h.rect_in(ok, card).right(), 450, 1e-6);
  EXPECT_NEAR(ComponentHarness::font_px(title), 22, 0.01);
  EXPECT_EQ(ComponentHarness::font_weight(title), 700);

  // Text arrives: the card grows and stays centred.
  const double before = card->height();
  h.main_window().set_message_text(
      "ABCD-EFGH\n\nIf the PIN is forgotten, this code sets a new one. It is shown only now.");
  // The card's height follows the text through a new layout, so it has to settle before the new
  // height and centre are read.
  h.settle();
  EXPECT_GT(card->height(), before);
  EXPECT_NEAR(h.rect_in(card).center().y(), 400, 1e-6);
  EXPECT_TRUE(has_node(h, QAccessible::StaticText, "Write down your recovery code"));
  EXPECT_TRUE(has_node(h, QAccessible::StaticText, h.main_window().get_message_text()));
  EXPECT_TRUE(has_node(h, QAccessible::Button, "OK"));

  // Neither Return nor Enter counts as OK, and neither does the click outside the card that
  // follows, so the count must still be 0.
  for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) QTest::keyClick(h.window(), key);
  h.click({20, 20});
  EXPECT_EQ(dismissed, 0);
  h.click_item(ok);
  // The handler does not clear the title, so the dialog stays up after OK and the Escape below can
  // raise the callback a second time.
  EXPECT_EQ(dismissed, 1);
  // Escape closes it as OK does.
  QTest::keyClick(h.window(), Qt::Key_Escape);
  EXPECT_EQ(dismissed, 2);
}

TEST(NoticeBar, PillAroundTheTextNearTheBottom) {
  ComponentHarness h;
  h.main_window().set_toast_text("Added to favourites");
  QQuickItem* root = h.load("NoticeBar", {}, {1280, 720});
  ASSERT_TRUE(root);
  QQuickItem* bar = h.find("notice_bar");
  QQuickItem* text = h.find("notice_text");
  // The text lies 22 px in from each end, which makes the 44.
  EXPECT_NEAR(bar->width(), text->width() + 44, 1e-6);
  EXPECT_EQ(bar->height(), 46);
  // The top is at 624 and the pill is 46 high, so it ends at 670, 50 px above the window's bottom.
  EXPECT_EQ(bar->y(), 720 - 96);
  EXPECT_NEAR(bar->x(), (1280 - bar->width()) / 2, 1e-6);
  EXPECT_NEAR(h.rect_in(text, bar).x(), 22, 1e-6);
  EXPECT_EQ(h.colour(h.find("notice_pill"), "color"), QColor("#F2F2F0"));
  EXPECT_EQ(h.colour(text, "color"), QColor("#0B0B0D"));
  EXPECT_TRUE(has_node(h, QAccessible::StaticText, "Added to favourites"));

  // A newer notice replaces the text in place; a long one overhangs a narrow window on both sides.
  h.main_window().set_toast_text(QString("A much longer notice ").repeated(14));
  h.settle();
  // The same item must still be there: a new text changes the bar and does not build another, so
  // the pointers taken above stay valid.
  EXPECT_EQ(h.find("notice_bar"), bar);
  EXPECT_NEAR(bar->width(), text->width() + 44, 1e-6);
  EXPECT_GT(bar->width(), 1280);
  // The bar stays centred when it is wider than the window. At a width of 1480 it would start at
  // -100 and end at 1380, 100 px beyond either edge.
  EXPECT_NEAR(-bar->x(), bar->x() + bar->width() - 1280, 1e-6);
}

TEST(Toasts, WidthPlaceAndStacking) {
  struct Case {
    double window_width;
    double reminder_width, reminder_x, notice_width, notice_x;
  };
  // In a wide window the toasts stop at 700 and 640 and are centred: (1280 - 700) / 2 = 290 and
  // (1280 - 640) / 2 = 320. In a window of 600 both shrink to 600 - 48 = 552, which leaves 24 on
  // each side.
  for (const Case& c : std::vector<Case>{{1280, 700, 290, 640, 320}, {600, 552, 24, 552, 24}}) {
    SCOPED_TRACE(c.window_width);
    ComponentHarness h;
    h.main_window().set_reminder_text("Starts at 20:30: Evening News on Alpha News");
    h.main_window().set_notice_text("3 new episodes of Lighthouse");
    QQuickItem* root = h.load_qml(
        "Item { anchors.fill: parent; ReminderToast { objectName: 'reminder' } NoticeToast { objectName: 'notice' } }",
        {c.window_width, 700});
    ASSERT_TRUE(root);
    // Both toasts use the same inner names, such as "toast", so each lookup starts from its own
    // outer item.
    QQuickItem* reminder = h.find("toast", h.find("reminder"));
    QQuickItem* notice = h.find("toast", h.find("notice"));
    // Near the bottom, clear of the passing notice (its pill ends 50 above the bottom) and of the page's
    // title at the top, which the reminder used to cover.
    EXPECT_EQ(h.rect_in(reminder), QRectF(c.reminder_x, 700 - 112 - 78, c.reminder_width, 78));
    // The reminder starts at 700 - 112 - 78 = 510. The notice ends 10 px above it, at 500, and
    // with its height of 74 starts at 426.
    EXPECT_EQ(h.rect_in(notice), QRectF(c.notice_x, 700 - 112 - 78 - 10 - 74, c.notice_width, 74));
    h.main_window().set_reminder_text("");
    h.settle();
    // With the reminder's text empty the notice moves down to 514 and ends at 588, where the
    // reminder ended before.
    EXPECT_EQ(notice->y(), 700 - 112 - 74) << "alone, the notice takes the lower place";

    // The line takes what the icon and the buttons leave.
    QQuickItem* text = h.find("toast_text", notice);
    QQuickItem* open = h.find("toast_primary", notice);
    QQuickItem* dismiss = h.find("toast_secondary", notice);
    // The 94 is 54 before the text, 12 between text and buttons, 12 between the two buttons and 16
    // at the right edge. In a narrow toast the width stops at zero and does not turn negative.
    EXPECT_NEAR(text->width(), std::max(0.0, c.notice_width - 94 - open->width() - dismiss->width()), 1e-6);
    EXPECT_EQ(h.rect_in(text, notice), QRectF(54, 16, text->width(), 42));
    EXPECT_NEAR(dismiss->x() + dismiss->width(), c.notice_width - 16, 1e-6);
    EXPECT_NEAR(open->x() + open->width(), dismiss->x() - 12, 1e-6);
    // The icon is centred in the height, (74 - 22) / 2 = 26, and ends at x 42, 12 px before the
    // text.
    EXPECT_EQ(h.rect_in(h.find("toast_icon", notice), notice), QRectF(20, 26, 22, 22));
  }
}

TEST(Toasts, ButtonsRaiseTheirCallbacks) {
  ComponentHarness h;
  h.main_window().set_reminder_text("On now: Evening News on Alpha News");
  h.main_window().set_notice_text("1 new episode of Lighthouse");
  int watch = 0, dismiss_reminder = 0, open = 0, dismiss_notice = 0;
  h.main_window().on_watch_reminded_programme([&] { ++watch; });
  h.main_window().on_dismiss_reminder([&] { ++dismiss_reminder; });
  h.main_window().on_open_notice([&] { ++open; });
  h.main_window().on_dismiss_notice([&] { ++dismiss_notice; });
  QQuickItem* root = h.load_qml(
      "Item { anchors.fill: parent; ReminderToast { objectName: 'reminder' } NoticeToast { objectName: 'notice' } }",
      {1280, 700});
  ASSERT_TRUE(root);
  h.click_item(h.find("toast_primary", h.find("reminder")));
  h.click_item(h.find("toast_secondary", h.find("reminder")));
  h.click_item(h.find("toast_primary", h.find("notice")));
  h.click_item(h.find("toast_secondary", h.find("notice")));
  // Comparing the four counts together exposes crossed wiring: a button that raised its
  // neighbour's callback would leave a 0 and a 2 here.
  EXPECT_EQ(std::vector<int>({watch, dismiss_reminder, open, dismiss_notice}), std::vector<int>({1, 1, 1, 1}));
  // The toast stays until the application empties its text.
  EXPECT_EQ(h.main_window().get_reminder_text(), "On now: Evening News on Alpha News");
  for (const char* name : {"Watch now", "Dismiss", "Open"}) EXPECT_TRUE(has_node(h, QAccessible::Button, name)) << name;
  EXPECT_TRUE(has_node(h, QAccessible::StaticText, "1 new episode of Lighthouse"));
}

TEST(RecordingDialog, ChipsFieldsAndButtons) {
  ComponentHarness h;
  MainWindow& w = h.main_window();
  w.set_custom_recording_channel("Alpha News");
  w.set_custom_recording_title("Alpha News");
  w.set_custom_recording_open(true);
  int records = 0;
  w.on_schedule_custom_recording([&] { ++records; });
  QQuickItem* dialog = h.load("RecordingDialog", {{"width", 1280.0}, {"height", 800.0}}, {1280, 800});
  ASSERT_TRUE(dialog);
  QQuickItem* card = h.find("card");
  EXPECT_EQ(card->width(), 520);
  // The 52 is the padding above and below the column together. The same amount off the card's
  // width of 520 gives the 468 that the button and error checks use.
  EXPECT_NEAR(card->height(), h.find("recording_column")->height() + 52, 1e-6);
  EXPECT_TRUE(has_node(h, QAccessible::StaticText, "Record Alpha News"));
  EXPECT_TRUE(has_node(h, QAccessible::EditableText, "Name"));
  EXPECT_TRUE(has_node(h, QAccessible::StaticText, "Empty: now"));
  EXPECT_TRUE(has_node(h, QAccessible::StaticText, "Length"));

  // The "2 h" chip writes its index; the application's write moves the selection.
  const auto chips = h.find_all("touch_area", h.find("recording_length"));
  // The chips come back in their order on screen, so a position in this list is also the index
  // that a click writes: chips[3] gives 3.
  ASSERT_EQ(chips.size(), 6u);
  h.click_item(chips[3]);
  EXPECT_EQ(w.get_custom_recording_length_index(), 3);
  h.click_item(h.find_all("touch_area", h.find("recording_repeat"))[2]);
  EXPECT_EQ(w.get_custom_recording_repeat_index(), 2);

  // Typing reaches the property at once; the application's write reaches the field.
  QQuickItem* start = h.find("input", h.find("recording_start"));
  // The click gives the field the focus; the keys below are sent to the window and go to the
  // focused item.
  h.click_item(start);
  for (char ch : std::string("20:30")) QTest::keyClick(h.window(), ch);
  h.settle();
  EXPECT_EQ(w.get_custom_recording_start_text(), "20:30");
  w.set_custom_recording_title("Late film");
  h.settle();
  EXPECT_EQ(h.get(h.find("input", h.find("recording_name")), "text").toString(), "Late film");

  QQuickItem* record = h.find("recording_record");
  QQuickItem* cancel = h.find("recording_cancel");
  EXPECT_NEAR(record->x() + record->width(), 468, 1e-6);
  EXPECT_NEAR(cancel->x() + cancel->width(), record->x() - 10, 1e-6);
  // The two buttons differ in who closes the dialog. Record raises the callback and leaves the
  // dialog open, so the application can refuse and keep the entries on screen; Cancel writes the
  // open property itself and raises nothing.
  h.click_item(record);
  EXPECT_EQ(records, 1);
  EXPECT_TRUE(w.get_custom_recording_open()) << "the application closes it";
  h.click_item(cancel);
  EXPECT_FALSE(w.get_custom_recording_open());
  EXPECT_EQ(w.get_custom_recording_start_text(), "20:30") << "the entries stay";
  EXPECT_EQ(records, 1);
}

TEST(RecordingDialog, SaysWhatWentWrongAboveItsButtons) {
  ComponentHarness h;
  MainWindow& w = h.main_window();
  w.set_custom_recording_channel("Alpha News");
  w.set_custom_recording_open(true);
  QQuickItem* dialog = h.load("RecordingDialog", {{"width", 1280.0}, {"height", 800.0}}, {1280, 800});
  ASSERT_TRUE(dialog);
  QQuickItem* card = h.find("card");
  QQuickItem* error = h.find("recording_error");
  QQuickItem* buttons = h.find("recording_buttons");
  QQuickItem* repeat = h.find("recording_repeat");
  // The height without an error is kept so that the end of the test can show that the card returns
  // to exactly this size.
  const double quiet_height = card->height();
  EXPECT_FALSE(error->isVisible());
  // The hidden error line takes neither its height nor a second gap, so the buttons sit a single
  // 16 px below the repeat field.
  EXPECT_NEAR(buttons->y(), repeat->y() + repeat->height() + 16, 1e-6) << "no room kept for a line not shown";

  const QString sentence = "The disk is full, so the recording could not be added; what you typed stays in the dialog.";
  w.set_custom_recording_error(sentence);
  // The column lays itself out again on a later frame.
  EXPECT_TRUE(h.wait_until([&] { return error->isVisible() && buttons->y() > repeat->y() + repeat->height() + 16; }));
  EXPECT_TRUE(has_node(h, QAccessible::StaticText, sentence));
  EXPECT_GT(error->y(), repeat->y() + repeat->height());
  // With the sentence shown there is a gap on both sides of it, so the buttons move down by its
  // height and one more gap.
  EXPECT_NEAR(buttons->y(), error->y() + error->height() + 16, 1e-6);
  // 468 is the column's width. The sentence has to wrap within it and make the card taller, not
  // wider.
  EXPECT_LE(error->width(), 468);
  EXPECT_GT(error->height(), 0);
  EXPECT_GT(card->height(), quiet_height) << "the card grows to hold the sentence, wrapped";
  EXPECT_NEAR(card->height(), h.find("recording_column")->height() + 52, 1e-6);

  w.set_custom_recording_error(QString());
  EXPECT_TRUE(h.wait_until([&] { return !error->isVisible() && card->height() == quiet_height; }));
  EXPECT_FALSE(has_node(h, QAccessible::StaticText, sentence));
  EXPECT_NEAR(card->height(), quiet_height, 1e-6);
}

TEST(GuideMatchDialog, CardHeightFollowsTheArea) {
  // The card is 620 high, or 80 less than the area if that is smaller: 900 gives 620, 700 gives
  // exactly 620 and 500 gives 420.
  for (const auto& [area, card] : std::vector<std::pair<double, double>>{{900, 620}, {700, 620}, {500, 420}}) {
    SCOPED_TRACE(area);
    ComponentHarness h;
    h.main_window().set_matching_rows(string_rows(5));
    QQuickItem* dialog = h.load("GuideMatchDialog", {{"width", 1280.0}, {"height", area}}, {1280, area});
    ASSERT_TRUE(dialog);
    const QRectF r = h.rect_in(h.find("card"));
    EXPECT_EQ(r, QRectF(380, (area - card) / 2, 520, card));
    // The list takes what the other rows leave; the buttons end 26 px above the card's bottom.
    QQuickItem* buttons = h.find("match_buttons");
    EXPECT_NEAR(h.rect_in(buttons).bottom(), r.bottom() - 26, 1e-6);
    EXPECT_GE(h.find("match_list")->height(), 50);
  }
}

TEST(GuideMatchDialog, SearchPlaceholderHintAndChoices) {
  ComponentHarness h;
  MainWindow& w = h.main_window();
  w.set_matching_channel_name("Alpha News");
  w.set_matching_current_text("Matched automatically to alpha");
  w.set_matching_rows(string_rows(300));
  w.set_matching_open(true);
  std::vector<QString> searches;
  std::vector<int> choices;
  // Plays the application's part of the search: up to two characters find three rows and more find
  // none. So "b" and "bb" keep a list, "bbc" empties it, and clearing the field fills it again.
  // The model is replaced from inside the callback, while the dialog is still handling the key.
  w.on_filter_guide_channels([&](const QString& t) {
    searches.push_back(t);
    w.set_matching_rows(string_rows(t.size() > 2 ? 0 : 3));
  });
  w.on_choose_guide_channel([&](int row) { choices.push_back(row); });
  QQuickItem* dialog = h.load("GuideMatchDialog", {{"width", 1280.0}, {"height", 800.0}}, {1280, 800});
  ASSERT_TRUE(dialog);
  QQuickItem* input = h.find("match_search_input");
  EXPECT_TRUE(input->hasActiveFocus()) << "the keys go to the search at once";
  // The border is an object held by a property and not an item, so it has to be read through the
  // box before its colour can be.
  QObject* border = h.get(h.find("match_search_box"), "border").value<QObject*>();
  ASSERT_TRUE(border);
  EXPECT_EQ(h.colour(border, "color"), QColor(255, 255, 255, 0x59));
  EXPECT_TRUE(h.loaded("match_placeholder"));
  EXPECT_FALSE(h.loaded("match_empty_hint"));
  EXPECT_TRUE(has_node(h, QAccessible::StaticText, "Guide for Alpha News"));
  EXPECT_TRUE(has_node(h, QAccessible::StaticText, "Matched automatically to alpha"));
  EXPECT_TRUE(has_node(h, QAccessible::StaticText, "Search the guide's channels"));
  EXPECT_TRUE(has_node(h, QAccessible::EditableText, ""));
  EXPECT_TRUE(has_node(h, QAccessible::List, ""));

  // The list scrolls to its 300th row and no further.
  auto* list = h.find("match_list");
  // A method of the list view, called by name because the test holds the list as a plain item.
  QMetaObject::invokeMethod(list, "positionViewAtEnd");
  h.settle();
  EXPECT_EQ(h.num(list, "count"), 300);
  // A list view builds delegates around the part in view, so the last row, index 299 of 300, is
  // looked for after scrolling to the end.
  EXPECT_TRUE(has_node(h, QAccessible::Button, "guide.299"));

  for (char ch : std::string("bbc")) QTest::keyClick(h.window(), ch);
  h.settle();
  // One search for each key, with the text as it stood after that key; the three are not merged
  // into a final one.
  EXPECT_EQ(searches, (std::vector<QString>{"b", "bb", "bbc"}));
  EXPECT_EQ(w.get_matching_filter_text(), "bbc");
  EXPECT_FALSE(h.loaded("match_placeholder"));
  ASSERT_TRUE(h.loaded("match_empty_hint")) << "no rows: the hint";
  EXPECT_TRUE(has_node(h, QAccessible::StaticText,
                       "No guide channels found. The playlist's guide may not be loaded yet: update it from "
                       "Settings \u203A TV guide."));
  const QRectF hint = h.rect_in(h.loaded("match_empty_hint"));
  EXPECT_NEAR(h.rect_in(list).y(), hint.bottom() + 14, 1e-6);

  // The application's write changes the text without a search; a space hides the placeholder.
  w.set_matching_filter_text(" ");
  h.settle();
  // Still the three typed searches. If a write from the application also raised one, a handler
  // that writes the text could set itself off again.
  EXPECT_EQ(searches.size(), 3u);
  EXPECT_EQ(h.get(input, "text").toString(), " ");
  EXPECT_FALSE(h.loaded("match_placeholder"));
  QTest::keyClick(h.window(), Qt::Key_Backspace);
  h.settle();
  // Deleting the space is typing again, so it raises a search with the empty text. The handler
  // then gives three rows, which is why the hint is gone below.
  EXPECT_EQ(searches.back(), "");
  EXPECT_TRUE(h.loaded("match_placeholder"));
  EXPECT_FALSE(h.loaded("match_empty_hint"));

  // A row raises its index; "Use automatic matching" raises -1; neither closes the dialog itself.
  h.click_item(h.find_all("guide_row_touch")[1]);
  h.click_item(h.find("match_automatic"));
  // After the empty search there are three rows; the second raises 1. The value -1 is no row
  // index, so it can stand for automatic matching.
  EXPECT_EQ(choices, (std::vector<int>{1, -1}));
  EXPECT_TRUE(w.get_matching_open());
  h.click_item(h.find("match_cancel"));
  EXPECT_FALSE(w.get_matching_open());
}

// One flat colour is enough, since the viewer's tests measure only what the picture's size does to
// the card.
QImage picture(int width, int height) {
  QImage img(width, height, QImage::Format_RGB32);
  img.fill(QColor("#804020"));
  return img;
}

TEST(PosterViewer, CardKeepsThePostersAspect) {
  struct Case {
    QSizeF window;
    QSize image;
    QRectF card;
  };
  // The card must fit between 84 px from the top and 150 above the bottom, centred there. At 720
  // high that leaves 486, and a 300 by 450 picture becomes 324 by 486. At 800 by 900 the 2:1
  // picture is held by its width: 704 by 352, its middle at 84 + 666 / 2 = 417, so it starts at
  // 241. Without a picture the card takes the 2:3 shape of the first case.
  for (const Case& c : std::vector<Case>{{{1280, 720}, {300, 450}, {478, 84, 324, 486}},
                                         {{800, 900}, {1000, 500}, {48, 241, 704, 352}},
                                         {{1280, 720}, {0, 0}, {478, 84, 324, 486}}}) {
    SCOPED_TRACE(c.image.width());
    ComponentHarness h;
    // The 0 by 0 case passes a null image, the state before a poster has arrived.
    h.main_window().set_poster_image(c.image.isEmpty() ? QImage() : picture(c.image.width(), c.image.height()));
    h.main_window().set_vod_detail_title("Harbour");
    ASSERT_TRUE(h.load("PosterViewer", {}, c.window));
    const QRectF card = h.rect_in(h.find("poster_card"));
    EXPECT_NEAR(card.x(), c.card.x(), 1e-6);
    EXPECT_NEAR(card.y(), c.card.y(), 1e-6);
    EXPECT_NEAR(card.width(), c.card.width(), 1e-6);
    EXPECT_NEAR(card.height(), c.card.height(), 1e-6);
    // At 1280 wide the button starts at 1216 and ends at 1256, 24 px from the right edge.
    EXPECT_EQ(h.rect_in(h.find("poster_close")), QRectF(c.window.width() - 64, 22, 40, 40));
    EXPECT_EQ(h.rect_in(h.find("poster_title")).width(), c.window.width() - 140);
    EXPECT_EQ(h.rect_in(h.find("poster_band")).y(), c.window.height() - 120);
    EXPECT_EQ(h.rect_in(h.find("poster_status")).y(), c.window.height() - 60);
  }
}

TEST(PosterViewer, EscapeClosesAndASaveInProgressIgnoresClicks) {
  ComponentHarness h;
  MainWindow& w = h.main_window();
  w.set_poster_image(picture(300, 450));
  w.set_poster_status_text("300 × 450 · full size");
  int saves = 0;
  w.on_save_poster_clicked([&] { ++saves; });
  QQuickItem* viewer = h.load("PosterViewer", {}, {1280, 720});
  ASSERT_TRUE(viewer);
  QSignalSpy closed(viewer, SIGNAL(closed()));
  QQuickItem* control = h.find("poster_download");
  EXPECT_TRUE(has_node(h, QAccessible::Button, "Download poster"));
  EXPECT_TRUE(has_node(h, QAccessible::Button, "Close"));
  EXPECT_TRUE(has_node(h, QAccessible::StaticText, "300 × 450 · full size"));
  // From the left: 16 of padding, the 17 px icon, a gap of 8, the caption and 20 of padding.
  EXPECT_NEAR(control->width(), 16 + 17 + 8 + h.loaded("pill_caption", control)->width() + 20, 1e-6);
  EXPECT_NEAR(h.rect_in(control).center().x(), 640, 1e-6);
  h.click_item(control);
  EXPECT_EQ(saves, 1);

  w.set_poster_saving(true);
  // The pointer still rests on the button from the click. Without moving it away the fill could be
  // the one for hover and not the resting fill checked below.
  h.leave();
  h.settle();
  EXPECT_EQ(h.get(control, "caption").toString(), QString::fromUtf8("Saving\u2026"));
  KR_EXPECT_SOON(near(h.colour(control, "color"), QColor(255, 255, 255, 0x12)));
  h.click_item(control);
  EXPECT_EQ(saves, 1) << "a save runs already";
  w.set_poster_saving(false);
  w.set_poster_saved(true);
  h.settle();
  EXPECT_TRUE(has_node(h, QAccessible::Button, "Saved"));
  // The path draws a tick: from (5, 12.5) down to (10, 17.5), then up to (19, 7.5).
  EXPECT_EQ(h.get(h.loaded("pill_icon", control), "path").toString(), "M5 12.5l5 5 9-10");

  // A click on the poster does nothing; Escape closes at once, without a click first.
  h.click(h.rect_in(h.find("poster_card")).center());
  EXPECT_EQ(closed.count(), 0);
  QTest::keyClick(h.window(), Qt::Key_Left);
  EXPECT_EQ(closed.count(), 0);
  QTest::keyClick(h.window(), Qt::Key_Escape);
  // Nothing here reacts to the signal, so the viewer stays loaded and the click on the backdrop
  // can be counted as a second close.
  EXPECT_EQ(closed.count(), 1);
  h.click({20, 300});
  EXPECT_EQ(closed.count(), 2) << "the backdrop closes";
}

}  // namespace
}  // namespace kr::test
