// The group list and the channel list built from a real library: views, finder, orderings, empty texts,
// the current channel across rebuilds, and the handlers that rebuild them.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QEventLoop>
#include <QObject>
#include <QTimer>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "db/channels.h"
#include "db/marks.h"
#include "db/playlists.h"
#include "db/settings.h"
#include "list_records_print.h"
#include "live/channel_list.h"
#include "live/channel_menu.h"
#include "live/channel_model.h"
#include "main_window.h"
#include "record_model.h"
#include "spine/handback.h"
#include "spine/worker_slots.h"
#include "support/db_fixture.h"
#include "support/temp_dir.h"
#include "wiring/flows.h"

namespace kr {
namespace {

// The playlist id is often passed as 0, because add_list writes the real id and the position over
// it. The key goes into the stream URL too, so two channels of one playlist differ there as well.
// A number given as {} means the channel has none of its own.
Channel channel(int64_t playlist, std::string key, std::string name, std::optional<uint32_t> number = std::nullopt,
                std::optional<std::string> group = std::nullopt) {
  Channel c;
  c.playlist_id = playlist;
  c.source_key = std::move(key);
  c.name = std::move(name);
  c.number = number;
  c.group_name = std::move(group);
  // The .invalid domain is reserved and never resolves, so no test can reach a real stream by
  // accident.
  c.stream_url = "http://example.invalid/" + c.source_key;
  return c;
}

// Takes the names in list order, so that one comparison checks both which channels are there and
// how they are ordered.
std::vector<std::string> names_of(const SharedChannels& channels) {
  std::vector<std::string> out;
  for (const Channel& c : *channels) out.push_back(c.name);
  return out;
}

// What a view shows of an index, without a library or a window: narrowed by the view and the finder, then
// ordered by the sort setting, which only the whole list and a group follow.
TEST(ChannelsForView, NarrowsByTheViewAndTheFinderThenOrdersBySort) {
  // The four channels carry the numbers 3, 1, none and 2, in an order that fits neither the names
  // nor the numbers, so each sort gives a different list.
  const auto index =
      index_of_channels({channel(1, "a", "Zeta News", 3, "News"), channel(1, "b", "Alpha Sport", 1),
                         channel(1, "c", "Beta News", std::nullopt, "News"), channel(1, "d", "Gamma", 2)});
  // Both lists hold channel references made of the playlist id and the source key. Their order is
  // the order the view has to show.
  const std::vector<std::string> favourites = {channel_ref(1, "a"), channel_ref(1, "d")};
  const std::vector<std::string> recent = {channel_ref(1, "c")};
  struct Case {
    const char* what;
    ChannelListView view;
    std::string query;
    uint8_t sort;
    std::vector<std::string> names;
  };
  // By number the list runs 1 Alpha Sport, 2 Gamma, 3 Zeta News, then Beta News, which has none.
  // The finder matches inside a name: "news" finds the end of "Zeta News".
  const Case cases[] = {
      {"all, playlist order", AllChannelsView{}, "", 0, {"Zeta News", "Alpha Sport", "Beta News", "Gamma"}},
      {"all by name", AllChannelsView{}, "", 1, {"Alpha Sport", "Beta News", "Gamma", "Zeta News"}},
      // A channel without a number of its own goes last in the number order.
      {"all by number", AllChannelsView{}, "", 2, {"Alpha Sport", "Gamma", "Zeta News", "Beta News"}},
      {"all, found", AllChannelsView{}, "news", 0, {"Zeta News", "Beta News"}},
      {"group by name", GroupView{"News"}, "", 1, {"Beta News", "Zeta News"}},
      {"group, found", GroupView{"News"}, "zeta", 0, {"Zeta News"}},
      // Favourites keep their own order, whatever the sort.
      {"favourites", FavouritesView{}, "", 1, {"Zeta News", "Gamma"}},
      {"favourites, found", FavouritesView{}, "gam", 0, {"Gamma"}},
      {"recently watched", RecentlyWatchedView{}, "", 2, {"Beta News"}},
      {"nothing found", AllChannelsView{}, "weather", 0, {}},
  };
  for (const Case& c : cases) {
    // The inputs hold pointers to the two reference lists, not copies, so those lists have to live
    // as long as the call that reads them.
    ViewInputs in;
    in.query = c.query;
    in.favourites = &favourites;
    in.recent = &recent;
    in.sort = c.sort;
    EXPECT_EQ(names_of(channels_for_view(*index, c.view, in)), c.names) << c.what;
  }
  // Nothing narrows or reorders the whole list: it is the index's own, not a copy.
  EXPECT_EQ(channels_for_view(*index, AllChannelsView{}, ViewInputs{}), index->channels);
}

// The main hand-back and worker registry, taken down at the end of the scope.
struct MainWorkers {
  // The registry is handed over as a bare pointer to a member, so this object has to stay where it
  // is while it is registered. Tests create it as a local after the fixture's window, which means
  // it goes before the window does.
  explicit MainWorkers(MainWindow& window) : handback(HandBack::create(&window)) {
    set_main_handback(handback);
    set_main_workers(&workers);
  }
  // The hand-back is switched off before the wait for the workers. The workers get two seconds,
  // and any that join_all still names fail the test. Both globals are cleared here, as the members
  // they refer to are destroyed right after this body.
  ~MainWorkers() {
    handback->switch_off();
    EXPECT_TRUE(workers.join_all(std::chrono::seconds(2)).empty());
    set_main_handback(nullptr);
    set_main_workers(nullptr);
  }
  std::shared_ptr<HandBack> handback;
  WorkerRegistry workers;
};

// Runs an event loop instead of sleeping: timers and answers handed back from workers arrive as
// events on this thread, and a plain sleep would hold them up for the whole wait.
void wait_ms(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// Each test gets its own library file, state and window. The usual course is to write to the
// library through with_db, which changes nothing on screen, then call rebuild or a handler, and
// then compare the state's list and the window's models.
class ChannelListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto db = open_database(dir_.file("library.db"));
    ASSERT_OK(db);
    // A second connection to the same file, held by a shared pointer beside the first one. Both
    // opens are checked before they are dereferenced, since a failed open has no value to move
    // from.
    auto rows = open_database(dir_.file("library.db"));
    ASSERT_OK(rows);
    auto s = state_->write();
    s->db = std::move(*db);
    s->rows_db = std::make_shared<Db>(std::move(*rows));
    s->db_path = dir_.file("library.db");
  }
  // The clock set for tests is global, so it is given back after every test; otherwise a fixed
  // time would leak into the next test of the same run.
  void TearDown() override { set_now_ms_for_tests(std::nullopt); }

