#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/clock.h"
#include "support/temp_dir.h"
#include "sync_service/exchange.h"
#include "sync_service/guards.h"
#include "sync_service/peers.h"
#include "sync_service/server.h"
#include "sync_service/service.h"

namespace kr::sync {
namespace {

void write(const std::filesystem::path& p, const std::string& text) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

SyncServicePtr make(const std::filesystem::path& folder) {
  SyncServiceOptions o;
  o.sync_folder = folder;
  o.device_name = std::string(70, 'n');
  return new_sync_service(std::move(o));
}

TEST(SyncServiceFiles, FirstStartMakesADeviceIdAndIsOn) {
  kr::test::TempDir dir;
  auto s = make(dir.file("sync"));
  EXPECT_EQ(s->device_id.size(), 32u);
  EXPECT_EQ(s->device_id.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_TRUE(s->enabled);
  EXPECT_EQ(s->device_name.size(), 60u);
  EXPECT_EQ(make(dir.file("sync"))->device_id, s->device_id);
}

TEST(SyncServiceFiles, DeviceIdAndEnabledFilesAreReadAsWritten) {
  const struct {
    std::string id_file, enabled_file;
    bool keeps_id, enabled;
  } cases[] = {
      {"  0123456789abcdef\n", "0\n", true, false},
      {"0123456789abcde", "false", false, true},
      {"", "1", false, true},
  };
  for (const auto& c : cases) {
    kr::test::TempDir dir;
    write(dir.file("sync") / "device-id", c.id_file);
    write(dir.file("sync") / "enabled", c.enabled_file);
    auto s = make(dir.file("sync"));
    EXPECT_EQ(s->device_id == "0123456789abcdef", c.keeps_id) << c.id_file;
    EXPECT_EQ(s->device_id.size() >= 16, true);
    EXPECT_EQ(s->enabled.load(), c.enabled) << c.enabled_file;
  }
}

TEST(SyncServiceFiles, PeersFileLoadsWholeOrNotAtAll) {
  const struct {
    std::string text;
    size_t peers;
  } cases[] = {
      {"[]", 0},
      {R"([{"id":"a","name":"A","kind":"tv","sameAccount":true,"extra":1}])", 1},
      {R"([{"id":"a","name":"A","kind":"tv"}])", 0},  // not the same account: dropped
      {R"([{"id":"a","kind":"tv","sameAccount":true},{"id":"b","name":"B","kind":"tv","sameAccount":true}])", 0},
      {R"([{"id":"a","name":"A","kind":"tv","sameAccount":true}] [])", 0},
      {R"([{"id":"a","name":"A","kind":"tv","sameAccount":true,"id":"b"}])", 0},
  };
  for (const auto& c : cases) {
    kr::test::TempDir dir;
    write(dir.file("peers.json"), c.text);
    EXPECT_EQ(load_peers(dir.path()).size(), c.peers) << c.text;
  }
  EXPECT_EQ(write_peers({{"p", "Phone", "phone", 0, true}}),
            R"([{"id":"p","name":"Phone","kind":"phone","lastSyncAt":0,"sameAccount":true}])");
  EXPECT_EQ(write_peers({}), "[]");
}

TEST(SyncServiceFiles, BaseFileNamesNeverCollide) {
  EXPECT_EQ(peer_base_name("0123456789abcdef0123456789abcdef"), "base-0123456789abcdef0123456789abcdef.json");
  const std::string odd = peer_base_name("ab-12/..:34");
  EXPECT_TRUE(odd.starts_with("base-ab1234-")) << odd;
  EXPECT_NE(odd, peer_base_name("ab12/..:34"));
  EXPECT_NE(peer_base_name(std::string(41, 'a')), peer_base_name(std::string(42, 'a')));
  kr::test::TempDir dir;
  save_peer_base_file(dir.path(), "x", {{"k", 5}});
  EXPECT_EQ(load_peer_base_file(dir.path(), "x"), (BaseMap{{"k", 5}}));
  write(dir.path() / peer_base_name("y"), "{\"k\":\"5\"}");
  EXPECT_TRUE(load_peer_base_file(dir.path(), "y").empty());
}

// A base is what a known device last agreed on: an id of a sender's own choosing leaves no file, and the files of
// devices the program no longer knows go when a known one's is saved.
TEST(SyncServiceFiles, BaseFilesAreKeptOnlyForKnownDevices) {
  kr::test::TempDir dir;
  write(dir.file("sync") / "peers.json",
        R"([{"id":"known","name":"K","kind":"tv","lastSyncAt":0,"sameAccount":true}])");
  write(dir.file("sync") / peer_base_name("forgotten"), "{}");
  write(dir.file("sync") / "device-name-kept.txt", "x");
  auto s = make(dir.file("sync"));
  for (int i = 0; i < 10; ++i) save_peer_base(*s, "stranger-" + std::to_string(i), {{"k", i}});
  EXPECT_FALSE(std::filesystem::exists(dir.file("sync") / peer_base_name("stranger-0")));
  EXPECT_TRUE(std::filesystem::exists(dir.file("sync") / peer_base_name("forgotten")));
  save_peer_base(*s, "known", {{"k", 5}});
  EXPECT_EQ(load_peer_base(*s, "known"), (BaseMap{{"k", 5}}));
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.file("sync")))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names,
            (std::vector<std::string>{peer_base_name("known"), "device-id", "device-name-kept.txt", "peers.json"}));
}

