/*
 * Loads each listed component by its type name with no properties set, which catches a type that
 * cannot be built without values from its user.
 */
#include <gtest/gtest.h>

#include "component_harness.h"

namespace kr::test {
namespace {

TEST(ComponentsLoad, EveryComponentBuildsWithDefaults) {
  for (const char* type : {"BrandLogo",
                           "BusyLogo",
                           "PulseDot",
                           "LiveBadge",
                           "ListEntry",
                           "SearchField",
                           "ChannelEntry",
                           "ChannelNumberLabel",
                           "ChannelLogoTile",
                           "ChannelPlayingDot",
                           "ChannelNowLine",
                           "ChannelTimeLeft",
                           "ChannelLockIcon",
                           "ChannelFavouriteIcon",
                           "SponsoredImage",
                           "ExternalLinkIcon",
                           "SponsoredChannelEntry",
                           "ImageCaptionBlock",
                           "AdBadge",
                           "AdCaption",
                           "ProfileAvatar",
                           "PosterTile",
                           "ChoiceChip",
                           "ChoiceRow",
                           "StrokeIcon",
                           "LogoGlyph",
                           "ContextMenuArea",
                           "BoxShadow",
                           "RoundedClip"}) {
    // A new harness per type keeps one component's state or failed load from affecting the next.
    // EXPECT lets the loop go on, so one run names all the failing types.
    ComponentHarness h;
    // No row or other data is passed, so a listed component that declares a required property
    // would fail here.
    EXPECT_NE(h.load(type), nullptr) << type;
  }
}

}  // namespace
}  // namespace kr::test