  // Runs `f` with the library connection of the state (a short writing borrow).
  template <class F>
  auto with_db(F f) {
    // The borrow lasts until the function returns, so f runs inside it and should not go back to
    // the state itself. The plain auto return type copies a result out, so no reference to the
    // connection's data leaves the borrow.
    auto s = state_->write();
    return f(s->db);
  }
  // Adds a playlist and fills it in the order of the vector: the first channel gets position 0,
  // the next 1, and so on. The returned id is needed for channel_ref, because the library chooses
  // it.
  int64_t add_list(const std::string& name, const std::vector<Channel>& channels) {
    auto id =
        with_db([&](Db& db) { return add_playlist(db, name, PlaylistKind::M3U, "http://x.invalid/" + name, {}); });
    EXPECT_OK(id);
    // Works on a copy, as the caller's channels carry a placeholder id and no position.
    std::vector<Channel> own = channels;
    for (size_t i = 0; i < own.size(); ++i) {
      own[i].playlist_id = *id;
      own[i].position = static_cast<uint32_t>(i);
    }
    EXPECT_OK(with_db([&](Db& db) { return replace_channels(db, *id, own); }));
    return *id;
  }
  // Passing nullopt leaves the setting without a stored value, which is how the tests reach the
  // defaults. The window does not change until something reads the setting again.
  void setting(const std::string& key, std::optional<std::string> value) {
    EXPECT_OK(with_db([&](Db& db) { return set_setting(db, key, value); }));
  }
  // The groups come first: with true they read the index from the library again, and the channel
  // list is then built from that index. The selected group, the finder text and the sort setting
  // stay as they are.
  void rebuild() {
    refresh_groups(window_, state_, true);
    refresh_channel_list(window_, window_, state_);
  }
  // Looked up anew on each call, because choosing another view gives the window another model. A
  // reference kept from before such a change would be to the old one.
  ChannelModel& channel_model() {
    auto* m = dynamic_cast<ChannelModel*>(window_.get_channel_rows().get());
    EXPECT_NE(m, nullptr);
    return *m;
  }
  // Reads the state's list rather than the window's model. The names are the stored ones, so
  // tidied prefixes still show up in them.
  std::vector<std::string> shown() {
    std::vector<std::string> out;
    for (const Channel& c : *state_->read()->channels_shown) out.push_back(c.name);
    return out;
  }
  // Returns a copy of the rows as they are now; after a change the test has to ask again to see
  // it.
  std::vector<ListEntryData> group_rows() {
    auto* m = dynamic_cast<RecordListModel<ListEntryData>*>(window_.get_group_rows().get());
    EXPECT_NE(m, nullptr);
    return m ? m->rows() : std::vector<ListEntryData>{};
  }
  // The row of the group list with this name.
  int32_t group_row(const QString& name) {
    // Rows 0 to 2 are fixed: All channels, Favourites and Recently watched. The library's groups
    // follow from row 3. A name that is not there fails the test and gives -1.
    const auto rows = group_rows();
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i].label == name) return static_cast<int32_t>(i);
    ADD_FAILURE() << name.toStdString();
    return -1;
  }
  std::string empty_text() { return window_.get_channel_list_empty_text().toStdString(); }

  // Members are destroyed in reverse order: the window goes first, then this fixture's hold on the
  // state with its connections, and the directory with the library file last.
  test::TempDir dir_;
  AppStateBox state_ = std::make_shared<BorrowCell<AppState>>();
  MainWindow window_{nullptr};
};

TEST_F(ChannelListTest, NoPlaylistGivesTheFirstRunText) {
  // Nothing has been added, so this runs against a library that has just been created. It still
  // has to give the three fixed rows, and Recently watched shows an empty count rather than a
  // zero.
  rebuild();
  EXPECT_TRUE(shown().empty());
  EXPECT_EQ(empty_text(), "No playlists yet. Add your IPTV account in Settings.");
  EXPECT_EQ(window_.get_current_group_name(), "All channels");
  EXPECT_EQ(group_rows(),
            (std::vector<ListEntryData>{
                {"0", "All channels", true}, {"0", "Favourites", false}, {"", "Recently watched", false}}));
  EXPECT_EQ(channel_model().rowCount(), 0);
}

TEST_F(ChannelListTest, AllChannelsHiddenSaysTheGroupIsEmpty) {
  const int64_t id = add_list("Home", {channel(0, "a", "One", {}, "News"), channel(0, "b", "Two")});
  with_db([&](Db& db) {
    // The last two arguments are the hidden and the locked flag, and only hidden is given here.
    // One disappears through its group and Two through its own mark, so both ways of hiding are
    // covered.
    EXPECT_OK(set_flag(db, 1, kMarkGroup, "News", true, std::nullopt));
    EXPECT_OK(set_flag(db, 1, kMarkChannel, channel_ref(id, "b"), true, std::nullopt));
    return 0;
  });
  rebuild();
  EXPECT_TRUE(shown().empty());
  // A playlist exists, so the text is the one for an empty group and not the first-run text,
  // although the list is just as empty.
  EXPECT_EQ(empty_text(), "No channels in this group");
  EXPECT_EQ(group_rows()[0].count, "0");
}

TEST_F(ChannelListTest, EmptyTextFollowsTheView) {
  add_list("Home", {channel(0, "a", "One", {}, "News")});
  rebuild();
  // All channels and News do hold a channel here, while Favourites and Recently watched are empty.
  const std::pair<const char*, const char*> cases[] = {
      {"All channels", "No channels in this group"},
      {"Favourites", "No favourites yet. Press F on a channel to add it."},
      {"Recently watched", "Channels you watch show here."},
      {"News", "No channels in this group"},
  };
  for (const auto& [view, text] : cases) {
    // Selecting a group also rebuilds the channel list and its empty text, so no separate refresh
    // is needed.
    select_group(window_, window_, state_, group_row(view));
    EXPECT_EQ(window_.get_current_group_name(), view);
    EXPECT_EQ(empty_text(), text) << view;  // decided whether or not the list is empty
  }
}

TEST_F(ChannelListTest, FinderTrimsAndIgnoresCaseAndNamesWhatWasTyped) {
  add_list("Home", {channel(0, "a", "BBC One"), channel(0, "b", "ITV"), channel(0, "c", "bbc two"),
                    channel(0, "d", "CBBC", {}, "Kids"), channel(0, "e", "Ärger TV")});
  rebuild();
  // Writing the finder text straight into the state skips the typing delay, so the list has to be
  // refreshed by hand. CBBC is what proves the trimming: it contains "bbc" but not "bbc" followed
  // by a blank.
  state_->write()->find_text = "BBC ";
  refresh_channel_list(window_, window_, state_);
  EXPECT_EQ(shown(), (std::vector<std::string>{"BBC One", "bbc two", "CBBC"}));

  state_->write()->find_text = "  äRGER";
  refresh_channel_list(window_, window_, state_);
  EXPECT_EQ(shown(), (std::vector<std::string>{"Ärger TV"}));  // full Unicode lower-casing

  // The message quotes the text without its outer blanks but in the case it was typed, so " Nope
  // " appears as Nope and not as nope.
  state_->write()->find_text = " Nope  ";
  refresh_channel_list(window_, window_, state_);
  EXPECT_TRUE(shown().empty());
  EXPECT_EQ(empty_text(), "No channel called \u201cNope\u201d here");

  state_->write()->find_text = "bbc";  // narrows a group view too
  select_group(window_, window_, state_, group_row("Kids"));
  EXPECT_EQ(shown(), (std::vector<std::string>{"CBBC"}));
}

TEST_F(ChannelListTest, FavouritesCountAndListOnlyChannelsTheProfileSees) {
  const int64_t id = add_list("Home", {channel(0, "a", "One"), channel(0, "b", "Two"), channel(0, "c", "Three"),
                                       channel(0, "d", "Grown", {}, "XXX Adults"), channel(0, "e", "Four")});
  with_db([&](Db& db) {
    // The order of the toggles is the order of the favourites. "gone" has no channel in the
    // library and b is hidden just below, which leaves e, d and a: Four, Grown, One.
    for (const char* key : {"e", "gone", "b", "d", "a"})
      EXPECT_OK(toggle_favorite(db, 1, kMarkChannel, channel_ref(id, key)));
    EXPECT_OK(set_flag(db, 1, kMarkChannel, channel_ref(id, "b"), true, std::nullopt));
    return 0;
  });
  setting("channel_sort", "1");  // favourites keep their own order whatever the sort
  rebuild();
  EXPECT_EQ(group_rows()[1].count, "3");  // e, d, a: the gone and the hidden one do not count
  select_group(window_, window_, state_, 1);
  EXPECT_EQ(shown(), (std::vector<std::string>{"Four", "Grown", "One"}));
  EXPECT_TRUE(channel_model().row_at(0)->favourite);

  // On a kids profile the adult group's channel leaves the count and the list.
  with_db([&](Db& db) {
    // Favourites belong to a profile, so the kids profile gets its own two. Of these, d sits in
    // the adult group and drops out, which leaves only a.
    EXPECT_OK(db.exec("INSERT INTO profiles (id, name, is_kids) VALUES (2, 'Kids', 1)"));
    for (const char* key : {"a", "d"}) EXPECT_OK(toggle_favorite(db, 2, kMarkChannel, channel_ref(id, key)));
    return 0;
  });
  // Changing the id alone changes nothing on screen; the rebuild reads the index for the new
  // profile. The selected row is still Favourites, so that is the list compared below.
  state_->write()->active_profile_id = 2;
  rebuild();
  EXPECT_EQ(group_rows()[1].count, "1");
  EXPECT_EQ(shown(), (std::vector<std::string>{"One"}));
}

