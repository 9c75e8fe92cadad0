// The sponsored card and the full-screen ad overlay: geometry, colours, texts, accessible names and keys.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QtTest/QTest>

#include "ad_slots.h"
#include "component_harness.h"
#include "image_item.h"

namespace kr::test {
namespace {

// Drives the sponsored card through its properties and the overlay through the harness's ad state.
// This helper builds the filled slot that the overlay tests start from, and the fixture writes it
// to the ad state, loads the overlay and starts it. Tests then read geometry, colours and
// accessible nodes, or send keys and clicks and count the callbacks. Expected widths are summed
// from measured text widths, so they do not depend on the font.
AdSlot full_ad(QString advertiser, QString link, QString headline = "Fresh coffee, every morning") {
  AdSlot a;
  a.advertiser = advertiser;
  a.headline = headline;
  a.link_label = link;
  // A 16:9 picture, so that fitting it into a 1440 × 900 window leaves bands. QImage does not
  // initialise its pixels, hence the fill.
  a.image = QImage(1280, 720, QImage::Format_RGBA8888);
  a.image.fill(Qt::darkGreen);
  a.has_image = true;
  a.present = true;
  return a;
}

TEST(SponsoredCard, BadgeAloneOrWithTheAdvertiser) {
  ComponentHarness h;
  QQuickItem* card = h.load("SponsoredCard", {{"text", "Acme"}, {"width", 240.0}});
  ASSERT_TRUE(card);
  QQuickItem* pill = h.find("pill");
  QQuickItem* badge = h.find("badge");
  EXPECT_EQ(h.colour(pill, "color"), QColor("#FFD230"));
  EXPECT_EQ(h.num(pill, "radius"), 5);
  EXPECT_EQ(pill->height(), 18);
  // implicitWidth is the text's natural width, so the pill grows with its word; 12 is the padding
  // of both sides together.
  EXPECT_NEAR(pill->width(), h.num(badge, "implicitWidth") + 12, 1e-9);
  EXPECT_EQ(h.colour(badge, "color"), QColor("#0E1120"));
  EXPECT_EQ(ComponentHarness::font_weight(badge), 800);
  EXPECT_NEAR(ComponentHarness::font_px(badge), 10, 0.01);
  QQuickItem* caption = h.loaded("caption_loader");
  ASSERT_TRUE(caption);
  EXPECT_NEAR(h.rect_in(caption, card).x(), pill->width() + 8, 1e-9);
  EXPECT_EQ(h.colour(caption, "color"), QColor("#B4B4BA"));
  EXPECT_EQ(ComponentHarness::font_weight(caption), 600);
  EXPECT_NEAR(ComponentHarness::font_px(caption), 12, 0.01);
  // The width the card asks for comes from its content, not from the 240 it was given.
  EXPECT_NEAR(h.num(card, "preferred_width"), pill->width() + 8 + h.num(caption, "implicitWidth"), 1e-9);
  EXPECT_EQ(h.accessible_nodes(),
            (std::vector<AccessibleNode>{{QAccessible::StaticText, "SPONSORED"}, {QAccessible::StaticText, "Acme"}}));

  // No advertiser: the badge alone, with no room after it.
  h.set(card, "text", "");
  h.settle();
  EXPECT_FALSE(h.loaded("caption_loader"));
  EXPECT_NEAR(h.num(card, "preferred_width"), pill->width(), 1e-9);
  EXPECT_EQ(h.accessible_nodes(), (std::vector<AccessibleNode>{{QAccessible::StaticText, "SPONSORED"}}));
}

TEST(SponsoredCard, ScaleAndATallCard) {
  ComponentHarness h;
  QQuickItem* card = h.load("SponsoredCard", {{"text", "Acme"}, {"text_scale", 1.15}, {"text_color", "#8E8E93"}});
  ASSERT_TRUE(card);
  // Measures the pill at the default scale in a second harness. The lambda returns the number,
  // since the item goes away with that harness.
  const double narrow_badge = [&] {
    ComponentHarness plain;
    plain.load("SponsoredCard");
    return plain.find("pill")->width();
  }();
  // Fonts follow text_scale: 10 × 1.15 = 11.5 here and 12 × 1.15 = 13.8 for the caption. The pill
  // grows wider with its text but stays 18 high.
  EXPECT_NEAR(ComponentHarness::font_px(h.find("badge")), 11.5, 0.01);
  EXPECT_NEAR(ComponentHarness::font_px(h.loaded("caption_loader")), 13.8, 0.01);
  EXPECT_GT(h.find("pill")->width(), narrow_badge);
  EXPECT_EQ(h.find("pill")->height(), 18);
  EXPECT_EQ(h.colour(h.loaded("caption_loader"), "color"), QColor("#8E8E93"));
  h.set(card, "height", 40.0);
  h.settle();
  // The pill is centred in the taller card, (40 - 18) / 2 = 11, while the caption takes the full
  // 40.
  EXPECT_EQ(h.find("pill")->y(), 11);
  EXPECT_EQ(h.loaded("caption_loader")->height(), 40);
}

// Holds one harness per test; GoogleTest builds a new fixture for each, so ad state and callbacks
// do not carry over.
class AdOverlayTest : public ::testing::Test {
 protected:
  // Writes the ad and its seconds before the load, so the overlay is built with them, then calls
  // its start method and lets it settle. The size goes both to the item and to the harness.
  // Returns null when the load fails, so callers assert on it.
  QQuickItem* show(AdSlot ad, int seconds, QSizeF size = {1440, 900}, double scale = 1.0) {
    h_.ads().set_video_ad(ad);
    h_.ads().set_video_ad_seconds(seconds);
    QQuickItem* o =
        h_.load("AdOverlay", {{"width", size.width()}, {"height", size.height()}, {"text_scale", scale}}, size);
    if (o) QMetaObject::invokeMethod(o, "start");
    h_.settle();
    return o;
  }
  // Rectangle of a named item in the root's coordinates, so the numbers in the tests are distances
  // from the overlay's top-left corner.
  QRectF at(const char* name) { return h_.rect_in(h_.find(name), h_.root()); }
  ComponentHarness h_;
};

TEST_F(AdOverlayTest, LayoutAtWindowSize) {
  QQuickItem* o = show(full_ad("Acme", "acme.example"), 12);
  ASSERT_TRUE(o);
  EXPECT_EQ(h_.colour(h_.find("backdrop"), "color"), QColor("#000000"));
  EXPECT_EQ(at("badge").topLeft(), QPointF(28, 28));
  EXPECT_EQ(at("badge").height(), 38);
  // Alpha 204 is 80 % of 255.
  EXPECT_EQ(h_.colour(h_.find("badge"), "color"), QColor(0x0B, 0x0B, 0x0D, 204));
  EXPECT_EQ(h_.num(h_.find("badge"), "radius"), 12);
  // Inside the badge: x is 28 + 10, y is 28 + (38 - 20) / 2 = 37.
  EXPECT_EQ(at("ad_pill"), QRectF(38, 37, h_.num(h_.find("ad_word"), "implicitWidth") + 14, 20));
  EXPECT_EQ(h_.colour(h_.find("ad_pill"), "color"), QColor("#FFD230"));
  QQuickItem* advertiser = h_.loaded("advertiser");
  QQuickItem* countdown = h_.loaded("countdown");
  ASSERT_TRUE(advertiser && countdown);
  EXPECT_EQ(h_.get(countdown, "text").toString(), "12 s");
  const double pill_w = h_.find("ad_pill")->width();
  const double adv_w = h_.num(advertiser, "implicitWidth");
  const double cd_w = h_.num(countdown, "implicitWidth");
  // Left padding 10, three parts with gaps of 10 between them, right padding 14.
  EXPECT_NEAR(at("badge").width(), 10 + pill_w + 10 + adv_w + 10 + cd_w + 14, 1e-9);
  EXPECT_NEAR(h_.rect_in(countdown, o).x(), 28 + 10 + pill_w + 10 + adv_w + 10, 1e-9);

  // 28 from three edges: width 1440 - 56 = 1384, top 900 - 28 - 72 = 800.
  EXPECT_EQ(at("bottom_bar"), QRectF(28, 800, 1384, 72));
  EXPECT_EQ(h_.colour(h_.find("bottom_bar"), "color"), QColor(0x0B, 0x0B, 0x0D, 217));
  EXPECT_EQ(h_.num(h_.find("bottom_bar"), "radius"), 18);
  const QRectF skip = at("skip_button");
  const QRectF visit = at("visit_button");
  // The buttons are placed from the right: the bar ends at 28 + 1384 = 1412, Skip ends 14 inside
  // it, and Visit ends 10 before Skip.
  EXPECT_NEAR(skip.right(), 1412 - 14, 1e-9);
  EXPECT_NEAR(visit.right(), skip.left() - 10, 1e-9);
  EXPECT_EQ(skip.y(), 814);
  EXPECT_EQ(visit.height(), 44);
  // The text gets what the buttons leave: from 48, which is 20 inside the bar, to 10 before Visit.
  EXPECT_NEAR(at("text_column").width(), visit.left() - 10 - 48, 1e-9);
  // Headline and link centred as one group in the 72-px bar.
  const QRectF headline = at("headline");
  QQuickItem* link = h_.loaded("link_text");
  ASSERT_TRUE(link);
  const double group = headline.height() + 3 + link->height();
  EXPECT_NEAR(headline.y() - 800, (72 - group) / 2, 1e-9);
  EXPECT_EQ(h_.colour(h_.find("headline"), "color"), QColor("#F2F2F0"));
  EXPECT_EQ(ComponentHarness::font_weight(h_.find("headline")), 700);

  // The picture is fitted inside, black around it.
  auto* picture = qobject_cast<ImageItem*>(h_.find("picture"));
  ASSERT_TRUE(picture);
  // The width decides the scale, 1440 / 1280 = 1.125, so the height is 720 × 1.125 = 810 and the
  // spare 90 is split into 45 above and below.
  EXPECT_EQ(picture->painted_rect(), QRectF(0, (900 - 810) / 2.0, 1440, 810));
  EXPECT_EQ(o->implicitWidth(), 1280);
  EXPECT_NEAR(o->implicitHeight(), 720 * 1440 / 1280.0, 1e-9);

  // Resizing keeps the edges.
  h_.set(o, "width", 1000.0);
  h_.set(o, "height", 700.0);
  h_.settle();
  EXPECT_EQ(at("bottom_bar"), QRectF(28, 600, 944, 72));
  EXPECT_EQ(at("badge").topLeft(), QPointF(28, 28));

  const auto nodes = h_.accessible_nodes();
  // Looks each node up wherever it stands, so neither the order nor further nodes matter here.
  for (const AccessibleNode& n :
       {AccessibleNode{QAccessible::StaticText, "Ad"}, AccessibleNode{QAccessible::StaticText, "Acme"},
        AccessibleNode{QAccessible::StaticText, "12 s"},
        AccessibleNode{QAccessible::StaticText, "Fresh coffee, every morning"},
        AccessibleNode{QAccessible::StaticText, "acme.example"}, AccessibleNode{QAccessible::Button, "Visit"},
        AccessibleNode{QAccessible::Button, "Skip"},
        AccessibleNode{QAccessible::StaticText, "Return or Space skips · Esc leaves"},
        AccessibleNode{QAccessible::Graphic, "Ad: Fresh coffee, every morning"}})
    EXPECT_NE(std::find(nodes.begin(), nodes.end(), n), nodes.end()) << n.name.toStdString();
}

TEST_F(AdOverlayTest, AbsentPartsTakeNoRoom) {
  // Empty advertiser and link, zero seconds and a 400-letter headline cover the missing and the
  // overlong parts in one load. The temporary string lives until the whole call is done, so its
  // c_str() stays valid while it is converted.
  QQuickItem* o = show(full_ad("", "", std::string(400, 'W').c_str()), 0, {1440, 900}, 1.15);
  ASSERT_TRUE(o);
  EXPECT_FALSE(h_.loaded("advertiser"));
  EXPECT_FALSE(h_.loaded("countdown"));
  EXPECT_FALSE(h_.loaded("link_text"));
  // Without advertiser and countdown their gaps go too: 10, the pill, 14.
  EXPECT_NEAR(at("badge").width(), 10 + h_.find("ad_pill")->width() + 14, 1e-9);
  EXPECT_EQ(at("badge").height(), 38);
  EXPECT_EQ(at("ad_pill").height(), 20);
  EXPECT_NEAR(ComponentHarness::font_px(h_.find("ad_word")), 13.8, 0.01);
  EXPECT_NEAR(ComponentHarness::font_px(h_.find("headline")), 18.4, 0.01);
  // The headline alone is centred; a long one is cut and the buttons keep their place and width.
  EXPECT_NEAR(at("headline").center().y(), 836, 0.51);
  EXPECT_TRUE(h_.get(h_.find("headline"), "truncated").toBool());
  EXPECT_NEAR(at("skip_button").right(), 1398, 1e-9);
  EXPECT_EQ(at("visit_button").height(), 44);
  EXPECT_LT(at("text_column").right(), at("visit_button").left());
  // The countdown comes when the application writes it.
  h_.ads().set_video_ad_seconds(3);
  h_.settle();
  ASSERT_TRUE(h_.loaded("countdown"));
  EXPECT_EQ(h_.get(h_.loaded("countdown"), "text").toString(), "3 s");
}

// The keys the overlay names skip it; Escape leaves.
TEST_F(AdOverlayTest, KeysAndClicksRaiseTheCallbacks) {
  int skips = 0, leaves = 0;
  QStringList opens;
  h_.ads().on_skip_video_ad([&] { ++skips; });
  h_.ads().on_leave_video_ad([&] { ++leaves; });
  h_.ads().on_open_ad_link([&](const QString& which) { opens << which; });
  ASSERT_TRUE(show(full_ad("Acme", "acme.example"), 5));
  QTest::keyClick(h_.window(), Qt::Key_Escape);
  // Escape must raise leave alone; comparing both counters as a pair also catches a skip raised
  // beside it.
  EXPECT_EQ(std::pair(skips, leaves), std::pair(0, 1));
  for (Qt::Key key : {Qt::Key_Return, Qt::Key_Space, Qt::Key_Right, Qt::Key_Backspace})
    QTest::keyClick(h_.window(), key);
  // Four keys, one skip each.
  EXPECT_EQ(skips, 4);
  // A letter without a meaning here changes neither counter. Had it opened the link, the list
  // compared after the click on Visit would hold two entries.
  QTest::keyClick(h_.window(), 'o');
  EXPECT_EQ(std::pair(skips, leaves), std::pair(4, 1));
  h_.click_item(h_.find("visit_button"));
  EXPECT_EQ(opens, QStringList{"full"});
  h_.click_item(h_.find("skip_button"));
  EXPECT_EQ(skips, 5);
  // Between the badge, which ends at y 66, and the bar, which starts at 800.
  h_.click(QPointF(700, 400));  // the picture: nothing
  EXPECT_EQ(opens.size(), 1);
  EXPECT_EQ(skips, 5);
}

// The feed's call to action is the button's word; "Visit" only without one, and a long one is cut.
TEST_F(AdOverlayTest, TheButtonSaysTheCallToAction) {
  AdSlot ad = full_ad("Acme", "acme.example");
  ad.action = "Book a berth";
  QQuickItem* o = show(ad, 5);
  ASSERT_TRUE(o);
  EXPECT_EQ(h_.get(h_.find("visit_text"), "text").toString(), "Book a berth");
  auto nodes = h_.accessible_nodes();
  EXPECT_NE(std::find(nodes.begin(), nodes.end(), AccessibleNode{QAccessible::Button, "Book a berth"}), nodes.end());
  // Far too long for any button. Replacing the slot on the running overlay must update the word,
  // cut it and still leave the headline column to the left of the button.
  ad.action = QString(200, 'W');
  h_.ads().set_video_ad(ad);
  h_.settle();
  EXPECT_TRUE(h_.get(h_.find("visit_text"), "truncated").toBool());
  EXPECT_LT(at("visit_button").width(), 400);
  EXPECT_GT(at("visit_button").left(), at("text_column").left());
}

TEST_F(AdOverlayTest, DefaultAccentVisitButtonAndAnEmptyPicture) {
  AdSlot ad = full_ad("Acme", "acme.example");
  // The null image and the cleared flag go together, as full_ad sets both.
  ad.image = QImage();
  ad.has_image = false;
  ASSERT_TRUE(show(ad, 5));
  EXPECT_EQ(h_.colour(h_.find("visit_button"), "color"), QColor("#F2F2F0"));
  EXPECT_EQ(h_.colour(h_.find("visit_text"), "color"), QColor("#0B0B0D"));
  const QImage shot = h_.grab();
  // Reads a real pixel: with no picture the black backdrop shows here, where the filled picture
  // would give dark green.
  EXPECT_EQ(shot.pixelColor(700, 400), QColor("#000000"));
}

}  // namespace
}  // namespace kr::test