TEST(SyncServiceFiles, StatusListsKnownPeersNewestFirstThenOnlineOthers) {
  kr::test::TempDir dir;
  write(dir.file("sync") / "peers.json", R"([{"id":"n","name":"N","kind":"tv","lastSyncAt":0,"sameAccount":true},)"
                                         R"({"id":"o","name":"O","kind":"tv","lastSyncAt":1000,"sameAccount":true},)"
                                         R"({"id":"p","name":"P","kind":"tv","lastSyncAt":2000,"sameAccount":true}])");
  auto s = make(dir.file("sync"));
  record_peer_hello(*s, "x", "Other", "phone", false);
  record_peer_hello(*s, "gone", "Gone", "phone", false);
  s->online = {{"x", {"10.0.0.2", 1}}, {"o", {"10.0.0.3", 1}}};
  const auto rows = sync_status(*s).peers;
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].id, "p");
  EXPECT_EQ(rows[1].id, "o");
  EXPECT_TRUE(rows[1].online);
  EXPECT_EQ(rows[2].id, "n");
  EXPECT_EQ(rows[3].id, "x");
  EXPECT_FALSE(rows[3].same_account);
}

TEST(SyncServiceFiles, AGreetedDeviceIsSavedOnlyOnceASealedExchangeProvesIt) {
  kr::test::TempDir dir;
  auto s = make(dir.file("sync"));
  record_peer_hello(*s, "phone", std::string(70, 'p'), "television", true);
  EXPECT_TRUE(s->known.empty());
  EXPECT_FALSE(std::filesystem::exists(dir.file("sync") / "peers.json"));
  ASSERT_EQ(s->unproved.size(), 1u);
  EXPECT_EQ(s->unproved[0].name.size(), 60u);
  EXPECT_EQ(s->unproved[0].kind, "television");
  // A sealed exchange without a name keeps the greeting's.
  mark_peer_synced(*s, "phone", std::nullopt);
  EXPECT_TRUE(s->unproved.empty());
  auto saved = load_peers(dir.file("sync"));
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].name, std::string(60, 'p'));
  EXPECT_EQ(saved[0].kind, "television");
  EXPECT_GT(saved[0].last_sync_at, 0);
  // Greetings change nothing remembered of it.
  record_peer_hello(*s, "phone", "Renamed", "tv", true);
  record_peer_hello(*s, "phone", "Gone", "tv", false);
  ASSERT_EQ(s->known.size(), 1u);
  EXPECT_EQ(s->known[0].kind, "television");
  EXPECT_TRUE(s->other_account.empty());
  EXPECT_TRUE(s->unproved.empty());
  // The name and kind sealed into an exchange are taken, cut as a greeting's are.
  mark_peer_synced(*s, "phone", SenderLabel{"Sealed " + std::string(70, 'n'), "television set"});
  saved = load_peers(dir.file("sync"));
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].name, "Sealed " + std::string(53, 'n'));
  EXPECT_EQ(saved[0].kind, "television");
  mark_peer_synced(*s, "phone", SenderLabel{"Renamed", "tv"});
  saved = load_peers(dir.file("sync"));
  EXPECT_EQ(saved[0].name, "Renamed");
  EXPECT_EQ(saved[0].kind, "tv");
  // A sealed exchange from an id that never greeted adds nothing.
  mark_peer_synced(*s, "stranger", SenderLabel{"S", "tv"});
  EXPECT_EQ(load_peers(dir.file("sync")).size(), 1u);
  // Greetings alone are held in memory, a bounded number of them.
  for (int i = 0; i < 70; ++i) record_peer_hello(*s, "new" + std::to_string(i), "N", "tv", true);
  EXPECT_EQ(s->known.size(), 1u);
  EXPECT_EQ(load_peers(dir.file("sync")).size(), 1u);
  EXPECT_EQ(s->unproved.size(), kMaxRememberedPeers);
  EXPECT_EQ(s->unproved.front().id, "new6");
  for (int i = 0; i < 70; ++i) record_peer_hello(*s, "other" + std::to_string(i), "O", "tv", false);
  EXPECT_EQ(s->other_account.size(), kMaxRememberedPeers);
  EXPECT_EQ(s->other_account.front().id, "other6");
}