TEST_F(ChannelListTest, RecentlyWatchedShowsTheLatestFortyNeverResorted) {
  std::vector<Channel> list;
  // The numbers fall from 45 to 1 while the list goes up, so playlist order and number order are
  // opposites and neither can pass for the other.
  for (int i = 0; i < 45; ++i) list.push_back(channel(0, "k" + std::to_string(i), "Ch " + std::to_string(i), 45 - i));
  const int64_t id = add_list("Home", list);
  with_db([&](Db& db) {
    // Watched in an order unlike both the list and the numbers.
    for (int i = 0; i < 45; ++i) {
      // 7 and 45 share no factor, so the steps 0, 7, 14 and so on meet each of the 45 channels
      // exactly once.
      const int k = (i * 7) % 45;
      // Each entry gets a time one second after the one before, so the order of the history does
      // not depend on how fast the test runs or on equal times.
      set_now_ms_for_tests(1'000'000 + i * 1000);
      EXPECT_OK(save_history(db, 1, kMarkChannel, channel_ref(id, "k" + std::to_string(k)), "t", 0, 0, 0));
    }
    return 0;
  });
  setting("channel_sort", "2");
  rebuild();
  // This row shows no count even with 45 entries in the history.
  EXPECT_EQ(group_rows()[2].count, "");
  select_group(window_, window_, state_, 2);
  const auto names = shown();
  ASSERT_EQ(names.size(), 40u);
  // The newest entry is i = 44, and 44 * 7 % 45 is 38, so Ch 38 comes first and Ch 31 second. The
  // fortieth is i = 5, which is Ch 35. The five oldest, Ch 0, 7, 14, 21 and 28, fall off the end.
  for (int i = 0; i < 40; ++i) EXPECT_EQ(names[i], "Ch " + std::to_string(((44 - i) * 7) % 45)) << i;
}

TEST_F(ChannelListTest, SortSettingOrdersAllChannelsAndGroups) {
  // All four channels are in G, so the whole list and the group must come out in the same order.
  // Two of them share the number 2 and one has none.
  add_list("Home", {channel(0, "a", "Zed", 10, "G"), channel(0, "b", "alpha", 2, "G"), channel(0, "c", "Mid", {}, "G"),
                    channel(0, "d", "Beta", 2, "G")});
  struct Case {
    std::optional<std::string> stored;
    std::vector<std::string> order;
  };
  const std::vector<std::string> playlist = {"Zed", "alpha", "Mid", "Beta"};
  // By name, case does not count: alpha comes before Beta. By number, alpha and Beta come first
  // with 2, then Zed with 10, then Mid without one. "+1" reads as 1, and 255, the largest value of
  // a byte, orders like 2. Text, a negative number and 300, which does not fit a byte, all give
  // the playlist order.
  const Case cases[] = {
      {std::nullopt, playlist},
      {"0", playlist},
      {"1", {"alpha", "Beta", "Mid", "Zed"}},
      {"+1", {"alpha", "Beta", "Mid", "Zed"}},
      {"2", {"alpha", "Beta", "Zed", "Mid"}},
      {"255", {"alpha", "Beta", "Zed", "Mid"}},
      {"abc", playlist},
      {"300", playlist},
      {"-1", playlist},
  };
  rebuild();
  for (const Case& c : cases) {
    setting("channel_sort", c.stored);
    // The setting is read again when a group is selected, so the new order shows without reading
    // the library's channels again.
    select_group(window_, window_, state_, 0);
    EXPECT_EQ(shown(), c.order) << c.stored.value_or("<none>");
    select_group(window_, window_, state_, group_row("G"));
    EXPECT_EQ(shown(), c.order) << c.stored.value_or("<none>");
  }
}

TEST_F(ChannelListTest, NameOrderFollowsFinderTidySwitchesAndLibraryChanges) {
  const int64_t id = add_list("Home", {channel(0, "a", "UK | Zed", {}, "G"), channel(0, "b", "Beta", {}, "G"),
                                       channel(0, "c", "FR: Alpha", {}, "H"), channel(0, "d", "beta", {}, "G")});
  setting("channel_sort", "1");
  rebuild();
  // Beta and beta are equal once case is ignored, and they keep their playlist order. With the
  // prefixes still counted, FR: Alpha sorts under F and UK | Zed under U.
  EXPECT_EQ(shown(), (std::vector<std::string>{"Beta", "beta", "FR: Alpha", "UK | Zed"}));
  state_->write()->find_text = "e";
  refresh_channel_list(window_, window_, state_);
  // "FR: Alpha" is the only name without an e. What is left keeps the name order.
  EXPECT_EQ(shown(), (std::vector<std::string>{"Beta", "beta", "UK | Zed"}));
  state_->write()->find_text.clear();
  select_group(window_, window_, state_, group_row("G"));
  EXPECT_EQ(shown(), (std::vector<std::string>{"Beta", "beta", "UK | Zed"}));

  // The switches change the keys, and with them the order of a list built before.
  setting("tidy_prefixes", "1");
  select_group(window_, window_, state_, 0);
  // The keys are now Alpha, Beta, beta and Zed, so FR: Alpha moves to the top. The prefixes still
  // appear because shown() gives the stored names.
  EXPECT_EQ(shown(), (std::vector<std::string>{"FR: Alpha", "Beta", "beta", "UK | Zed"}));

  // add_list would make another playlist, so the channels of this one are replaced directly and
  // get their positions by hand. The key a stays, b, c and d go, and e is new.
  std::vector<Channel> renamed = {channel(id, "a", "UK | Zed"), channel(id, "e", "Aardvark")};
  for (size_t i = 0; i < renamed.size(); ++i) renamed[i].position = static_cast<uint32_t>(i);
  ASSERT_OK(with_db([&](Db& db) { return replace_channels(db, id, renamed); }));
  rebuild();
  EXPECT_EQ(shown(), (std::vector<std::string>{"Aardvark", "UK | Zed"}));
}

// These comparisons are of shared pointers, so they check that it is the same object and not
// merely an equal list.
TEST_F(ChannelListTest, PlaylistOrderSharesTheIndexList) {
  add_list("Home", {channel(0, "a", "One"), channel(0, "b", "Two")});
  rebuild();
  const SharedChannelIndex index = load_channel_index(state_);
  EXPECT_EQ(state_->read()->channels_shown, index->channels);
  EXPECT_EQ(load_channel_index(state_), index);  // cached
  refresh_groups(window_, state_, false);
  EXPECT_EQ(load_channel_index(state_), index);
  // The library has not changed, yet true must still give a new index object; with false just
  // above, the cached one stayed.
  refresh_groups(window_, state_, true);
  EXPECT_NE(load_channel_index(state_), index);  // reloaded
}

