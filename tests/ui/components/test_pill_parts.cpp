// The pill buttons of the forms, rows and cards, the profile tile's circle, and the video ad's parts.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <cstdlib>

#include "component_harness.h"
#include "icon_paths.h"
#include "shade.h"
#include "ui_records.h"

namespace kr::test {
namespace {

// Drives the small QML buttons, labels and overlay parts through a ComponentHarness and checks
// their colours, geometry, texts and accessible nodes. Each test builds its own harness, loads one
// component or a short inline scene, changes properties or sends pointer events, and reads the
// result back only after settle() or a timed wait. Many parts are wrappers around something
// present only under a condition: find() gives the wrapper, which carries the signals, while
// loaded() gives what it holds now, or null. The helper here makes the translucent whites that the
// plain fills are compared with.
QColor white(int alpha) { return QColor(255, 255, 255, alpha); }

// Rest, hover, pressed (pressed wins over hover) and back, each after the 180-ms transition.
TEST(PillButton, StateColours) {
  // A fresh harness for each fill, so that no hover state or click count passes from one to the
  // other. The accent is read back from the theme, so the expected colours follow the palette.
  for (bool accent : {false, true}) {
    ComponentHarness h;
    h.theme().apply_accent_index(3);
    const QColor a = h.theme().accent();
    QQuickItem* pill = h.load("PillButton", {{"width", 120.0}, {"accent", accent}, {"text", "Refresh"}});
    ASSERT_TRUE(pill);
    QSignalSpy clicked(pill, SIGNAL(clicked()));
    // The plain pill goes through white at alpha 18, 31 and 43 of 255, about 7, 12 and 17 percent.
    // The accent pill has no alpha steps: it is 0.08 brighter under the pointer and 0.12 darker
    // when pressed.
    const QColor rest = accent ? a : white(0x12);
    const QColor hover = accent ? shade_brighter(a, 0.08) : white(0x1F);
    const QColor pressed = accent ? shade_darker(a, 0.12) : white(0x2B);
    EXPECT_EQ(pill->height(), 38);
    // Half the height of 38, which makes the ends full half circles.
    EXPECT_EQ(h.num(pill, "radius"), 19);
    EXPECT_EQ(h.colour(pill, "color"), rest);
    // The middle of the 120 by 38 pill, which lies at the window's origin. The wait leaves 60 ms
    // beyond the transition; a colour read sooner could be a blend of two states.
    h.hover({60, 19});
    h.wait(240);
    EXPECT_EQ(h.colour(pill, "color"), hover) << accent;
    // Press and release are sent apart, because one mouseClick would leave no moment at which to
    // read the pressed colour.
    QTest::mousePress(h.window(), Qt::LeftButton, {}, QPoint(60, 19));
    h.wait(240);
    EXPECT_EQ(h.colour(pill, "color"), pressed) << accent;
    QTest::mouseRelease(h.window(), Qt::LeftButton, {}, QPoint(60, 19));
    h.wait(240);
    EXPECT_EQ(h.colour(pill, "color"), hover) << "the hover colour after the press while still over it";
    EXPECT_EQ(clicked.count(), 1);
    h.leave();
    h.wait(240);
    EXPECT_EQ(h.colour(pill, "color"), rest);
    // The whole list is compared, so this also shows that the label inside adds no node of its own
    // beside the button.
    EXPECT_EQ(h.accessible_nodes(), (std::vector<AccessibleNode>{{QAccessible::Button, "Refresh"}}));
  }
}

// The ring of a pill with the keys stands out from its fill, on the accent's fill as on the plain one, for
// the default accent and a coloured one.
TEST(PillButton, TheFocusRingShowsOnEveryFill) {
  // With -1 the guard below leaves the theme's accent untouched, which is the default case. Two
  // accents by two fills make four runs.
  for (int accent_index : {-1, 3}) {
    for (bool accent : {false, true}) {
      SCOPED_TRACE(testing::Message() << "accent index " << accent_index << ", accent fill " << accent);
      ComponentHarness h;
      if (accent_index >= 0) h.theme().apply_accent_index(accent_index);
      QQuickItem* pill = h.load("PillButton", {{"width", 120.0}, {"accent", accent}, {"text", "Watch"}}, {140, 60});
      ASSERT_TRUE(pill);
      // The window's own dark background under the translucent plain fill.
      h.window()->setColor(QColor("#0B0B0D"));
      // The pill now covers x 10 to 130 and y 10 to 48 of the 140 by 60 window. Hence the samples
      // below: x 70 is its middle, y 10 its top edge and y 29 is 19 lower, half its height.
      pill->setPosition({10, 10});
      // The focus is given directly and not by a click, so that no hover or press colour mixes
      // into the fill that is sampled.
      pill->forceActiveFocus();
      h.settle();
      const QImage image = h.grab();
      const QColor fill = image.pixelColor(70, 29);
      const QColor ring = image.pixelColor(70, 10);
      // The sum of the three channel differences, from 0 to 765. Between two greys a step of 41 in
      // each channel gives 123 and passes, a step of 40 gives 120 and fails.
      const int apart = std::abs(fill.red() - ring.red()) + std::abs(fill.green() - ring.green()) +
                        std::abs(fill.blue() - ring.blue());
      EXPECT_GT(apart, 120) << fill.name().toStdString() << " " << ring.name().toStdString();
    }
  }
}

TEST(PlaylistKindTab, SelectedOnlyByTheExactKind) {
  struct Case {
    QString kind;
    bool selected;
  };
  // The tab's own kind_id stays the same while the form's kind varies: the comparison neither
  // folds case nor trims, so "Xtream" and "xtream " both leave the tab unselected.
  for (const Case& c : std::vector<Case>{{"xtream", true}, {"Xtream", false}, {"xtream ", false}, {"m3u", false}}) {
    ComponentHarness h;
    QQuickItem* tab =
        h.load("PlaylistKindTab", {{"kind_id", "xtream"}, {"form_kind", c.kind}, {"label", "Xtream Codes"}});
    ASSERT_TRUE(tab);
    QQuickItem* label = h.find("tab_label");
    EXPECT_EQ(h.get(tab, "selected").toBool(), c.selected) << c.kind.toStdString();
    EXPECT_EQ(h.colour(tab, "color"), c.selected ? h.theme().accent() : white(0x12));
    EXPECT_EQ(ComponentHarness::font_weight(label), c.selected ? 700 : 600);
    // A selected label lies on the accent fill and takes the theme's accent_text; the light grey
    // belongs to the plain fill.
    EXPECT_EQ(h.colour(label, "color"), c.selected ? h.theme().accent_text() : QColor("#F2F2F0"));
    EXPECT_EQ(label->height(), 38);
    h.theme().set_scale(1.15f);
    h.settle();
    // 14 × 1.15 = 16.1: the text follows the theme's scale while the tab keeps its height of 38.
    // The tolerance is needed because the float 1.15f is not exactly 1.15.
    EXPECT_NEAR(ComponentHarness::font_px(label), 16.1, 0.01);
    EXPECT_EQ(tab->height(), 38);
  }
}

TEST(PlaylistFormCancelButton, PillAndLabel) {
  ComponentHarness h;
  // The scale is set before the load here, so the label is made at the larger size from the start.
  // The pill stays 44 high all the same.
  h.theme().set_scale(1.15f);
  QQuickItem* pill = h.load("PlaylistFormCancelButton");
  ASSERT_TRUE(pill);
  EXPECT_EQ(pill->height(), 44);
  EXPECT_EQ(h.num(pill, "radius"), 22);
  QQuickItem* label = h.loaded("cancel_label");
  ASSERT_TRUE(label);
  EXPECT_EQ(label->height(), 44);
  EXPECT_NEAR(ComponentHarness::font_px(label), 16.1, 0.01);
  // Unlike PillButton above, this pill has two nodes, the button and then its text. The comparison
  // of vectors fixes their order too.
  EXPECT_EQ(h.accessible_nodes(),
            (std::vector<AccessibleNode>{{QAccessible::Button, "Cancel"}, {QAccessible::StaticText, "Cancel"}}));
}

TEST(PlaylistRowButton, LabelFollowsTheText) {
  ComponentHarness h;
  QQuickItem* pill = h.load("PlaylistRowButton", {{"label", "Remove"}});
  ASSERT_TRUE(pill);
  // A pill 38 high at y 19 sits in the middle of a row 76 high: (76 - 38) / 2 = 19.
  EXPECT_EQ(pill->y(), 19);
  ASSERT_TRUE(h.loaded("button_label"));
  h.set(pill, "label", "Confirm remove");
  h.settle();
  // The label is looked up again after each change and not kept in a variable, because an empty
  // text removes the item and a kept pointer would then be stale.
  EXPECT_EQ(h.get(h.loaded("button_label"), "text").toString(), "Confirm remove");
  h.set(pill, "label", "");
  h.settle();
  EXPECT_FALSE(h.loaded("button_label")) << "no text part, the pill stays";
  EXPECT_EQ(pill->height(), 38);
  QSignalSpy clicked(pill, SIGNAL(clicked()));
  h.click_item(pill);
  EXPECT_EQ(clicked.count(), 1);
  for (const auto& [scale, px] : std::vector<std::pair<float, double>>{{0.9f, 12.6}, {1.15f, 16.1}}) {
    // The label was emptied above; without a new text loaded() would give null and there would be
    // no font to measure. The sizes are 14 × 0.9 = 12.6 and 14 × 1.15 = 16.1.
    h.set(pill, "label", "Options");
    h.theme().set_scale(scale);
    h.settle();
    EXPECT_NEAR(ComponentHarness::font_px(h.loaded("button_label")), px, 0.01);
  }
}

TEST(RecordingRowParts, ConditionsFollowTheRecord) {
  // One record state with the parts it should show. The stop text does two jobs: it says whether
  // the pill is there and what is written on it.
  struct Case {
    QString state;
    bool playable;
    bool dot;
    QString stop;  // empty: no Stop pill
    bool remove;
  };
  // The "recording" row is there for two rules at once. Its lower case matches no state, so dot,
  // Stop and Delete stay away, while Play still appears, because that part follows its playable
  // flag and not the state.
  for (const Case& c : std::vector<Case>{{"SCHEDULED", false, false, "Cancel", false},
                                         {"RECORDING", false, true, "Stop", false},
                                         {"COMPLETED", true, false, "", true},
                                         {"FAILED", false, false, "", true},
                                         {"recording", true, false, "", false},
                                         {"", false, false, "", false}}) {
    ComponentHarness h;
    // The state goes into all three places marked %1. The flag at %2 stands without quotes, so the
    // QML reads it as a boolean and not as a string.
    QQuickItem* root = h.load_qml(QString(R"(
      Item {
        RecordingRowLiveDot { objectName: "dot"; state_text: "%1" }
        RecordingRowPlayButton { objectName: "play"; playable: %2 }
        RecordingRowStopButton { objectName: "stop"; state_text: "%1" }
        RecordingRowDeleteButton { objectName: "delete"; state_text: "%1" }
      })")
                                      .arg(c.state, c.playable ? "true" : "false"));
    ASSERT_TRUE(root);
    EXPECT_EQ(h.loaded("dot") != nullptr, c.dot) << c.state.toStdString();
    EXPECT_EQ(h.loaded("play") != nullptr, c.playable);
    QQuickItem* stop = h.loaded("stop");
    EXPECT_EQ(stop != nullptr, !c.stop.isEmpty());
    if (stop) EXPECT_EQ(h.get(stop, "text").toString(), c.stop);
    EXPECT_EQ(h.loaded("delete") != nullptr, c.remove);
    if (c.dot) {
      QQuickItem* dot = h.loaded("dot");
      EXPECT_EQ(dot->width(), 9);
      // A dot of 9 in the middle of a row 76 high: (76 - 9) / 2 = 33.5.
      EXPECT_EQ(h.rect_in(dot).y(), 33.5);
      EXPECT_TRUE(h.get(dot, "pulse").toBool());
    }
  }
}

TEST(RecordingRowParts, PlayPillAndHeading) {
  ComponentHarness h;
  h.theme().apply_accent_index(2);
  QQuickItem* root = h.load_qml(R"(
    Item {
      width: 600
      RecordingRowHeading { objectName: "heading"; width: 600; show_heading: true; heading: "" }
      RecordingRowPlayButton { objectName: "play"; playable: true }
      RecordingRowDeleteButton { objectName: "delete"; x: 200; state_text: "COMPLETED"; confirming: true }
    })");
  ASSERT_TRUE(root);
  QQuickItem* heading = h.find("heading");
  EXPECT_EQ(heading->height(), 38) << "an empty heading keeps its space";
  // Whether the heading's text exists depends on show_heading and not on the text, so it is there
  // even while the text is empty.
  ASSERT_TRUE(h.loaded("heading"));
  h.set(heading, "heading", "Today");
  h.theme().set_scale(1.15f);
  h.settle();
  // 13 × 1.15 = 14.95, one pixel smaller at scale 1 than the pills' labels of 14.
  EXPECT_NEAR(ComponentHarness::font_px(h.loaded("heading")), 14.95, 0.01);
  EXPECT_EQ(h.get(h.loaded("heading"), "verticalAlignment").toInt(), Qt::AlignBottom);
  QQuickItem* play = h.loaded("play");
  ASSERT_TRUE(play);
  EXPECT_EQ(h.rect_in(play).y(), 19);
  EXPECT_EQ(h.colour(play, "color"), h.theme().accent());
  EXPECT_EQ(h.get(h.find("play_icon", play), "path").toString(), QString(icon::kPlay));
  // The signal is watched on the wrapper but the click lands on the pill inside, so this also
  // checks that the wrapper passes the click on.
  QSignalSpy play_clicks(h.find("play"), SIGNAL(clicked()));
  h.click(h.rect_in(play).center());
  EXPECT_EQ(play_clicks.count(), 1);
  QQuickItem* del = h.loaded("delete");
  ASSERT_TRUE(del);
  EXPECT_EQ(h.get(del, "text").toString(), "Confirm delete");
  // Only the two buttons are looked for, so other nodes in the scene and their order do not matter
  // here.
  const auto nodes = h.accessible_nodes();
  EXPECT_NE(std::find(nodes.begin(), nodes.end(), AccessibleNode{QAccessible::Button, "Play"}), nodes.end());
  EXPECT_NE(std::find(nodes.begin(), nodes.end(), AccessibleNode{QAccessible::Button, "Confirm delete"}), nodes.end());
}

TEST(ProfileCardParts, DeletePillOnlyForDeletableProfiles) {
  ComponentHarness h;
  ProfileInfo p;
  p.name = "Anna";
  p.can_delete = false;
  // The aliases on the root let the test set the delete button's profile and text through the one
  // item that load_qml returns.
  QQuickItem* root = h.load_qml(R"(
    Item {
      property alias profile: del.profile
      property alias delete_text: del.text
      ProfileCardEditButton { objectName: "edit" }
      ProfileCardDeleteButton { id: del; objectName: "delete"; x: 100 }
    })");
  ASSERT_TRUE(root);
  h.set(root, "profile", QVariant::fromValue(p));
  h.settle();
  EXPECT_FALSE(h.loaded("delete"));
  EXPECT_EQ(h.find("edit")->y(), 17);
  ASSERT_TRUE(h.loaded("edit_label"));
  p.can_delete = true;
  // The QVariant holds a copy of the profile, so changing p alone would not reach the scene; it
  // has to be wrapped and set again.
  h.set(root, "profile", QVariant::fromValue(p));
  h.settle();
  QQuickItem* del = h.loaded("delete");
  ASSERT_TRUE(del);
  EXPECT_EQ(h.rect_in(del).y(), 17);
  EXPECT_EQ(del->height(), 38);
  QSignalSpy clicks(h.find("delete"), SIGNAL(clicked()));
  h.set(root, "delete_text", "");
  h.settle();
  // The search is limited to the pill. The pill itself outlives its label, so del stays valid
  // while the text is emptied and filled again.
  EXPECT_FALSE(h.loaded("button_label", del)) << "an empty text leaves the pill bare";
  h.click(h.rect_in(del).center());
  EXPECT_EQ(clicks.count(), 1) << "and still clickable";
  h.set(root, "delete_text", "Confirm delete");
  h.theme().set_scale(0.9f);
  h.settle();
  EXPECT_NEAR(ComponentHarness::font_px(h.loaded("button_label", del)), 12.6, 0.01);
  EXPECT_NEAR(ComponentHarness::font_px(h.loaded("edit_label")), 12.6, 0.01);
}

TEST(ProfileTileCircle, LiftBorderAndContent) {
  ComponentHarness h;
  ProfileInfo p;
  p.initial = "M";
  p.colour = QColor("#60A5FA");
  QQuickItem* circle = h.load("ProfileTileCircle", {{"profile", QVariant::fromValue(p)}});
  ASSERT_TRUE(circle);
  // The border is a grouped QML property, reached as an object with a colour of its own. The
  // lambda reads it anew at each call, since the colour changes along the way.
  auto border = [&] { return h.get(circle, "border").value<QObject*>()->property("color").value<QColor>(); };
  EXPECT_EQ(circle->x(), 18);
  EXPECT_EQ(circle->y(), 10);
  // At rest the border is fully transparent, so hovering changes only its colour.
  EXPECT_EQ(border().alpha(), 0);
  ASSERT_TRUE(h.loaded("face"));
  EXPECT_FALSE(h.loaded("add_mark"));
  h.set(circle, "hovered", true);
  h.wait(300);
  // From y 10 to y 4 is a lift of 6. The exact comparison holds only once the movement has ended,
  // hence the wait before it.
  EXPECT_EQ(circle->y(), 4);
  EXPECT_EQ(border(), QColor("#F2F2F0"));
  h.set(circle, "hovered", false);
  h.wait(300);
  EXPECT_EQ(circle->y(), 10);
  EXPECT_EQ(border().alpha(), 0);

  h.set(circle, "add_tile", true);
  h.settle();
  EXPECT_FALSE(h.loaded("face")) << "no badge on the Add profile tile even with a profile set";
  QQuickItem* mark = h.loaded("add_mark");
  ASSERT_TRUE(mark);
  QQuickItem* plus = h.find("plus", mark);
  EXPECT_EQ(h.rect_in(plus, circle), QRectF(43, 43, 34, 34));
  EXPECT_EQ(h.get(plus, "path").toString(), QString(icon::kPlus));
  EXPECT_TRUE(h.accessible_nodes().empty());
}

TEST(AdOverlayParts, TextsAppearWithTheirValues) {
  ComponentHarness h;
  // The parts bind to the root's properties, so one h.set on the root drives each of them. They
  // take their text scale as a property; the theme's scale is not touched in this test.
  QQuickItem* root = h.load_qml(R"(
    Item {
      property string advertiser: ""
      property int countdown: 12
      property string link_text: "example.org"
      property real text_scale: 1.0
      AdOverlayAdvertiser { objectName: "advertiser"; advertiser: parent.advertiser; text_scale: parent.text_scale }
      AdOverlayCountdown { objectName: "countdown"; countdown: parent.countdown; text_scale: parent.text_scale }
      AdOverlayLinkText { objectName: "link"; width: 200; link_text: parent.link_text; text_scale: parent.text_scale }
    })");
  ASSERT_TRUE(root);
  EXPECT_FALSE(h.loaded("advertiser"));
  ASSERT_TRUE(h.loaded("countdown"));
  EXPECT_EQ(h.get(h.loaded("countdown"), "text").toString(), "12 s");
  // Zero and a negative rest of time both remove the part, and the 5 set later brings it back.
  for (int n : {0, -3}) {
    h.set(root, "countdown", n);
    h.settle();
    EXPECT_FALSE(h.loaded("countdown")) << n << ": never \"0 s\"";
  }
  h.set(root, "countdown", 5);
  h.set(root, "advertiser", " ");
  h.set(root, "link_text", "");
  h.set(root, "text_scale", 1.15);
  h.settle();
  ASSERT_TRUE(h.loaded("advertiser")) << "blanks count as a name";
  EXPECT_FALSE(h.loaded("link"));
  EXPECT_EQ(h.get(h.loaded("countdown"), "text").toString(), "5 s");
  EXPECT_NEAR(ComponentHarness::font_px(h.loaded("countdown")), 14.95, 0.01);
  EXPECT_NEAR(ComponentHarness::font_px(h.loaded("advertiser")), 14.95, 0.01);
  EXPECT_EQ(h.colour(h.loaded("countdown"), "color"), QColor("#8E8E93"));
}

// Each pill is exactly as wide as its row: "Visit" 18 + icon 16 + 8 + text + 18, "Skip" 18 + text + 8 +
// chevron 16 + 12, at both text sizes.
TEST(AdOverlayParts, PillsAreAsWideAsTheirRows) {
  for (double scale : {1.0, 1.15}) {
    SCOPED_TRACE(scale);
    ComponentHarness h;
    QQuickItem* root = h.load_qml(QString(R"(
      Item {
        AdOverlayVisitPill { objectName: "visit"; text_scale: %1 }
        AdOverlaySkipPill { objectName: "skip"; x: 200; text_scale: %1 }
      })")
                                      .arg(scale));
    ASSERT_TRUE(root);
    QQuickItem* visit = h.find("visit");
    QQuickItem* skip = h.find("skip");
    // Text widths depend on the font, so they are measured. With a text 30 wide, Visit would be 18
    // + 16 + 8 + 30 + 18 = 90 and Skip 18 + 30 + 8 + 16 + 12 = 84.
    const double visit_text = h.num(h.find("visit_text"), "implicitWidth");
    const double skip_text = h.num(h.find("skip_text"), "implicitWidth");
    // With a text of no width the sums below could hold without proving that the pill makes room
    // for it.
    ASSERT_GT(visit_text, 0);
    EXPECT_EQ(h.rect_in(h.find("link_icon"), visit).x(), 18);
    EXPECT_EQ(h.rect_in(h.find("visit_text"), visit).x(), 18 + 16 + 8);
    EXPECT_NEAR(visit->width(), 18 + 16 + 8 + visit_text + 18, 1e-9);
    EXPECT_EQ(h.rect_in(h.find("skip_text"), skip).x(), 18);
    EXPECT_NEAR(h.rect_in(h.find("skip_mark"), skip).x(), 18 + skip_text + 8, 1e-9);
    EXPECT_NEAR(skip->width(), 18 + skip_text + 8 + 16 + 12, 1e-9);
    EXPECT_NEAR(h.rect_in(h.find("skip_mark"), skip).right(), skip->width() - 12, 1e-9);
  }
}

TEST(AdOverlayParts, PillsFollowThePointerOnly) {
  ComponentHarness h;
  QQuickItem* root = h.load_qml(R"(
    Item {
      AdOverlayVisitPill { objectName: "visit"; light_colour: "#F2F2F0" }
      AdOverlaySkipPill { objectName: "skip"; x: 200 }
    })");
  ASSERT_TRUE(root);
  QQuickItem* visit = h.find("visit");
  QQuickItem* skip = h.find("skip");
  auto border = [&](QQuickItem* i) { return h.get(i, "border").value<QObject*>()->property("color").value<QColor>(); };
  EXPECT_EQ(visit->height(), 44);
  EXPECT_EQ(h.rect_in(h.find("link_icon")).size(), QSizeF(16, 16));
  // An icon 16 high in the middle of a pill 44 high: (44 - 16) / 2 = 14.
  EXPECT_EQ(h.rect_in(h.find("link_icon")).y(), 14);
  EXPECT_EQ(h.get(h.find("link_icon"), "path").toString(), QString(icon::kExternalLink));
  EXPECT_EQ(h.num(h.find("skip_mark"), "stroke_width"), 2);
  EXPECT_EQ(border(skip), QColor("#B4B4BA"));
  EXPECT_EQ(h.colour(skip, "color").alpha(), 0);

  h.hover(h.rect_in(visit).center());
  h.wait(240);
  EXPECT_EQ(h.colour(visit, "color"), shade_brighter(QColor("#F2F2F0"), 0.08));
  QTest::mousePress(h.window(), Qt::LeftButton, {}, h.rect_in(visit).center().toPoint());
  h.wait(240);
  EXPECT_EQ(h.colour(visit, "color"), shade_brighter(QColor("#F2F2F0"), 0.08)) << "no press colour";
  // The pointer then goes straight from one pill to the other, so a single wait covers both Visit
  // returning to its light_colour and Skip taking its hover fill and border.
  QTest::mouseRelease(h.window(), Qt::LeftButton, {}, h.rect_in(visit).center().toPoint());
  h.hover(h.rect_in(skip).center());
  h.wait(240);
  EXPECT_EQ(h.colour(visit, "color"), QColor("#F2F2F0"));
  EXPECT_EQ(h.colour(skip, "color"), white(0x1F));
  EXPECT_EQ(border(skip), QColor("#F2F2F0"));
}

}  // namespace
}  // namespace kr::test
