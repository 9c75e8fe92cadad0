// The action pill and the pill base's own content row: paddings by what shows, sizes and names.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "component_harness.h"

namespace kr::test {
namespace {

// Checks how a pill's size follows from its parts: left padding, optional icon, gap, optional
// caption, right padding. The expected width is rebuilt from the measured caption, so it holds for
// whatever font is in use. A fresh harness per case keeps loaded parts from carrying over.
TEST(ActionPill, PaddingsFollowWhatTheRowHolds) {
  struct Case {
    QString icon;
    QString label;
    double left;
    double right;
    QString accessible;
  };
  const QString heart = "M12 20s-7.5-4.6-7.5-10A4.3 4.3 0 0 1 12 7.4A4.3 4.3 0 0 1 19.5 10c0 5.4-7.5 10-7.5 10z";
  for (const Case& c : std::vector<Case>{{heart, "Favourite", 16, 20, "Favourite"},
                                         {heart, "", 15, 15, "Favourite"},
                                         {"", "From the start", 20, 20, "From the start"}}) {
    SCOPED_TRACE(c.label.toStdString() + (c.icon.isEmpty() ? " without icon" : " with icon"));
    ComponentHarness h;
    QQuickItem* pill = h.load("ActionPill", {{"icon", c.icon}, {"label", c.label}, {"accessible_name", "Favourite"}});
    ASSERT_TRUE(pill);
    // The string form finds the signal at run time; QQuickItem itself declares no clicked() to
    // point at.
    QSignalSpy clicked(pill, SIGNAL(clicked()));
    QQuickItem* icon = h.loaded("pill_icon");
    QQuickItem* caption = h.loaded("pill_caption");
    EXPECT_EQ(icon != nullptr, !c.icon.isEmpty());
    EXPECT_EQ(caption != nullptr, !c.label.isEmpty());
    // The 8-px gap counts only between two parts. An icon alone gives 17, and the pill is 15 + 17
    // + 15 = 47 wide.
    const double content = (icon ? 17 : 0) + (icon && caption ? 8 : 0) + (caption ? caption->width() : 0);
    EXPECT_NEAR(pill->width(), c.left + content + c.right, 1e-6);
    EXPECT_EQ(pill->height(), 48);
    EXPECT_EQ(h.num(pill, "radius"), 24);
    if (icon) {
      // Centred in the height: (48 - 17) / 2 = 15.5.
      EXPECT_EQ(h.rect_in(h.find("pill_icon")), QRectF(c.left, 15.5, 17, 17));
    }
    if (caption) {
      EXPECT_NEAR(h.rect_in(h.find("pill_caption")).x(), c.left + (icon ? 25 : 0), 1e-6);
      EXPECT_EQ(ComponentHarness::font_weight(caption), 600);
      EXPECT_NEAR(ComponentHarness::font_px(caption), 15, 0.01);
    }
    if (c.label.isEmpty()) EXPECT_EQ(pill->size(), QSizeF(47, 48));
    h.click({pill->width() / 2, 24});
    EXPECT_EQ(clicked.count(), 1);
    // A visible label wins over the given accessible_name, as the third case shows; the icon-only
    // pill has to fall back on that name.
    EXPECT_EQ(h.accessible_nodes().front(), (AccessibleNode{QAccessible::Button, c.accessible}));
  }
}

// A pill wider than its row keeps the row centred; the forms' pills without a row keep their own parts.
TEST(PillButton, ContentRowCentresAndStaysOptional) {
  ComponentHarness h;
  QQuickItem* pill = h.load("PillButton", {{"caption", "Watch"}, {"icon_path", "M7 5v14l12-7z"}, {"width", 300.0}});
  ASSERT_TRUE(pill);
  const double content = 17 + 8 + h.loaded("pill_caption")->width();
  // 36 is both paddings, 16 + 20. What is left of the 300 is halved: a caption 40 wide gives
  // content 65, spare 199, and the icon at 16 + 99.5 = 115.5.
  EXPECT_NEAR(h.rect_in(h.find("pill_icon")).x(), 16 + (300 - content - 36) / 2, 1e-6);

  // Setting text instead of caption and icon_path must leave both row parts unloaded and the
  // height at 38.
  ComponentHarness plain;
  QQuickItem* bare = plain.load("PillButton", {{"text", "Refresh"}, {"width", 120.0}});
  ASSERT_TRUE(bare);
  EXPECT_EQ(plain.loaded("pill_icon"), nullptr);
  EXPECT_EQ(plain.loaded("pill_caption"), nullptr);
  EXPECT_EQ(bare->height(), 38);
}

}  // namespace
}  // namespace kr::test