TEST_F(ChannelListTest, ASelectionPastTheEndFallsBackToAllChannels) {
  add_list("Home", {channel(0, "a", "One", {}, "News"), channel(0, "b", "Two", {}, "Films")});
  rebuild();
  select_group(window_, window_, state_, group_row("Films"));
  EXPECT_EQ(shown(), (std::vector<std::string>{"Two"}));
  EXPECT_TRUE(window_.get_group_selected());

  // The group disappears: a selection past the end of the list shows all channels, and the next group
  // list moves the selection to the top.
  with_db([&](Db& db) { return set_flag(db, 1, kMarkGroup, "Films", true, std::nullopt); });
  // Films was row 4, the last of five. With it hidden, four rows are left, so the stored selection
  // of 4 no longer names a row and goes back to 0.
  refresh_groups(window_, state_, true);
  EXPECT_EQ(group_rows().size(), 4u);
  EXPECT_EQ(state_->read()->selected_group_row, 0u);
  EXPECT_TRUE(group_rows()[0].selected);
  // Row 4 does not exist any more. The call has to show All channels rather than read past the end
  // of the rows.
  select_group(window_, window_, state_, 4);
  EXPECT_EQ(window_.get_current_group_name(), "All channels");
  EXPECT_FALSE(window_.get_group_selected());
  EXPECT_EQ(shown(), (std::vector<std::string>{"One"}));
  // A negative row, such as group_row gives for an unknown name, is treated like one past the end.
  select_group(window_, window_, state_, -1);
  EXPECT_EQ(window_.get_current_group_name(), "All channels");
  refresh_groups(window_, state_, false);
  EXPECT_EQ(state_->read()->selected_group_row, 0u);
}

TEST_F(ChannelListTest, CurrentChannelIsFoundAgainByPlaylistAndKey) {
  const int64_t home = add_list("Home", {channel(0, "a", "One", {}, "News"), channel(0, "b", "Two", {}, "News")});
  const int64_t other = add_list("Other", {channel(0, "b", "Two", {}, "Films")});
  // Only the playlist id and the key match the stored channel; the name is different on purpose,
  // so a search by name would not find it.
  Channel tuned = channel(home, "b", "A name that changed since");
  state_->write()->current_channel = tuned;
  rebuild();
  // All channels holds One and Two from Home and then Two from Other, so the tuned channel is at
  // index 1.
  EXPECT_EQ(state_->read()->current_index, 1u);
  EXPECT_TRUE(channel_model().row_at(1)->playing);
  EXPECT_FALSE(channel_model().row_at(2)->playing);  // same key, other playlist

  select_group(window_, window_, state_, group_row("Films"));
  // Films holds only the channel of the other playlist. It has the same key and name, but it is
  // not the tuned one, so no index is given.
  EXPECT_EQ(state_->read()->current_index, std::nullopt);
  state_->write()->current_channel = channel(other, "b", "Two");
  // The index is worked out when the list is built, so the group is selected again after the
  // current channel was changed in the state.
  select_group(window_, window_, state_, group_row("Films"));
  EXPECT_EQ(state_->read()->current_index, 0u);
}

TEST_F(ChannelListTest, GroupViewFlagsItsLockAndHidesTheGroupLine) {
  add_list("Home", {channel(0, "a", "One", {}, "News"), channel(0, "b", "Two", {}, "Films")});
  // Here only the locked flag is given and the hidden one is left out, so News stays in the list.
  with_db([&](Db& db) { return set_flag(db, 1, kMarkGroup, "News", std::nullopt, true); });
  rebuild();
  EXPECT_EQ(channel_model().row_at(0)->subtitle, "News");  // a mixed list shows the group line
  select_group(window_, window_, state_, group_row("News"));
  EXPECT_TRUE(window_.get_group_selected());
  EXPECT_TRUE(window_.get_current_group_locked());
  // Every channel of a group view has the same group, so the line under the name stays empty. The
  // lock is set on the group, yet the channel's row shows it as well.
  EXPECT_EQ(channel_model().row_at(0)->subtitle, "");
  EXPECT_TRUE(channel_model().row_at(0)->locked);
  select_group(window_, window_, state_, group_row("Films"));
  EXPECT_TRUE(window_.get_group_selected());
  EXPECT_FALSE(window_.get_current_group_locked());
}

// A second playlist without numbers goes on after the first's: its channels keep the number "All channels"
// gives them in a group, in the finder and in the name order.
TEST_F(ChannelListTest, AChannelWithoutANumberKeepsItsAllChannelsNumberEverywhere) {
  add_list("Home", {channel(0, "a", "News One", 1, "News"), channel(0, "b", "Sport One", 2, "Sport"),
                    channel(0, "c", "Sport Two", 3, "Sport")});
  // These two have no numbers. They come after 1, 2 and 3 in All channels, so they get 4 and 5.
  add_list("North", {channel(0, "n1", "North News", {}, "News"), channel(0, "n2", "North Sport", {}, "Sport")});
  rebuild();
  // Joins the number and name the window's rows show, so a wrong number and a wrong order both
  // show up in one comparison. A row the model cannot give appears as "?".
  const auto numbers = [&] {
    std::vector<std::string> out;
    for (size_t r = 0; r < shown().size(); ++r) {
      auto row = channel_model().row_at(r);
      out.push_back(row ? (row->number + " " + row->name).toStdString() : "?");
    }
    return out;
  };
  EXPECT_EQ(numbers(),
            (std::vector<std::string>{"1 News One", "2 Sport One", "3 Sport Two", "4 North News", "5 North Sport"}));
  select_group(window_, window_, state_, group_row("Sport"));
  // North Sport is third in this group but keeps 5. Counting the rows of the group would have
  // given it 3.
  EXPECT_EQ(numbers(), (std::vector<std::string>{"2 Sport One", "3 Sport Two", "5 North Sport"}));
  state_->write()->find_text = "north";
  select_group(window_, window_, state_, 0);
  EXPECT_EQ(numbers(), (std::vector<std::string>{"4 North News", "5 North Sport"}));
  state_->write()->find_text.clear();
  // This stores the sort and reorders at once. The finder text was cleared just before, so all
  // five channels are back, and the numbers move with their channels.
  choose_channel_sort(window_, state_, 1);  // by name
  EXPECT_EQ(numbers(),
            (std::vector<std::string>{"1 News One", "4 North News", "5 North Sport", "2 Sport One", "3 Sport Two"}));
}

TEST_F(ChannelListTest, GroupRowsCountAndSelectGroupMovesTheMark) {
  add_list("Home", {channel(0, "a", "One", {}, "News"), channel(0, "b", "Two", {}, "News"),
                    channel(0, "c", "Three", {}, "Films"), channel(0, "d", "Four")});
  rebuild();
  // A count is the number of channels the row leads to: 2 for News and 1 for Films. Four has no
  // group, so it counts only in All channels.
  EXPECT_EQ(group_rows(), (std::vector<ListEntryData>{{"4", "All channels", true},
                                                      {"0", "Favourites", false},
                                                      {"", "Recently watched", false},
                                                      {"2", "News", false},
                                                      {"1", "Films", false}}));
  auto* model = window_.get_group_rows().get();
  // Row 4 is Films. The selection mark has to leave row 0 and appear there, while the model stays
  // the same object.
  select_group(window_, window_, state_, 4);
  EXPECT_EQ(window_.get_group_rows().get(), model);  // marked in place
  auto rows = group_rows();
  EXPECT_FALSE(rows[0].selected);
  EXPECT_TRUE(rows[4].selected);
  select_group(window_, window_, state_, 4);  // the selected row again stays selected
  EXPECT_TRUE(group_rows()[4].selected);
  EXPECT_EQ(shown(), (std::vector<std::string>{"Three"}));
}

TEST_F(ChannelListTest, ChooseSortStoresItAndReorders) {
  add_list("Home", {channel(0, "a", "Zed"), channel(0, "b", "Alpha")});
  rebuild();
  choose_channel_sort(window_, state_, 1);
  // The choice is stored as text in the library and also shown in the window's sort index.
  EXPECT_EQ(with_db([](Db& db) { return get_setting(db, "channel_sort"); }).value(), "1");
  EXPECT_EQ(window_.get_channel_sort_index(), 1);
  EXPECT_EQ(shown(), (std::vector<std::string>{"Alpha", "Zed"}));
}