// Known devices are capped as greeted ones are: past the cap the one synced least lately is forgotten, its
// base file with it, read from peers.json or pushed out by a device that proves itself. A base larger than
// one request carries is not kept: the next exchange with that device only merges.
TEST(SyncServiceFiles, KnownDevicesAndTheirBasesKeepToTheirCaps) {
  kr::test::TempDir dir;
  const size_t saved = kMaxKnownPeers + 6;
  std::string peers = "[";
  for (size_t i = 0; i < saved; ++i)
    peers += (i ? "," : "") + std::string(R"({"id":"d)") + std::to_string(i) + R"(","name":"D","kind":"tv",)" +
             R"("lastSyncAt":)" + std::to_string(1000 + i) + R"(,"sameAccount":true})";
  write(dir.file("sync") / "peers.json", peers + "]");
  auto s = make(dir.file("sync"));
  ASSERT_EQ(s->known.size(), kMaxKnownPeers);
  const auto known = [&s](const std::string& id) {
    return std::any_of(s->known.begin(), s->known.end(), [&id](const Peer& p) { return p.id == id; });
  };
  EXPECT_FALSE(known("d5"));
  EXPECT_TRUE(known("d6"));
  save_peer_base(*s, "d6", {{"k", 1}});
  save_peer_base(*s, "d7", {{"k", 1}});
  ASSERT_TRUE(std::filesystem::exists(dir.file("sync") / peer_base_name("d6")));
  record_peer_hello(*s, "newcomer", "N", "tv", true);
  mark_peer_synced(*s, "newcomer", std::nullopt);
  EXPECT_EQ(s->known.size(), kMaxKnownPeers);
  EXPECT_TRUE(known("newcomer"));
  EXPECT_FALSE(known("d6"));
  EXPECT_FALSE(std::filesystem::exists(dir.file("sync") / peer_base_name("d6")));
  EXPECT_TRUE(std::filesystem::exists(dir.file("sync") / peer_base_name("d7")));
  EXPECT_EQ(load_peers(dir.file("sync")).size(), kMaxKnownPeers);

  BaseMap large;
  for (size_t i = 0; i * (size_t{1} << 20) <= kMaxBaseBytes; ++i)
    large[std::to_string(i) + std::string(size_t{1} << 20, 'k')] = 1;
  save_peer_base(*s, "d7", large);
  EXPECT_FALSE(std::filesystem::exists(dir.file("sync") / peer_base_name("d7")));
  EXPECT_TRUE(load_peer_base(*s, "d7").empty());
}

TEST(SyncServiceFiles, APassIsDueAfterItsAgeAndNeverBeforeItsLastSync) {
  const struct {
    int64_t now, last, min_age;
    bool due;
  } cases[] = {
      {200'000, 85'000, 115'000, true},
      {200'000, 85'001, 115'000, false},
      {1'000, 1'000, 0, true},
      {1'000, 5'000, 0, false},        // last sync ahead of the clock: "Sync now" waits too
      {1'000, 5'000, 115'000, false},  // and so does every pass, until the clock passes it
      {20'000, 5'000, kDiscoveredMinAgeMs + 1, false},
      {20'001, 5'000, kDiscoveredMinAgeMs + 1, true},
      {1'000, INT64_MIN, 115'000, true},
  };
  for (const auto& c : cases) EXPECT_EQ(sync_is_due(c.now, c.last, c.min_age), c.due) << c.now << " " << c.last;
}

TEST(SyncServiceFiles, AcceptedNoncesStayRefusedWhileFreshAndAcrossARestart) {
  kr::test::TempDir dir;
  const int64_t now = 1'800'000'000'000;
  set_now_ms_for_tests(now);
  auto s = make(dir.file("sync"));
  EXPECT_TRUE(accept_fresh_request(*s, now, "first"));
  for (int i = 0; i < 600; ++i) ASSERT_TRUE(accept_fresh_request(*s, now, "other" + std::to_string(i)));
  EXPECT_FALSE(accept_fresh_request(*s, now, "first"));
  EXPECT_FALSE(accept_fresh_request(*make(dir.file("sync")), now, "other3"));
  // Once its timestamp is stale the nonce is forgotten: the timestamp alone refuses it.
  set_now_ms_for_tests(now + kFreshnessMs + 1);
  EXPECT_FALSE(accept_fresh_request(*s, now, "first"));
  EXPECT_TRUE(accept_fresh_request(*s, now + kFreshnessMs + 1, "late"));
  EXPECT_EQ(s->nonces.size(), 1u);
  EXPECT_EQ(make(dir.file("sync"))->nonces.size(), 1u);
  set_now_ms_for_tests(std::nullopt);
}

}  // namespace
}  // namespace kr::sync
