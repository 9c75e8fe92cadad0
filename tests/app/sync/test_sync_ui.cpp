/*
 * Checks the texts the sync settings show and the effects sync has on the window. The first tests
 * feed hand-made peers, times and switches to the functions that turn them into words and
 * settings, with the clock pinned where an age is worded. The last two run against a real
 * MainWindow and a library file in a temporary directory: one pushes successive statuses through
 * show_sync_status, the other starts sync switched off. Clock and module hooks are shared by the
 * whole process, so a test that changes them puts them back.
 */
#include <gtest/gtest.h>

#include <map>

#include "base/clock.h"
#include "main_window.h"
#include "support/temp_dir.h"
#include "support/test_app_state.h"
#include "sync/sync_ui.h"
#include "sync_service/transport.h"
#include "wiring/flows.h"

namespace kr {
namespace {

using sync::PeerRow;
using sync::SyncStatus;

// The rows run from the strongest condition to the weakest. Off wins even with an error present,
// an error wins over the peers, and the start-up text comes before both peer texts. A peer on
// another account does not count as a device to keep in step with: with `other` alone the line
// still says it is looking, and adding `mine` changes it.
TEST(SyncUi, StatusLineFollowsTheFirstConditionThatHolds) {
  const PeerRow other{"o", "O", "tv", 0, false, true};
  const PeerRow mine{"m", "M", "phone", 5, true, true};
  const struct {
    SyncStatus status;
    std::string line;
  } cases[] = {
      {{{}, "boom", false, true}, "Sync is off."},
      {{{}, "boom", true, true}, "Last try: boom."},
      {{{}, sync::kNotLocalText, true, true},
       "Last try: the other device is outside the local network and was not synced."},
      {{{}, std::nullopt, true, false}, "Starting…"},
      {{{other, mine}, std::nullopt, true, true}, "Keeping in step with your devices."},
      {{{other}, std::nullopt, true, true}, "Looking for your phone and TV on this network…"},
  };
  for (const auto& c : cases) EXPECT_EQ(sync_status_line(c.status), c.line);
}

// An error about one device names it as its row does; an address tried before any greeting is named by it.
TEST(SyncUi, TheLastErrorNamesTheDeviceItIsAbout) {
  // The first peer shares the name "vm" with this device, the last field of the status below, so
  // the error adds the first six characters of its id: b71c0e99 gives "vm (b71c0e)". "Den" is
  // unique and stands alone. The id "gone" matches no peer, so the general wording stays.
  const std::vector<PeerRow> peers{{"b71c0e99", "vm", "desktop", 5, true, false}, {"c", "Den", "tv", 5, true, true}};
  const struct {
    std::string error, peer, line;
  } cases[] = {
      {"could not connect to the other device", "b71c0e99", "Last try: could not connect to vm (b71c0e)."},
      {"could not connect to the other device", "c", "Last try: could not connect to Den."},
      {"could not connect to the other device", "addr:127.0.0.1:4000",
       "Last try: could not connect to the device at 127.0.0.1:4000."},
      {sync::kTooLargeThereText, "c",
       "Last try: Den's favourites, history and watch-later lists are too large to sync: together they are more "
       "than the 16 MiB one sync can carry. Removing some favourites or watch history there makes room."},
      {"could not connect to the other device", "gone", "Last try: could not connect to the other device."},
  };
  for (const auto& c : cases) {
    const SyncStatus status{peers, c.error, true, true, c.peer, "vm"};
    // Several rows share one error text, so the peer is what tells a failing row apart.
    EXPECT_EQ(sync_status_line(status), c.line) << c.peer;
  }
}

// Each unit is cut down, not rounded, and the rows sit on both sides of each step: 3'599'999 ms is
// 59 whole minutes, one more millisecond is 1 h, and a millisecond short of two days is still 1
// day. A time 5 s in the future, as from a device whose clock runs ahead, reads as "just now".
TEST(SyncUi, TimeAgoWords) {
  const int64_t now = 1'000'000'000'000;
  set_now_ms_for_tests(now);
  const std::pair<int64_t, std::string> cases[] = {
      {59'999, "just now"},
      {-5'000, "just now"},
      {60'000, "1 min ago"},
      {3'599'999, "59 min ago"},
      {3'600'000, "1 h ago"},
      {86'399'999, "23 h ago"},
      {86'400'000, "1 day ago"},
      {2 * 86'400'000LL - 1, "1 day ago"},
      {2 * 86'400'000LL, "2 days ago"},
  };
  for (const auto& [ago, text] : cases) EXPECT_EQ(format_sync_time_ago(now - ago), text) << ago;
  set_now_ms_for_tests(std::nullopt);
}

TEST(SyncUi, PeerRowsNameTheKindAndTheState) {
  set_now_ms_for_tests(10'000'000);
  // A last sync of 0 means none yet, so no age is shown. Laptop synced 120'000 ms before the
  // pinned clock, hence "2 min ago". The kind "tablet" has no wording of its own and appears as it
  // came.
  const auto rows = build_peer_rows({{"a", "Pixel", "phone", 0, true, false},
                                     {"b", "Den", "tv", 0, true, true},
                                     {"c", "Laptop", "desktop", 10'000'000 - 120'000, true, false},
                                     {"d", "Slate", "tablet", 10'000'000 - 1'000, true, true},
                                     {"e", "Their TV", "tv", 0, false, true}});
  // The ages are already in the row texts, so the clock can be released here, before an ASSERT
  // that could leave the test early.
  set_now_ms_for_tests(std::nullopt);
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[0].status, "Phone · not on this network now");
  EXPECT_EQ(rows[1].status, "TV · found, syncing…");
  EXPECT_EQ(rows[2].status, "Computer · synced 2 min ago · not on this network now");
  EXPECT_EQ(rows[3].status, "tablet · synced just now");
  EXPECT_EQ(rows[4].status, "TV · on this network, with another IPTV account: nothing is shared");
  EXPECT_EQ(rows[4].name, "Their TV");
  EXPECT_FALSE(rows[4].same_account);
}

// Two copies on one computer, or two computers of one host name, share a name: the start of the id tells
// them apart, from each other and from this device, in any case of letters.
TEST(SyncUi, DevicesOfOneNameAreToldApart) {
  // "Den" and "den" count as one name, so both get an id. At most six characters of it are shown:
  // "aa01" is shorter and appears whole. "vm" is unique among the peers and clashes only with this
  // device's own name, which is why "laptop" leaves it plain.
  const std::vector<PeerRow> peers{{"3fa2c1d4", "vm", "desktop", 0, true, true},
                                   {"aa01", "Den", "tv", 0, true, true},
                                   {"bb02ff", "den", "tv", 0, true, true},
                                   {"cc03", "Pixel", "phone", 0, true, true}};
  EXPECT_EQ(peer_display_names(peers, "vm"),
            (std::vector<std::string>{"vm (3fa2c1)", "Den (aa01)", "den (bb02ff)", "Pixel"}));
  EXPECT_EQ(peer_display_names(peers, "VM")[0], "vm (3fa2c1)");
  EXPECT_EQ(peer_display_names(peers, "laptop")[0], "vm");
  EXPECT_EQ(build_peer_rows(peers, "vm")[0].name, "vm (3fa2c1)");
}

// "OFF" and "off " do not switch sync off. A port counts only together with KR_SYNC=local, may
// carry a plus sign, and has to fit 16 bits, so 65536 gives none. An IPv6 peer keeps its brackets,
// with the port taken from after them, and a host without a port is no peer.
TEST(SyncUi, SwitchesAreReadExactly) {
  const auto read = [](std::map<std::string, std::string> env) {
    return read_sync_switches([env](const char* name) -> std::optional<std::string> {
      const auto it = env.find(name);
      return it == env.end() ? std::nullopt : std::optional<std::string>(it->second);
    });
  };
  EXPECT_TRUE(read({{"KR_SYNC", "off"}}).off);
  EXPECT_FALSE(read({{"KR_SYNC", "OFF"}}).off);
  EXPECT_FALSE(read({{"KR_SYNC", "off "}}).off);
  EXPECT_EQ(read({{"KR_SYNC_PORT", "4000"}}).port, std::nullopt);
  EXPECT_EQ(read({{"KR_SYNC", "local"}, {"KR_SYNC_PORT", "+4000"}}).port, 4000);
  EXPECT_EQ(read({{"KR_SYNC", "local"}, {"KR_SYNC_PORT", "65536"}}).port, std::nullopt);
  const auto v6 = read({{"KR_SYNC_PEER", "[::1]:5000"}}).fixed_peer;
  ASSERT_TRUE(v6);
  EXPECT_EQ(v6->first, "[::1]");
  EXPECT_EQ(v6->second, 5000);
  EXPECT_EQ(read({{"KR_SYNC_PEER", "host"}}).fixed_peer, std::nullopt);
  EXPECT_EQ(read({{"KR_SYNC_PEER", ":7"}}).fixed_peer, std::make_optional(std::make_pair(std::string(), uint16_t(7))));
}

TEST(SyncUi, ANewerSyncRefreshesTheListsOnceButNotOnTheFirstStatus) {
  test::TempDir dir;
  MainWindow window{nullptr};
  const AppStateBox state = test::open_test_state(dir.file("library.db"));
  SyncState sync_state;
  SyncStatus status{{{"p", "P", "phone", 0, true, true}}, std::nullopt, true, true};
  install_window_flows(window, ModuleStates{});
  show_sync_status(window, state, sync_state, status);
  // A refresh is recognised by the window holding another channel model than at the last call.
  // `last` owns the old model, so its address cannot be reused by a new one and hide a change.
  auto refreshes = [&window, last = std::shared_ptr<QAbstractItemModel>()]() mutable {
    const bool changed = window.get_channel_rows() && window.get_channel_rows() != last;
    last = window.get_channel_rows();
    return changed;
  };
  // Takes the present model as the starting point; the answer itself does not matter.
  refreshes();
  status.peers[0].last_sync_at = 1000;  // the first sync of the run: recorded only
  show_sync_status(window, state, sync_state, status);
  EXPECT_FALSE(refreshes());
  show_sync_status(window, state, sync_state, status);
  EXPECT_FALSE(refreshes());
  // A time later than the recorded 1000 is what refreshes the lists. Showing the same status again
  // must not, or the lists would be rebuilt with each status update.
  status.peers[0].last_sync_at = 2000;
  show_sync_status(window, state, sync_state, status);
  EXPECT_TRUE(refreshes());
  show_sync_status(window, state, sync_state, status);
  EXPECT_FALSE(refreshes());
  EXPECT_EQ(window.get_sync_status_text(), "Keeping in step with your devices.");
  EXPECT_TRUE(window.get_sync_enabled_flag());
  EXPECT_EQ(window.get_sync_peer_rows()->rowCount(), 1);
  // Leaves the module hooks as the test main installs them, for the tests that follow in this
  // process.
  install_module_hooks(ModuleStates{});
}

TEST(SyncUi, OffForTheRunHasNoServiceAndCallbacksDoNothing) {
  test::TempDir dir;
  MainWindow window{nullptr};
  const AppStateBox state = test::open_test_state(dir.file("library.db"));
  // The switch comes from this lookup function, so the result does not depend on the KR_SYNC of
  // the environment the tests run in.
  auto service = start_sync(
      window, state, std::make_shared<SyncState>(), dir.path(), [](const char* name) -> std::optional<std::string> {
        return std::string_view(name) == "KR_SYNC" ? std::optional<std::string>("off") : std::nullopt;
      });
  EXPECT_EQ(service, nullptr);
  EXPECT_EQ(window.get_sync_status_text(), "Sync is off for this run");
  // The callbacks are installed with the null service on purpose: both clicks have to cope with
  // it, and neither may create the sync directory.
  install_sync_callbacks(window, service);
  window.invoke_toggle_sync();
  window.invoke_sync_now_clicked();
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "sync"));
}

}  // namespace
}  // namespace kr