TEST_F(ChannelListTest, DisplaySettingsAndHiddenItems) {
  const int64_t id = add_list("Home", {channel(0, "a", "One", {}, "News"), channel(0, "b", "Two")});
  // The stored values cover the readings of a switch: "1" is on, "0" is off, and "yes" is not
  // taken as on.
  setting("tidy_prefixes", "1");
  setting("tidy_suffixes", "yes");
  setting("show_numbers", "0");
  setting("channel_sort", "-3");
  with_db([&](Db& db) {
    EXPECT_OK(set_flag(db, 1, kMarkGroup, "News", true, std::nullopt));
    EXPECT_OK(set_flag(db, 1, kMarkChannel, channel_ref(id, "b"), true, std::nullopt));
    return 0;
  });
  // No list has been built before this call; it has to fill the switches, the sort index and the
  // hidden rows by itself.
  apply_channel_display_settings(window_, window_, state_);
  EXPECT_TRUE(window_.get_tidy_prefixes_setting());
  EXPECT_FALSE(window_.get_tidy_suffixes_setting());
  EXPECT_FALSE(window_.get_show_numbers_setting());
  EXPECT_FALSE(window_.get_channel_numbers_visible());
  EXPECT_TRUE(window_.get_show_logos_setting());  // missing: on
  EXPECT_TRUE(window_.get_channel_logos_visible());
  // The index is passed on as it is stored, even when it names no order. The order of the list
  // itself treats a negative value as playlist order.
  EXPECT_EQ(window_.get_channel_sort_index(), -3);
  auto* hidden = dynamic_cast<RecordListModel<HiddenRowData>*>(window_.get_hidden_item_rows().get());
  ASSERT_NE(hidden, nullptr);
  // Groups come before channels. A group is referred to by its name and a channel by its channel
  // reference, and the last field tells the two apart.
  EXPECT_EQ(hidden->rows(),
            (std::vector<HiddenRowData>{{"Group", "News", "News", true},
                                        {"Channel", "Two", QString::fromStdString(channel_ref(id, "b")), false}}));

  // The value has to fit 32 bits with a sign: 2147483648 is one too many and gives 0, while
  // -2147483648 just fits. That smallest number is written as a subtraction because 2147483648
  // alone is not an int literal.
  const std::pair<std::optional<std::string>, int32_t> indexes[] = {
      {"+7", 7}, {"abc", 0}, {std::nullopt, 0}, {"2147483648", 0}, {"-2147483648", -2147483647 - 1}, {"+-1", 0}};
  for (const auto& [stored, index] : indexes) {
    setting("channel_sort", stored);
    EXPECT_EQ(with_db([](Db& db) { return read_channel_sort_index(db); }), index) << stored.value_or("<none>");
  }
}

TEST_F(ChannelListTest, UnhideBringsTheItemBack) {
  const int64_t id = add_list("Home", {channel(0, "a", "One", {}, "News"), channel(0, "b", "Two")});
  with_db([&](Db& db) {
    EXPECT_OK(set_flag(db, 1, kMarkGroup, "News", true, true));  // the lock stays
    EXPECT_OK(set_flag(db, 1, kMarkChannel, channel_ref(id, "b"), true, std::nullopt));
    return 0;
  });
  // One window plays all eight screens here.
  register_channel_list_callbacks(
      ChannelMenuScreens{window_, window_, window_, window_, window_, window_, window_, window_}, window_, state_,
      std::make_shared<LiveState>(), nullptr);
  rebuild();
  EXPECT_TRUE(shown().empty());
  // The hidden rows are the group News at 0 and the channel Two at 1. Once News is back, Two moves
  // up to row 0, which is why the same row is used again below.
  window_.invoke_unhide_item(0);
  EXPECT_EQ(window_.get_toast_text(), "News is back");
  EXPECT_EQ(shown(), (std::vector<std::string>{"One"}));
  // Unhiding clears only the hidden flag; the lock set on the group together with it still holds.
  EXPECT_TRUE(channel_model().row_at(0)->locked);
  // A row past the end is ignored, so the next call still finds Two at row 0.
  window_.invoke_unhide_item(5);  // no such row
  window_.invoke_unhide_item(0);
  EXPECT_EQ(window_.get_toast_text(), "Two is back");
  EXPECT_EQ(shown(), (std::vector<std::string>{"One", "Two"}));
  EXPECT_EQ(window_.get_hidden_item_rows()->rowCount(), 0);
}

// Each handler the window keeps runs only while every screen it uses is there: one screen of a window that
// has gone stops each handler that uses it; the settings section's handlers, which use the dialogs, the live
// list, the guide and the settings, go on when another screen goes.
TEST_F(ChannelListTest, TheListsHandlersWithAScreenGoneTouchNothing) {
  const int64_t id = add_list("Home", {channel(0, "a", "One", {}, "News"), channel(0, "b", "Two", {}, "News"),
                                       channel(0, "c", "Three", {}, "Sport")});
  rebuild();
  // Sport is at row 4 after the three fixed rows and News. Hiding b in each round leaves News with
  // One, so the row number stays right.
  const int32_t sport = group_row("Sport");
  const auto hidden = [&](std::string_view kind) {
    auto refs = with_db([&](Db& db) { return list_flagged_refs(db, 1, kind, false); });
    // A failed read gives a text that no expected value has, so it cannot pass for an empty set.
    return refs ? std::set<std::string>(refs->begin(), refs->end()) : std::set<std::string>{"<unreadable>"};
  };
  const auto stored = [&](std::string_view key) {
    auto value = with_db([&](Db& db) { return get_setting(db, key); });
    return value ? *value : std::optional<std::string>("<unreadable>");
  };
  // The names stand in the same order as the arguments of ChannelMenuScreens below, so one index
  // picks the screen and labels the round.
  const char* screens[] = {"window", "dialogs", "live", "player", "guide", "recordings", "profiles", "playlists"};
  for (size_t gone_at = 0; gone_at < std::size(screens); ++gone_at) {
    SCOPED_TRACE(screens[gone_at]);
    // Each round starts alike, with b hidden and both settings unset, whatever the round before
    // did.
    with_db([&](Db& db) {
      EXPECT_OK(set_flag(db, 1, kMarkChannel, channel_ref(id, "b"), true, std::nullopt));
      EXPECT_OK(set_setting(db, "channel_sort", std::nullopt));
      return set_setting(db, "show_numbers", std::nullopt);
    });
    rebuild();
    auto gone = std::make_unique<MainWindow>(nullptr);
    // Exactly one of the eight screens is the window about to go; the other seven are the
    // fixture's. The settings window given after them is the fixture's in every round.
    const auto pick = [&](size_t i) -> MainWindow& { return i == gone_at ? *gone : window_; };
    register_channel_list_callbacks(
        ChannelMenuScreens{pick(0), pick(1), pick(2), pick(3), pick(4), pick(5), pick(6), pick(7)}, window_, state_,
        std::make_shared<LiveState>(), nullptr);
    const bool menus_gone = gone_at == 2;  // the two menus are the live screen's
    // The dialogs, the live list and the guide are the screens of the eight that the settings
    // section's handlers use. With the player gone, for instance, unhiding and both settings still
    // work.
    const bool list_gone = gone_at == 1 || gone_at == 2 || gone_at == 4;
    // The window goes after the handlers were registered and before any of them runs, so they have
    // to notice it at the time of the call.
    gone.reset();
    window_.set_toast_text("");
    // The unhiding first, so that no hiding below undoes it.
    window_.invoke_unhide_item(0);
    // The sort and the numbers switch were unset, so a stored "2" and "0" below can only come from
    // these calls. An unset switch counts as on, so toggling it stores "0".
    window_.invoke_choose_channel_sort(2);
    window_.invoke_toggle_channel_setting("show_numbers");
    if (!menus_gone) {
      // Both menus need all eight screens, so with any one gone neither hides anything: no channel
      // is added to the hidden ones, and no group is hidden in any round.
      window_.invoke_channel_menu_action(0, "hide");
      window_.invoke_group_menu_action(sport, "hide");
    }
    EXPECT_EQ(hidden(kMarkChannel), list_gone ? std::set<std::string>{channel_ref(id, "b")} : std::set<std::string>{});
    EXPECT_EQ(hidden(kMarkGroup), std::set<std::string>{});
    EXPECT_EQ(stored("channel_sort"), list_gone ? std::nullopt : std::optional<std::string>("2"));
    EXPECT_EQ(stored("show_numbers"), list_gone ? std::nullopt : std::optional<std::string>("0"));
    // The toast was emptied before the calls, so a text in it means that a handler of this round
    // did its work.
    EXPECT_EQ(window_.get_toast_text().isEmpty(), list_gone);
  }
}

