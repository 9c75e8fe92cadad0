// The sponsored parts: picture box, external-link icon, sponsored channel entry, ad badge and caption.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "component_harness.h"
#include "image_item.h"
#include "path_item.h"

namespace kr::test {
namespace {

// Checks the sponsored components for layout, colours, clicks and accessible text, each in its own
// ComponentHarness. An ad reaches them by two routes: SponsoredImage takes the AdSlot as a
// property, while SponsoredChannelEntry reads it from the harness's shared ad slots, which are
// filled before the load. Later tests replace the record on a live component and expect it to
// update in place. The has_image flag is derived from the picture, so a record built here cannot
// have the two disagree.
AdSlot ad_with(QString headline, QString site, QString advertiser, QImage image = {}) {
  AdSlot a;
  a.headline = headline;
  a.link_label = site;
  a.advertiser = advertiser;
  a.image = image;
  a.has_image = !image.isNull();
  a.present = true;
  return a;
}

QImage picture(int w, int h) {
  QImage img(w, h, QImage::Format_ARGB32);
  // A new QImage holds uninitialised pixels, so it is filled before use.
  img.fill(Qt::blue);
  return img;
}

TEST(SponsoredImage, PictureOnlyOnceLoaded) {
  ComponentHarness h;
  QQuickItem* box = h.load("SponsoredImage", {{"width", 82.0},
                                              {"height", 46.125},
                                              {"border_radius", 10.0},
                                              {"ad", QVariant::fromValue(ad_with("x", "y", "z"))}});
  ASSERT_TRUE(box);
  EXPECT_EQ(h.colour(box, "color"), QColor("#1C1C20"));
  EXPECT_EQ(h.num(box, "radius"), 10);
  EXPECT_EQ(h.loaded("picture"), nullptr);
  EXPECT_TRUE(h.get(h.find("clip_area"), "clip").toBool());

  // 1920 × 1080 has the same shape as the box: 82 × 9 / 16 = 46.125, so covering the box cuts
  // nothing off.
  h.set(box, "ad", QVariant::fromValue(ad_with("x", "y", "z", picture(1920, 1080))));
  h.settle();
  auto* image = qobject_cast<ImageItem*>(h.loaded("picture"));
  ASSERT_TRUE(image);
  EXPECT_EQ(box->width(), 82);
  EXPECT_NEAR(image->painted_rect().width(), 82, 1e-9);
  EXPECT_NEAR(image->painted_rect().height(), 46.125, 1e-9);
  // A new record with a picture replaces the source in place.
  h.set(box, "ad", QVariant::fromValue(ad_with("x", "y", "z", picture(100, 100))));
  h.settle();
  // Comparing pointers shows that the item was kept and only its source changed; a recreated item
  // would also leave the variable above dangling.
  EXPECT_EQ(h.loaded("picture"), image);
  // Cover takes the larger scale, 82 / 100, so the square becomes 82 × 82. Its top is at (46.125 −
  // 82) / 2 = −17.94, and the overhang is split evenly.
  EXPECT_EQ(image->painted_rect(), QRectF(0, (46.125 - 82) / 2, 82, 82)) << "cover: a square is cut top and bottom";
  // The box resizes the picture with it.
  h.set(box, "width", 100.0);
  h.settle();
  EXPECT_EQ(image->width(), 100);
  EXPECT_EQ(h.accessible_nodes(), (std::vector<AccessibleNode>{{QAccessible::Graphic, ""}}));
}

TEST(ExternalLinkIcon, DefaultsAndScaling) {
  ComponentHarness h;
  auto* icon = qobject_cast<PathItem*>(h.load("ExternalLinkIcon"));
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->width(), 17);
  EXPECT_EQ(icon->stroke(), QColor("#8E8E93"));
  EXPECT_EQ(icon->fill().alpha(), 0);
  EXPECT_NEAR(icon->stroke_width(), 1.9, 1e-12);
  // The path is drawn on a 24 unit grid, so the default width of 17 scales it by about 0.71, and a
  // width of 24 draws it one to one.
  EXPECT_NEAR(icon->scale_factor(), 17.0 / 24, 1e-12);
  icon->setSize({24, 24});
  EXPECT_NEAR(icon->scale_factor(), 1, 1e-12);
  h.set(icon, "color", QColor("#F2F2F0"));
  EXPECT_EQ(icon->stroke(), QColor("#F2F2F0"));
  EXPECT_TRUE(h.accessible_nodes().empty());
}

TEST(SponsoredChannelEntry, LayoutAndPictureBox) {
  struct Case {
    double media_width, box_width, box_height;
  };
  // Widths of 0 and 40 both end up as a 64 wide box, while 82 and 124 are used as given. The
  // height is width × 9 / 16: 64 gives 36 and 124 gives 69.75.
  for (const Case c : std::vector<Case>{{82, 82, 46.125}, {0, 64, 36}, {40, 64, 36}, {82 + 42, 124, 69.75}}) {
    ComponentHarness h;
    h.ads().set_channel_ad(ad_with("Winter sale", "the store", "The store"));
    QQuickItem* e = h.load("SponsoredChannelEntry", {{"width", 400.0}, {"media_width", c.media_width}});
    ASSERT_TRUE(e);
    QQuickItem* card = h.find("card");
    EXPECT_EQ(h.rect_in(card), QRectF(6, 2, 388, 68));
    QQuickItem* box = h.find("picture_box");
    EXPECT_NEAR(box->width(), c.box_width, 1e-9);
    EXPECT_NEAR(box->height(), c.box_height, 1e-9);
    // The box is centred even when it is taller than the 68 high card: 69.75 gives y = −0.875.
    EXPECT_NEAR(box->y(), (68 - c.box_height) / 2, 1e-9);
    EXPECT_EQ(box->x(), 12);
    QQuickItem* column = h.find("text_column");
    // The text gets what is left after the paddings of 12 and 16, the box, the 17 wide icon and
    // two gaps of 14. With an 82 wide box that is 233.
    EXPECT_NEAR(column->width(), 388 - 12 - 16 - c.box_width - 17 - 2 * 14, 1e-6) << c.media_width;
    EXPECT_NEAR(h.find("link_icon")->x(), 388 - 16 - 17, 1e-6);
    EXPECT_EQ(h.find("link_icon")->y(), 25.5);
  }
}

TEST(SponsoredChannelEntry, TextsHoverClickAndLabel) {
  ComponentHarness h;
  h.ads().set_channel_ad(ad_with("Winter sale", "the store", "The store"));
  QQuickItem* e = h.load("SponsoredChannelEntry", {{"width", 400.0}});
  ASSERT_TRUE(e);
  QSignalSpy clicked(e, SIGNAL(clicked()));
  QQuickItem* headline = h.find("headline");
  EXPECT_EQ(h.get(headline, "text").toString(), "Winter sale");
  EXPECT_EQ(ComponentHarness::font_weight(headline), 700);
  EXPECT_EQ(h.num(headline, "elide"), Qt::ElideRight);
  EXPECT_EQ(h.colour(h.find("caption", h.find("badge_row")), "color"), QColor("#8E8E93"));
  // The store name in this sentence comes from link_label, not from advertiser: the two differ
  // only in the capital letter, which tells them apart here.
  EXPECT_EQ(h.get(e, "accessible_text").toString(), "Sponsored: Winter sale. Opens the store in the browser");

  auto nodes = h.accessible_nodes();
  ASSERT_GE(nodes.size(), 3u);
  EXPECT_EQ(nodes[0], (AccessibleNode{QAccessible::Button, "Sponsored: Winter sale. Opens the store in the browser"}));
  // These nodes are searched for rather than indexed, so only the button's place at the front is
  // pinned.
  EXPECT_NE(std::find(nodes.begin(), nodes.end(), AccessibleNode{QAccessible::StaticText, "SPONSORED"}), nodes.end());
  EXPECT_NE(std::find(nodes.begin(), nodes.end(), AccessibleNode{QAccessible::StaticText, "Winter sale"}), nodes.end());

  // Hover: the card fades in, the mark recolours at once.
  h.hover({200, 36});
  // Read without any wait, so animating this colour would break the check. The card colour on the
  // next line is polled because it does fade.
  EXPECT_EQ(h.get(h.find("link_icon"), "color").value<QColor>(), QColor("#F2F2F0"));
  KR_EXPECT_SOON(h.colour(h.find("card"), "color") == QColor(255, 255, 255, 10));
  // Clicks over the picture, the texts and the mark each raise one click.
  for (QPointF at : {QPointF(40, 36), QPointF(200, 30), QPointF(370, 36)}) {
    h.click(at);
    // The pause is longer than Qt's default double-click interval of 400 ms, so each press counts
    // as a separate single click.
    h.wait(450);
  }
  EXPECT_EQ(clicked.count(), 3);

  // A new record updates everything in place; empty texts leave the words.
  h.ads().set_channel_ad(ad_with("", "", ""));
  h.settle();
  // Empty fields leave the sentence around them untouched, hence the lone full stop and the double
  // space.
  EXPECT_EQ(h.get(e, "accessible_text").toString(), "Sponsored: . Opens  in the browser");
}

TEST(AdBadge, PillFollowsTheScale) {
  for (double scale : {1.0, 1.15}) {
    ComponentHarness h;
    QQuickItem* badge = h.load("AdBadge", {{"text_scale", scale}});
    ASSERT_TRUE(badge);
    QQuickItem* word = h.find("word");
    EXPECT_NEAR(ComponentHarness::font_px(word), 11 * scale, 0.01);
    EXPECT_EQ(h.colour(word, "color"), QColor("#FFD230"));
    // Only the word grows with the scale, to 12.65 px at 1.15. The pill keeps its height of 20,
    // and its width follows the word plus 6 on each side.
    EXPECT_EQ(badge->height(), 20);
    EXPECT_NEAR(badge->width(), word->width() + 12, 1e-9);
    EXPECT_NEAR(word->x(), 6, 1e-9);
    EXPECT_NEAR(word->y(), (20 - word->height()) / 2, 1e-9);
    EXPECT_EQ(h.accessible_nodes(), (std::vector<AccessibleNode>{{QAccessible::StaticText, "AD"}}));
  }
}

TEST(AdCaption, BadgeAndLinkButton) {
  for (QSizeF size : {QSizeF(150, 225), QSizeF(300, 200)}) {
    ComponentHarness h;
    QQuickItem* cap = h.load("AdCaption", {{"width", size.width()}, {"height", size.height()}});
    ASSERT_TRUE(cap);
    EXPECT_EQ(h.find("badge")->position(), QPointF(8, 8));
    QQuickItem* button = h.find("link_button");
    // The button is 28 square with a margin of 8 to the right and bottom, so its origin is 36 in
    // from both edges: (114, 189) for the 150 × 225 caption.
    EXPECT_EQ(h.rect_in(button), QRectF(size.width() - 36, size.height() - 36, 28, 28));
    // The button is hidden by opacity alone, so its geometry is valid before it is first shown and
    // the change can be a fade.
    EXPECT_EQ(button->opacity(), 0);
    EXPECT_TRUE(button->isVisible()) << "still laid out while transparent";
    h.set(cap, "show_link", true);
    KR_EXPECT_SOON(button->opacity() == 1);
  }
}

}  // namespace
}  // namespace kr::test
