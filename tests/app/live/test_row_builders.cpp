// Row records of the group list, the playlists, the hidden items and the multiview picker.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "db/channels.h"
#include "db/guide.h"
#include "db/playlists.h"
#include "list_records_print.h"
#include "live/row_builders.h"
#include "spine/password_store.h"
#include "support/db_fixture.h"
#include "support/locked_keyring.h"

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

// A link keeps "***" where its password was: the row asks for the link only when the credential store holds no
// password for it, or when a backup masked a part the password does not fill.
TEST_F(PlaylistRowBuilder, LinkRowAsksOnlyForWhatTheStoreLacks) {
  struct Case {
    const char* link;
    std::optional<std::string> saved;
    const char* error;
  };
  const Case cases[] = {
      {"http://lists.invalid/list.m3u?username=u&password=***", "p", ""},
      {"http://u:***@lists.invalid/list.m3u", "p", ""},
      {"http://lists.invalid/get.php?username=u&type=m3u", "p", ""},
      {"http://lists.invalid/plain.m3u", std::nullopt, ""},
      {"http://lists.invalid/list.m3u?username=u&password=***", std::nullopt, "Type the playlist link in Options"},
      {"http://lists.invalid/get.php?username=u&type=m3u", std::nullopt, "Type the playlist link in Options"},
      {"http://lists.invalid/list.m3u?token=***&password=***", "p", "Type the playlist link in Options"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    exec("DELETE FROM playlists");
    auto id = add_playlist(db_, "Links", PlaylistKind::M3U, c.link, std::nullopt);
    ASSERT_OK(id);
    cache_playlist_password(*id, c.saved);
    auto playlists = list_playlists(db_);
    ASSERT_OK(playlists);
    EXPECT_EQ(build_playlist_rows(*playlists, db_).at(0).error.toStdString(), c.error);
    cache_playlist_password(*id, std::nullopt);
  }
}

// While the keyring has not answered, the row does not call a password missing; once it answers none, it does.
TEST_F(PlaylistRowBuilder, LinkRowWaitsForTheKeyringsAnswer) {
  auto id = add_playlist(db_, "Links", PlaylistKind::M3U, "http://u:***@lists.invalid/list.m3u", std::nullopt);
  ASSERT_OK(id);
  test::LockedKeyringScope keyring({});
  load_playlist_passwords_in_background({*id});
  auto playlists = list_playlists(db_);
  ASSERT_OK(playlists);
  EXPECT_EQ(build_playlist_rows(*playlists, db_).at(0).error.toStdString(), "");
  keyring.unlock();
  clear_waitless_thread_for_tests();
  EXPECT_FALSE(get_playlist_password(*id));
  keep_credential_store_off_this_thread();
  EXPECT_EQ(build_playlist_rows(*playlists, db_).at(0).error.toStdString(), "Type the playlist link in Options");
}

// A guide link the person typed that did not load is named on the row; a header's link failing is not theirs to mend.
TEST_F(PlaylistRowBuilder, TypedGuideLinkFailureIsNamedOnTheRow) {
  auto typed = add_playlist(db_, "Panel", PlaylistKind::Xtream, "http://panel.invalid", std::string("me"));
  auto header = add_playlist(db_, "Home", PlaylistKind::M3U, "http://lists.invalid/a.m3u", std::nullopt);
  ASSERT_OK(typed);
  ASSERT_OK(header);
  ASSERT_OK(set_epg_url(db_, *typed, std::string("http://guides.invalid/typed.xml")));
  ASSERT_OK(set_epg_error(db_, *typed, std::string("the provider gives none at this address (error 404)")));
  ASSERT_OK(set_header_epg_url(db_, *header, std::string("http://guides.invalid/header.xml")));
  ASSERT_OK(set_epg_error(db_, *header, std::string("the provider gives none at this address (error 404)")));
  auto playlists = list_playlists(db_);
  ASSERT_OK(playlists);
  const auto rows = build_playlist_rows(*playlists, db_);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].error.toStdString(),
            "The TV guide link did not load: the provider gives none at this address (error 404).");
  EXPECT_EQ(rows[1].error.toStdString(), "");
  // A failed update of the playlist itself says that first.
  ASSERT_OK(set_playlist_error(db_, *typed, "The server did not answer."));
  EXPECT_EQ(build_playlist_rows(*list_playlists(db_), db_).at(0).error.toStdString(),
            "Last update failed: The server did not answer.");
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