TEST_F(ChannelListTest, FinderRebuildsOnceAfterTheLastKeystroke) {
  add_list("Home", {channel(0, "a", "BBC One"), channel(0, "b", "ITV")});
  rebuild();
  connect_find_channel(window_, window_, state_);
  int rebuilds = 0;
  // Counts how often the window gets another model for its channel rows, which is how a rebuild
  // shows from outside.
  QObject::connect(&window_, &MainWindow::channel_rows_changed, [&] { ++rebuilds; });
  for (const char* typed : {"i", "it", "itv"}) {
    window_.invoke_find_channel(typed);
    // The pause is shorter than the finder's delay, so the next key arrives while the rebuild is
    // still waiting.
    wait_ms(20);
  }
  // The text reaches the state with each key; only the rebuild waits.
  EXPECT_EQ(state_->read()->find_text, "itv");
  EXPECT_EQ(rebuilds, 0);
  // Long enough for the delay to run out. Three keys must still give one rebuild, for the last
  // text.
  wait_ms(400);
  EXPECT_EQ(rebuilds, 1);
  EXPECT_EQ(shown(), (std::vector<std::string>{"ITV"}));
}

TEST_F(ChannelListTest, AfterAChangeTheIndexIsReadAgainAndTheSearchPageStays) {
  add_list("Home", {channel(0, "a", "One")});
  rebuild();
  // The new playlist is in the library, but the cached index does not know it until the change is
  // announced below.
  add_list("Second", {channel(0, "b", "Two")});
  window_.set_current_page("search");
  // No workers are registered in this test, so the lists are already new when the call returns.
  refresh_after_change(window_, state_, ModuleStates{});
  EXPECT_EQ(shown(), (std::vector<std::string>{"One", "Two"}));
  EXPECT_EQ(group_rows()[0].count, "2");
  EXPECT_EQ(window_.get_current_page(), "search");
}

TEST_F(ChannelListTest, PlaylistRowsFollowTheLibraryOrder) {
  add_list("First", {channel(0, "a", "One")});
  // A playlist without channels still gets its row.
  add_list("Second", {});
  refresh_playlist_rows(window_, state_);
  auto* rows = dynamic_cast<RecordListModel<PlaylistRowData>*>(window_.get_playlist_rows().get());
  ASSERT_NE(rows, nullptr);
  ASSERT_EQ(rows->rows().size(), 2u);
  EXPECT_EQ(rows->rows()[0].name, "First");
  // The channel has no group, hence 0 groups, and one channel is written in the singular. Only the
  // start is compared, as more text may follow.
  EXPECT_TRUE(rows->rows()[0].detail.startsWith("1 channel in 0 groups"));
  EXPECT_EQ(rows->rows()[1].name, "Second");
}
// The playlist rows come with the first lists, their counts read on the worker: a big library's counts do
// not hold up the first frame.
TEST_F(ChannelListTest, PlaylistRowsComeWithTheFirstLists) {
  add_list("Home", {channel(0, "a", "One", {}, "News"), channel(0, "b", "Two", {}, "News")});
  // Registered after the playlist was added; from here on the counting goes to a worker instead of
  // running inside the call.
  MainWorkers main_workers(window_);
  int filled = 0;
  const auto before = window_.get_playlist_rows();
  load_first_lists(window_, window_, window_, state_, [&] { ++filled; });
  EXPECT_EQ(window_.get_playlist_rows(), before) << "counted at the call";
  // Waits up to two seconds in steps of ten milliseconds and stops as soon as the lists are in.
  // Each step runs the event loop, without which the worker's answer would never arrive.
  for (int i = 0; i < 200 && filled == 0; ++i) wait_ms(10);
  ASSERT_EQ(filled, 1);
  auto* rows = dynamic_cast<RecordListModel<PlaylistRowData>*>(window_.get_playlist_rows().get());
  ASSERT_NE(rows, nullptr);
  ASSERT_EQ(rows->rows().size(), 1u);
  EXPECT_EQ(rows->rows()[0].name, "Home");
  EXPECT_TRUE(rows->rows()[0].detail.startsWith("2 channels in 1 group")) << rows->rows()[0].detail.toStdString();

  // Rows asked for after the first lists are newer: whichever lands first, the later rows are those shown.
  load_first_lists(window_, window_, window_, state_, [&] { ++filled; });
  add_list("Second", {});
  refresh_playlist_rows(window_, state_);
  // Waiting for the callback alone is not enough, because the other count may still be running.
  // Both have to be finished before the rows are compared.
  for (int i = 0; i < 200 && (filled == 1 || main_workers.workers.running() > 0); ++i) wait_ms(10);
  ASSERT_EQ(filled, 2);
  // A worker that has ended may have left its answer in the event queue; this delivers it, so the
  // check sees the final rows.
  QCoreApplication::processEvents();
  rows = dynamic_cast<RecordListModel<PlaylistRowData>*>(window_.get_playlist_rows().get());
  ASSERT_NE(rows, nullptr);
  ASSERT_EQ(rows->rows().size(), 2u);
  EXPECT_EQ(rows->rows()[1].name, "Second");
}

// A change's reload reads the index on a worker: the window keeps its lists until the new ones are swapped in.
TEST_F(ChannelListTest, AReloadReadsOnAWorkerAndSwapsTheNewListsIn) {
  const int64_t id = add_list("Home", {channel(0, "a", "One", {}, "News"), channel(0, "b", "Two", {}, "News"),
                                       channel(0, "c", "Three"), channel(0, "d", "Four")});
  rebuild();
  MainWorkers main_workers(window_);
  // Changes only the library, so the window shows the old lists until a reload.
  const auto hide = [&](const char* key) {
    EXPECT_OK(with_db([&](Db& db) { return set_flag(db, 1, kMarkChannel, channel_ref(id, key), true, std::nullopt); }));
  };
  // Kept to compare the object itself: the state must hold this same index until the worker's one
  // is swapped in.
  const SharedChannelIndex before = state_->read()->channel_index;
  hide("b");
  int done = 0;
  reload_channel_lists(window_, window_, state_, [&] { ++done; });
  EXPECT_EQ(state_->read()->channel_index, before) << "nothing is read on this thread";
  EXPECT_EQ(shown(), (std::vector<std::string>{"One", "Two", "Three", "Four"}));
  EXPECT_TRUE(channel_lists_reading());
  for (int i = 0; i < 200 && done == 0; ++i) wait_ms(10);
  ASSERT_EQ(done, 1);
  EXPECT_FALSE(channel_lists_reading());
  EXPECT_EQ(shown(), (std::vector<std::string>{"One", "Three", "Four"}));
  EXPECT_EQ(group_rows()[0].count, "3");
  // Row 3 is News, which has only One left once Two is hidden.
  EXPECT_EQ(group_rows()[3].count, "1") << "News";

  // Two reloads at once: the later one's lists are shown, and what each was to do is done once.
  int first = 0;
  int second = 0;
  hide("c");
  reload_channel_lists(window_, window_, state_, [&] { ++first; });
  // Hidden between the two calls, so a list read for the first reload might still hold Four. The
  // one shown at the end must not.
  hide("d");
  reload_channel_lists(window_, window_, state_, [&] { ++second; });
  // Waits for both callbacks and for the end of all reading, so that no late list can replace the
  // one being checked.
  for (int i = 0; i < 200 && (first == 0 || second == 0 || channel_lists_reading()); ++i) wait_ms(10);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);
  EXPECT_EQ(shown(), (std::vector<std::string>{"One"}));
}

