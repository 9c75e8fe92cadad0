// Row records of the group list, the playlists, the hidden items and the multiview picker.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "db/channels.h"
#include "db/playlists.h"
#include "list_records_print.h"
#include "live/row_builders.h"
#include "support/db_fixture.h"

namespace kr {
namespace {

TEST(RowBuilders, GroupRowsFormatCountsAndSelectByNumber) {
  const std::vector<GroupEntry> entries = {
      {"All channels", 1234567}, {"Favourites", 0}, {"Recently watched", std::nullopt}, {"News", 999}};
  const auto rows = build_group_rows(entries, 0, 2);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0], (ListEntryData{"1,234,567", "All channels", false}));
  EXPECT_EQ(rows[1], (ListEntryData{"0", "Favourites", false}));
  EXPECT_EQ(rows[2], (ListEntryData{"", "Recently watched", true}));
  EXPECT_EQ(rows[3], (ListEntryData{"999", "News", false}));
  // Numbering starts where the caller says; a current number outside selects nothing.
  const auto shifted = build_group_rows(entries, 10, 13);
  EXPECT_TRUE(shifted[3].selected);
  for (const auto& r : build_group_rows(entries, 0, 4)) EXPECT_FALSE(r.selected);
}

TEST(RowBuilders, ChoiceRowsTakeTheirCountTextAsItCame) {
  const std::vector<CategoryEntry> entries = {{"Drama", "1,200"}, {"Kids", ""}};
  const auto rows = build_choice_rows(entries, 1, 1);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], (ListEntryData{"1,200", "Drama", true}));
  EXPECT_EQ(rows[1], (ListEntryData{"", "Kids", false}));
}

TEST(RowBuilders, HiddenItemsCompareTheKindExactly) {
  const std::vector<HiddenItem> items = {
      {"GROUP", "News", "News"}, {"CHANNEL", "1:a", "BBC One"}, {"group", "Kids", "Kids"}, {"CHANNEL", "2:x", "2:x"}};
  const auto rows = build_hidden_item_rows(items);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0], (HiddenRowData{"Group", "News", "News", true}));
  EXPECT_EQ(rows[1], (HiddenRowData{"Channel", "BBC One", "1:a", false}));
  EXPECT_EQ(rows[2], (HiddenRowData{"Channel", "Kids", "Kids", false}));
  EXPECT_EQ(rows[3], (HiddenRowData{"Channel", "2:x", "2:x", false}));
}

TEST(RowBuilders, PickerRowsNumberByPositionWithoutOwnNumber) {
  std::vector<Channel> channels(3);
  channels[0].name = "UK | BBC One HD";
  channels[0].group_name = "News";
  channels[1].name = "Zero";
  channels[1].number = 0;
  channels[2].name = "Seven";
  channels[2].number = 7;
  const auto rows = build_picker_rows(channels, true, true);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], (PickerRowData{"News", "BBC One", "1"}));
  EXPECT_EQ(rows[1], (PickerRowData{"", "Zero", "0"}));
  EXPECT_EQ(rows[2], (PickerRowData{"", "Seven", "7"}));
  EXPECT_EQ(build_picker_rows(channels, false, false)[0].name, "UK | BBC One HD");
}

class PlaylistRowBuilder : public test::DbTest {
 protected:
  void TearDown() override { set_now_ms_for_tests(std::nullopt); }
  static Channel channel(int64_t playlist, std::string key, std::optional<std::string> group) {
    Channel c;
    c.playlist_id = playlist;
    c.source_key = key;
    c.name = key;
    c.group_name = std::move(group);
    c.stream_url = "http://example.invalid/" + key;
    return c;
  }
};

TEST_F(PlaylistRowBuilder, DetailErrorAndKindLabel) {
  auto m3u = add_playlist(db_, "Home", PlaylistKind::M3U, "http://example.invalid/a.m3u", std::nullopt);
  auto xtream = add_playlist(db_, "Panel", PlaylistKind::Xtream, "http://panel.invalid", std::string("me"));
  auto stalker =
      add_playlist(db_, "Portal", PlaylistKind::Stalker, "http://portal.invalid", std::string("00:1A:79:00:00:01"));
  ASSERT_OK(m3u);
  ASSERT_OK(xtream);
  ASSERT_OK(stalker);
  const std::vector<Channel> home = {channel(*m3u, "a", "News"), channel(*m3u, "b", "News"),
                                     channel(*m3u, "c", "Films"), channel(*m3u, "d", std::nullopt)};
  ASSERT_OK(replace_channels(db_, *m3u, home));
  const std::vector<Channel> panel = {channel(*xtream, "x", "Kids")};
  ASSERT_OK(replace_channels(db_, *xtream, panel));
  ASSERT_OK(set_playlist_error(db_, *stalker, "The portal refused the device."));
  exec("UPDATE playlists SET last_updated = NULL WHERE id = " + std::to_string(*stalker));

  set_now_ms_for_tests(query_int("SELECT last_updated FROM playlists WHERE id = " + std::to_string(*m3u)) + 5 * 60'000);
  auto playlists = list_playlists(db_);
  ASSERT_OK(playlists);
  const auto rows = build_playlist_rows(*playlists, db_);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].name, "Home");
  EXPECT_EQ(rows[0].kind_label, "M3U");
  EXPECT_EQ(rows[0].detail, "4 channels in 2 groups · updated 5 min ago");
  EXPECT_EQ(rows[0].error, "");
  EXPECT_EQ(rows[1].kind_label, "Xtream Codes");
  EXPECT_EQ(rows[1].detail.left(23), "1 channel in 1 group · ");
  EXPECT_EQ(rows[2].kind_label, "Stalker portal");
  EXPECT_EQ(rows[2].detail, "0 channels in 0 groups");  // never updated: counts only
  EXPECT_EQ(rows[2].error, "Last update failed: The portal refused the device.");
}

TEST_F(PlaylistRowBuilder, FailingCountsShowAsZero) {
  auto id = add_playlist(db_, "Home", PlaylistKind::M3U, "http://example.invalid/a.m3u", std::nullopt);
  ASSERT_OK(id);
  auto playlists = list_playlists(db_);
  ASSERT_OK(playlists);
  exec("DROP TABLE channels");
  const auto rows = build_playlist_rows(*playlists, db_);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].detail, "0 channels in 0 groups");
}

}  // namespace
}  // namespace kr