// What a model told its views: the rows added and removed (first, last), the rows said changed, and resets.
struct ModelNotices {
  // All connections have the context member as their receiver, so Qt ends them when it is
  // destroyed and no signal reaches an object that has gone.
  explicit ModelNotices(QAbstractItemModel& model) {
    QObject::connect(&model, &QAbstractItemModel::rowsInserted, &context,
                     [this](const QModelIndex&, int a, int b) { inserted.emplace_back(a, b); });
    QObject::connect(&model, &QAbstractItemModel::rowsRemoved, &context,
                     [this](const QModelIndex&, int a, int b) { removed.emplace_back(a, b); });
    QObject::connect(&model, &QAbstractItemModel::dataChanged, &context,
                     [this](const QModelIndex& a, const QModelIndex& b) {
                       // A notice covers a range of rows. Spreading it into single rows makes one
                       // notice for 0 to 2 equal to three separate ones.
                       for (int row = a.row(); row <= b.row(); ++row) changed.insert(row);
                     });
    QObject::connect(&model, &QAbstractItemModel::modelReset, &context, [this] { ++resets; });
  }
  // Its connections end with it.
  QObject context;
  std::vector<std::pair<int, int>> inserted, removed;
  std::set<int> changed;
  int resets = 0;
};

// A reload shows the same lists with what changed in them: the models the window holds take the new rows in
// place, so that the lists keep the rows they built and their place; another view still gets a model of its own.
TEST_F(ChannelListTest, AReloadChangesTheShownListsInPlace) {
  const int64_t id = add_list("Home", {channel(0, "a", "One", {}, "News"), channel(0, "b", "Two", {}, "News"),
                                       channel(0, "c", "Three", {}, "Sport"), channel(0, "d", "Four")});
  rebuild();
  MainWorkers main_workers(window_);
  // Returns once the new lists are in. The ASSERT inside leaves only this lambda and not the test,
  // though the failure is still recorded.
  const auto reload = [&] {
    int done = 0;
    reload_channel_lists(window_, window_, state_, [&] { ++done; });
    for (int i = 0; i < 200 && done == 0; ++i) wait_ms(10);
    ASSERT_EQ(done, 1);
  };
  const auto flag = [&](const char* key, bool hidden) {
    EXPECT_OK(
        with_db([&](Db& db) { return set_flag(db, 1, kMarkChannel, channel_ref(id, key), hidden, std::nullopt); }));
  };
  // Both models are held from before the first step, so each step can check that the window still
  // shows these same objects.
  const auto channels = window_.get_channel_rows();
  const auto groups = window_.get_group_rows();
  // The inserted and removed ranges are those of the channel list; for the groups only the changed
  // rows are compared.
  struct Step {
    const char* key;
    bool hidden;
    std::vector<std::string> names;
    std::vector<std::pair<int, int>> inserted, removed;
    std::set<int> changed_groups;  // All channels, then News at 3 and Sport at 4
  };
  // Sport's only channel hidden takes its group's row away: the rows before it keep theirs.
  const std::vector<Step> steps = {
      {"b", true, {"One", "Three", "Four"}, {}, {{3, 3}}, {0, 3}},
      {"b", false, {"One", "Two", "Three", "Four"}, {{3, 3}}, {}, {0, 3}},
      {"c", true, {"One", "Two", "Four"}, {}, {{3, 3}}, {0}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(std::string(step.key) + (step.hidden ? " hidden" : " shown"));
    // Created anew in each step and before the change, so it hears only what this reload does.
    ModelNotices channel_notices(*channels);
    ModelNotices group_notices(*groups);
    flag(step.key, step.hidden);
    reload();
    EXPECT_EQ(window_.get_channel_rows(), channels);
    EXPECT_EQ(state_->read()->channel_model, channels) << "the state holds the model the window shows";
    EXPECT_EQ(window_.get_group_rows(), groups);
    EXPECT_EQ(shown(), step.names);
    ASSERT_EQ(channel_model().rowCount(), static_cast<int>(step.names.size()));
    for (size_t i = 0; i < step.names.size(); ++i)
      EXPECT_EQ(channel_model().row_at(i)->name.toStdString(), step.names[i]);
    EXPECT_EQ(channel_notices.inserted, step.inserted);
    EXPECT_EQ(channel_notices.removed, step.removed);
    // Each step goes between four rows and three, so rows 0, 1 and 2 are there before and after
    // it.
    EXPECT_EQ(channel_notices.changed, (std::set<int>{0, 1, 2})) << "every row kept is told it changed";
    EXPECT_EQ(channel_notices.resets, 0);
    EXPECT_EQ(group_notices.changed, step.changed_groups);
    EXPECT_EQ(group_notices.resets, 0);
  }
  EXPECT_EQ(group_rows()[0].count, "3");

  // Another view is another list, which starts at its top.
  select_group(window_, window_, state_, group_row("News"));
  EXPECT_NE(window_.get_channel_rows(), channels);
  EXPECT_EQ(shown(), (std::vector<std::string>{"One", "Two"}));
}

// With the workers running, the rows' counts are read on one: the window's rows change when its answer comes.
TEST_F(ChannelListTest, PlaylistRowsAreCountedOnAWorker) {
  add_list("Home", {channel(0, "a", "One", {}, "News")});
  // Without workers this fills the rows inside the call, which gives the later comparison a model
  // to start from.
  refresh_playlist_rows(window_, state_);
  const auto before = window_.get_playlist_rows();
  MainWorkers main_workers(window_);
  add_list("Second", {});
  refresh_playlist_rows(window_, state_);
  EXPECT_EQ(window_.get_playlist_rows(), before) << "nothing is counted on this thread";
  // Another model in the window is the sign that the worker's answer has landed; the wait gives up
  // after two seconds.
  for (int i = 0; i < 200 && window_.get_playlist_rows() == before; ++i) wait_ms(10);
  auto* rows = dynamic_cast<RecordListModel<PlaylistRowData>*>(window_.get_playlist_rows().get());
  ASSERT_NE(rows, nullptr);
  ASSERT_EQ(rows->rows().size(), 2u);
  EXPECT_TRUE(rows->rows()[0].detail.startsWith("1 channel in 1 group")) << rows->rows()[0].detail.toStdString();
}

// Another profile's lists go at once: the list says it is loading until the reload fills it.
TEST_F(ChannelListTest, ClearedListsSayTheyAreLoading) {
  add_list("Home", {channel(0, "a", "One", {}, "News")});
  rebuild();
  // The library still has its channel. Only what is shown is emptied, and the text says loading
  // rather than that the group is empty.
  clear_channel_lists(window_, window_, state_);
  EXPECT_TRUE(shown().empty());
  EXPECT_EQ(empty_text(), std::string(kLoadingChannelsText));
  EXPECT_EQ(group_rows()[0].count, "0");
}

// The worker's lists may land after the window that asked has gone: they touch nothing then.
TEST_F(ChannelListTest, FirstListsLandingAfterTheirWindowHasGoneTouchNothing) {
  add_list("Home", {channel(0, "a", "One", {}, "News"), channel(0, "b", "Two", {}, "News")});
  // The hand-back belongs to the fixture's window, which stays, so the answer can still be
  // delivered after the window that asked has gone.
  MainWorkers main_workers(window_);
  int filled = 0;
  auto other = std::make_unique<MainWindow>(nullptr);
  load_first_lists(*other, *other, *other, state_, [&] { ++filled; });
  other.reset();
  for (int i = 0; i < 200 && main_workers.workers.running() > 0; ++i) wait_ms(10);
  ASSERT_EQ(main_workers.workers.running(), 0u);
  // Delivers an answer that is still queued. Without this the count could be 0 merely because
  // nothing had arrived yet.
  QCoreApplication::processEvents();
  EXPECT_EQ(filled, 0);
}

TEST_F(ChannelListTest, GroupsOfTheIndexAreTheStoresGroups) {
  // Two playlists (the second placed first), groups shared between them, channels without a group, a
  // hidden channel, a hidden group and an adult group that a kids profile does not see.
  const int64_t first = add_list(
      "First", {channel(0, "a", "One", {}, "News"), channel(0, "b", "Two"), channel(0, "c", "Three", {}, "Films"),
                channel(0, "d", "Four", {}, "News"), channel(0, "e", "Grown", {}, "XXX Adults")});
  const int64_t second =
      add_list("Second", {channel(0, "a", "Five", {}, "Films"), channel(0, "b", "Six", {}, "Kids"),
                          channel(0, "c", "Seven", {}, "Hidden"), channel(0, "d", "Eight", {}, "News")});
  with_db([&](Db& db) {
    // The first playlist moves behind the second, so the order of the groups has to follow the
    // position and not the id.
    EXPECT_OK(db.exec(("UPDATE playlists SET position = 5 WHERE id = " + std::to_string(first)).c_str()));
    EXPECT_OK(db.exec("INSERT INTO profiles (id, name, is_kids) VALUES (2, 'Kids', 1)"));
    // Both profiles get the same marks, so the only difference between them is that one is a kids
    // profile. Six is the only channel in Kids, so hiding it tests a group with nothing left to
    // show.
    for (int64_t profile : {1, 2}) {
      EXPECT_OK(set_flag(db, profile, kMarkGroup, "Hidden", true, std::nullopt));
      EXPECT_OK(set_flag(db, profile, kMarkChannel, channel_ref(first, "d"), true, std::nullopt));
      EXPECT_OK(set_flag(db, profile, kMarkChannel, channel_ref(second, "b"), true, std::nullopt));
    }
    return 0;
  });
  for (int64_t profile : {1, 2}) {
    // The groups are worked out in two ways, from the index and by the library's own listing, and
    // have to agree in full for each profile. If only one of the two changes its rules, this
    // fails.
    auto index = with_db([&](Db& db) { return read_channel_index(db, profile); });
    ASSERT_OK(index);
    auto stored = with_db([&](Db& db) { return list_channel_groups(db, profile); });
    ASSERT_OK(stored);
    EXPECT_EQ((*index)->groups, *stored) << "profile " << profile;
  }
}

TEST_F(ChannelListTest, FirstListsAreReadOnAWorkerAndFilledOnTheUiThread) {
  add_list("Home", {channel(0, "a", "One", {}, "News"), channel(0, "b", "Two", {}, "News"), channel(0, "c", "Three")});
  MainWorkers main_workers(window_);
  int filled = 0;
  load_first_lists(window_, window_, window_, state_, [&] { ++filled; });
  // Nothing is read on this thread: the list says what it waits for until the worker hands the index back.
  EXPECT_EQ(filled, 0);
  // The window is usable at once and shows the loading text over an empty list.
  EXPECT_EQ(empty_text(), std::string(kLoadingChannelsText));
  EXPECT_TRUE(shown().empty());
  for (int i = 0; i < 200 && filled == 0; ++i) wait_ms(10);
  ASSERT_EQ(filled, 1);
  EXPECT_EQ(shown(), (std::vector<std::string>{"One", "Two", "Three"}));
  EXPECT_EQ(group_rows()[0].count, "3");
  EXPECT_EQ(group_rows()[3].label, "News");
  EXPECT_EQ(group_rows()[3].count, "2");

  // An index read on the UI thread before the worker's arrives is newer: the worker's is dropped.
  load_first_lists(window_, window_, window_, state_, [&] { ++filled; });
  add_list("Second", {channel(0, "d", "Four")});
  // Reads the index on this thread while the worker's is still on its way, so the state already
  // holds a newer one when that arrives.
  refresh_groups(window_, state_, true);
  const SharedChannelIndex own = state_->read()->channel_index;
  for (int i = 0; i < 200 && filled == 1; ++i) wait_ms(10);
  // The callback still runs although the worker's index was dropped, so whoever waits for the
  // first lists is not left waiting.
  ASSERT_EQ(filled, 2);
  EXPECT_EQ(state_->read()->channel_index, own);
  EXPECT_EQ(shown().size(), 4u);
}

TEST_F(ChannelListTest, ALongListShowsItsFirstRowsBeforeTheRest) {
  struct Case {
    const char* name;
    bool stored_in_order;
    uint32_t start_group_row;   // 0: all channels
    // Two lengths mean that a short first list was shown and then replaced by the whole one; one
    // length means the whole list came at once.
    std::vector<size_t> fills;  // the lengths of the lists shown, in turn
    bool on_worker;
  };
  // Longer than the first part, so a list of the first rows and the whole list can be told apart
  // by their length.
  const uint32_t n = kFirstRowsShown + 36;
  const Case cases[] = {
      {"stored in list order", true, 0, {kFirstRowsShown, n}, true},
      {"stored out of order: only the whole list", false, 0, {n}, true},
      {"another group shown at start: only the whole list", true, 3, {n}, true},
      {"without the main workers: the whole list at once", true, 0, {n}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases share one library, so the playlist of the case before is removed first.
    with_db([](Db& db) { return db.exec("DELETE FROM channels; DELETE FROM playlists"); });
    std::vector<Channel> rows;
    for (uint32_t i = 0; i < n; ++i) rows.push_back(channel(0, "k" + std::to_string(i), "Ch " + std::to_string(i)));
    const int64_t id = add_list("Long", rows);
    if (!c.stored_in_order) {
      with_db([&](Db& db) {
        // Position 0 becomes n and n - 1 becomes 1, so the list order is the reverse of the order
        // in which the rows were stored.
        return db.exec(("UPDATE channels SET position = " + std::to_string(n) +
                        " - position WHERE playlist_id = " + std::to_string(id))
                           .c_str());
      });
    }
    // Set before the load, as the view chosen at the start decides whether a first part is shown.
    // These channels have no groups, so row 3 is past the end and the whole list is shown after
    // all.
    state_->write()->selected_group_row = c.start_group_row;
    std::vector<size_t> fills;
    // Notes the length of the list each time the window gets another model for its channel rows.
    auto watch = QObject::connect(&window_, &MainWindow::channel_rows_changed,
                                  [&] { fills.push_back(state_->read()->channels_shown->size()); });
    // Exists only in the cases with workers and goes at the end of each round, so the last case
    // finds none registered.
    std::optional<MainWorkers> main_workers;
    if (c.on_worker) main_workers.emplace(window_);
    int filled = 0;
    // The lengths of the list when it told its first rows were in: once, with the first list shown.
    std::vector<size_t> rows_in;
    load_first_lists(
        window_, window_, window_, state_, [&] { ++filled; },
        [&] { rows_in.push_back(state_->read()->channels_shown->size()); });
    for (int i = 0; i < 500 && filled == 0; ++i) wait_ms(10);
    ASSERT_EQ(filled, 1);
    // The handler writes into a vector of this round, so it has to be disconnected before the next
    // round starts.
    QObject::disconnect(watch);
    EXPECT_EQ(fills, c.fills);
    // The second callback comes once, with the first list shown, whether that is a part or already
    // the whole.
    EXPECT_EQ(rows_in, std::vector<size_t>{c.fills.front()});
    EXPECT_EQ(shown().size(), n);
    if (c.stored_in_order) EXPECT_EQ(shown().front(), "Ch 0");
  }
}

}  // namespace

}  // namespace kr
