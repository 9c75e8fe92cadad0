#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "base/clock.h"
#include "http/http.h"
#include "support/http_server.h"
#include "sync/keys.h"
#include "sync_pair.h"
#include "sync_service/guards.h"
#include "sync_service/peers.h"
#include "sync_service/server.h"
#include "sync_service/transport.h"

namespace kr::sync::test {
namespace {

constexpr const char* kUrl = "http://provider.test/list.m3u";

// A holds the shared playlist as 1, B as 2 (B's 1 is another account): references translate both ways.
class ExchangeTest : public SyncPairTest {
 protected:
  void SetUp() override {
    SyncPairTest::SetUp();
    add_m3u(a_, kUrl);
    add_m3u(b_, "http://other.test/x.m3u");
    add_m3u(b_, "HTTP://Provider.test:80/list.m3u");
    start_both();
  }
};

// A plain link whose password the credential store keeps, "***" in its place, is the same account as the link
// that holds the password, as a device that has not moved it over keeps it; without the password it is not.
TEST(LocalAccounts, APlainLinksKeptPasswordIsPutBackForItsAccount) {
  SyncService service;
  service.credentials = [](int64_t id) -> std::optional<std::string> {
    if (id == 1) return "p w";
    return std::nullopt;
  };
  const auto m3u = [](int64_t id, std::string url) {
    Playlist p;
    p.id = id;
    p.url = std::move(url);
    return p;
  };
  const std::vector<Playlist> playlists = {m3u(1, "http://p.test/list.m3u?username=u&password=***"),
                                           m3u(2, "http://p.test/list.m3u?username=u&password=p%20w"),
                                           m3u(3, "http://p.test/list.m3u?username=u&password=***")};
  const auto accounts = local_accounts(service, playlists);
  ASSERT_EQ(accounts.size(), 3u);
  EXPECT_EQ(accounts[0].account_id, accounts[1].account_id);
  EXPECT_NE(accounts[2].account_id, accounts[1].account_id);
}

// Peers derive their keys from each kind's identity text: it stays byte for byte what it is, and each kind asks
// the credential store for what its identity holds only (a portal's device record never).
TEST(LocalAccounts, EachKindIsKnownToPeersByItsIdentityText) {
  SyncService service;
  service.credentials = [](int64_t id) -> std::optional<std::string> {
    if (id == 4) return std::nullopt;
    return id == 1 ? "p w" : "secret";
  };
  const auto playlist = [](int64_t id, PlaylistKind kind, std::string url, std::optional<std::string> username) {
    Playlist p;
    p.id = id;
    p.kind = kind;
    p.url = std::move(url);
    p.username = std::move(username);
    return p;
  };
  const struct {
    Playlist playlist;
    std::optional<std::string> identity;  // none: the playlist takes no part
  } cases[] = {
      {playlist(1, PlaylistKind::M3U, "http://P.test/list.m3u?username=u&password=***", std::nullopt),
       "m3u\nhttp://p.test:80/list.m3u?username=u&password=p%20w"},
      {playlist(2, PlaylistKind::M3U, "http://Box/list/", std::nullopt), "m3u\nhttp://box:80/list"},
      {playlist(3, PlaylistKind::Xtream, "http://panel.test:8080", "anna "), "xtream\nanna \nsecret"},
      {playlist(4, PlaylistKind::Xtream, "http://panel.test:8080", "anna"), std::nullopt},
      {playlist(5, PlaylistKind::Xtream, "http://panel.test:8080", std::nullopt), std::nullopt},
      {playlist(6, PlaylistKind::Stalker, "http://Portal.test/c/", " 00:1a:79:ab:cd:ef "),
       "stalker\nhttp://portal.test:80/c\n00:1A:79:AB:CD:EF"},
      {playlist(7, PlaylistKind::Stalker, "http://portal.test/c/", std::nullopt), std::nullopt},
      {playlist(8, PlaylistKind::M3U, "/home/anna/list.m3u", std::nullopt), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.playlist.url);
    const auto accounts = local_accounts(service, {c.playlist});
    ASSERT_EQ(accounts.size(), c.identity ? 1u : 0u);
    if (!c.identity) continue;
    EXPECT_EQ(accounts[0].playlist_id, c.playlist.id);
    const AccountKeys keys = derive_account_keys(*c.identity);
    EXPECT_EQ(accounts[0].account_id, keys.account_id);
    EXPECT_EQ(accounts[0].account_key, keys.account_key);
  }
}

TEST_F(ExchangeTest, FirstExchangeCopiesEachSidesListsToTheOther) {
  a_.exec("INSERT INTO favorites VALUES (1, 'CHANNEL', '1:news', 0, 100)");
  a_.exec("INSERT INTO watch_later VALUES (1, '1:news', 500, 600, 'Show', 'News', NULL, NULL, 300)");
  b_.exec("INSERT INTO favorites VALUES (1, 'CHANNEL', '2:sport', 0, 200)");
  b_.exec("INSERT INTO favorites VALUES (1, 'CHANNEL', '1:unshared', 1, 200)");
  ASSERT_EQ(sync_a_with_b(), "");
  EXPECT_EQ(b_.count("SELECT COUNT(*) FROM favorites WHERE ref = '2:news'"), 1);
  EXPECT_EQ(b_.count("SELECT COUNT(*) FROM watch_later WHERE channel_ref = '2:news' AND start_ms = 500"), 1);
  EXPECT_EQ(a_.count("SELECT COUNT(*) FROM favorites WHERE ref = '1:sport'"), 1);
  EXPECT_EQ(a_.count("SELECT COUNT(*) FROM favorites"), 2);
  // Both remember each other with the time of the sync, and keep the same base.
  const auto rows = sync_status(*a_.service).peers;
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].id, b_.service->device_id);
  EXPECT_GT(rows[0].last_sync_at, 0);
  EXPECT_EQ(load_peers(a_.service->sync_folder).size(), 1u);
  EXPECT_EQ(load_peers(b_.service->sync_folder).size(), 1u);
  EXPECT_EQ(load_peer_base(*a_.service, b_.service->device_id), load_peer_base(*b_.service, a_.service->device_id));
  EXPECT_EQ(load_peer_base(*a_.service, b_.service->device_id).size(), 3u);
}

TEST_F(ExchangeTest, DeletionsTravelAndANewerChangeComesBack) {
  a_.exec("INSERT INTO favorites VALUES (1, 'CHANNEL', '1:gone', 0, 100)");
  a_.exec("INSERT INTO favorites VALUES (1, 'CHANNEL', '1:back', 1, 100)");
  ASSERT_EQ(sync_a_with_b(), "");
  ASSERT_EQ(b_.count("SELECT COUNT(*) FROM favorites"), 2);
  a_.exec("DELETE FROM favorites");
  b_.exec("UPDATE favorites SET added_at = 150 WHERE ref = '2:back'");  // changed there since the last sync
  ASSERT_EQ(sync_a_with_b(), "");
  EXPECT_EQ(b_.count("SELECT COUNT(*) FROM favorites WHERE ref = '2:gone'"), 0);
  EXPECT_EQ(a_.count("SELECT COUNT(*) FROM favorites WHERE ref = '1:back'"), 1);
}

// What one device leaves out stays on the device that holds it: neither base claims it, so no later exchange
// has either device delete it. A's side leaves out what came in B's state reply, B's what came in A's request.
TEST_F(ExchangeTest, EntriesLeftOutAreNeverDeletedOnTheDeviceThatHoldsThem) {
  for (int i = 0; i < 5; ++i) {
    const std::string n = std::to_string(i);
    a_.exec("INSERT INTO favorites VALUES (1, 'ODD', '1:a" + n + "', " + n + ", 100)");
    b_.exec("INSERT INTO favorites VALUES (1, 'ODD', '2:b" + n + "', " + n + ", 100)");
  }
  a_.exec("INSERT INTO favorites VALUES (1, 'CHANNEL', '1:good', 9, 100)");
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    ASSERT_EQ(sync_a_with_b(), "");
    EXPECT_EQ(a_.count("SELECT COUNT(*) FROM favorites WHERE kind = 'ODD' AND ref LIKE '1:a%'"), 5);
    EXPECT_EQ(b_.count("SELECT COUNT(*) FROM favorites WHERE kind = 'ODD' AND ref LIKE '2:b%'"), 5);
    EXPECT_EQ(a_.count("SELECT COUNT(*) FROM favorites"), 6);
    EXPECT_EQ(b_.count("SELECT COUNT(*) FROM favorites"), 6);
  }
  for (const auto& base :
       {load_peer_base(*a_.service, b_.service->device_id), load_peer_base(*b_.service, a_.service->device_id)}) {
    ASSERT_EQ(base.size(), 1u);
    EXPECT_EQ(base.begin()->first.find("|ODD|"), std::string::npos);
  }
}

// The base a device saves from a peer's request claims only what this library holds: a peer holding the key
// cannot fill it with keys of nothing.
TEST_F(ExchangeTest, ASavedBaseClaimsOnlyWhatTheLibraryHolds) {
  a_.exec("INSERT INTO favorites VALUES (1, 'CHANNEL', '1:news', 0, 100)");
  ASSERT_EQ(sync_a_with_b(), "");
  BaseMap base = load_peer_base(*b_.service, a_.service->device_id);
  ASSERT_EQ(base.size(), 1u);
  const BaseMap held = base;
  for (int i = 0; i < 1000; ++i) base["f|main|CHANNEL|nothing" + std::to_string(i)] = 1;
  const auto local = local_accounts(*a_.service, *list_playlists(a_.db));
  const std::vector<std::string> ids = {local[0].account_id};
  auto reply = post_sealed(*a_.service, b_.address(), "/sync/apply", b_.service->device_id, session_key(local), ids,
                           write_apply_request({now_ms(), new_nonce(), {}, base, std::nullopt}));
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(load_peer_base(*b_.service, a_.service->device_id), held);
}

TEST_F(ExchangeTest, HistoryKeepsTheNewestEntryWithTheLargestWatchTime) {
  a_.exec("INSERT INTO history VALUES (1, 'MOVIE', '1:film', 'Film', 200, 10, 90, 50)");
  b_.exec("INSERT INTO history VALUES (1, 'MOVIE', '2:film', 'Film', 100, 5, 90, 80)");
  ASSERT_EQ(sync_a_with_b(), "");
  EXPECT_EQ(b_.count("SELECT last_watched_at FROM history"), 200);
  EXPECT_EQ(b_.count("SELECT total_watch_ms FROM history"), 80);
  EXPECT_EQ(a_.count("SELECT total_watch_ms FROM history"), 50);  // the newer side is not rewritten
}

TEST_F(ExchangeTest, ProfilesMeetByTheirNormalisedName) {
  a_.exec("UPDATE profiles SET name = ' Main ' WHERE id = 1");
  b_.exec("UPDATE profiles SET name = 'main' WHERE id = 1");
  b_.exec("INSERT INTO profiles(id, name) VALUES (2, 'Kids')");
  b_.exec("INSERT INTO favorites VALUES (2, 'CHANNEL', '2:cartoons', 0, 100)");
  a_.exec("INSERT INTO favorites VALUES (1, 'CHANNEL', '1:news', 0, 100)");
  ASSERT_EQ(sync_a_with_b(), "");
  EXPECT_EQ(b_.count("SELECT COUNT(*) FROM favorites WHERE profile_id = 1 AND ref = '2:news'"), 1);
  EXPECT_EQ(a_.count("SELECT COUNT(*) FROM favorites WHERE ref = '1:cartoons'"), 0);
}

TEST_F(ExchangeTest, ABusyPeerIsTriedAgain) {
  a_.exec("INSERT INTO favorites VALUES (1, 'CHANNEL', '1:news', 0, 100)");
  std::unique_lock held(b_.service->exchange_mutex);
  std::thread release([&held] {
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    held.unlock();
  });
  EXPECT_EQ(sync_a_with_b(), "");
  release.join();
  EXPECT_EQ(b_.count("SELECT COUNT(*) FROM favorites"), 1);
}

TEST_F(ExchangeTest, StaleAndReplayedRequestsAreRefused) {
  const auto local = local_accounts(*a_.service, *list_playlists(a_.db));
  const std::vector<std::string> ids = {local[0].account_id};
  const Bytes key = session_key(local);
  const auto state = [&](int64_t ts, const std::string& nonce, std::string_view path = "/sync/state") {
    auto r =
        post_sealed(*a_.service, b_.address(), path, b_.service->device_id, key, ids, write_state_request({ts, nonce}));
    return r ? std::string("ok") : r.error();
  };
  const int64_t now = now_ms();
  set_now_ms_for_tests(now);
  EXPECT_EQ(state(now - 900'000, "n1"), "ok");
  EXPECT_EQ(state(now + 900'000, "n2"), "ok");
  EXPECT_EQ(state(now - 900'001, "n3"), "HTTP 403 on /sync/state");
  EXPECT_EQ(state(now + 900'001, "n4"), "HTTP 403 on /sync/state");
  EXPECT_EQ(state(now, "n1"), "HTTP 403 on /sync/state");
  set_now_ms_for_tests(std::nullopt);
  // Sealed for the state path but sent to apply: it does not open there.
  const std::string aad =
      message_aad("/sync/state", a_.service->device_id, b_.service->device_id, ids, Direction::Request);
  const Sealed wrong{a_.service->device_id, ids, seal_message(key, write_state_request({now, "n5"}), aad)};
  EXPECT_EQ(post_json(*a_.service, b_.address(), "/sync/apply", write_sealed(wrong)).error(),
            "HTTP 403 on /sync/apply");
  const Sealed unknown{a_.service->device_id, {std::string(24, 'f')}, wrong.data};
  EXPECT_EQ(post_json(*a_.service, b_.address(), "/sync/state", write_sealed(unknown)).error(),
            "HTTP 403 on /sync/state");
}

TEST_F(ExchangeTest, TwoSlowSendersDoNotKeepAPeerFromBeingAnswered) {
  a_.exec("INSERT INTO favorites VALUES (1, 'CHANNEL', '1:news', 0, 100)");
  const uint16_t port = sync_port(*b_.service);
  std::vector<std::unique_ptr<RawClient>> slow;
  for (const char* from : {"127.0.0.2", "127.0.0.3"}) {
    slow.push_back(std::make_unique<RawClient>(port, from));
    slow.back()->send("POST /sync/hello HTTP/1.1\r\nContent-");
  }
  for (int i = 0; i < 500 && b_.service->active_connections < 2; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(b_.service->active_connections, 2u);
  const auto begin = std::chrono::steady_clock::now();
  EXPECT_EQ(sync_a_with_b(), "");
  EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(2));
  EXPECT_EQ(b_.count("SELECT COUNT(*) FROM favorites WHERE ref = '2:news'"), 1);
}

TEST_F(ExchangeTest, ARequestSeenBeforeARestartIsRefusedAfterIt) {
  const auto local = local_accounts(*a_.service, *list_playlists(a_.db));
  const std::vector<std::string> ids = {local[0].account_id};
  const std::string aad =
      message_aad("/sync/state", a_.service->device_id, b_.service->device_id, ids, Direction::Request);
  const std::string captured =
      write_sealed({a_.service->device_id, ids,
                    seal_message(session_key(local), write_state_request({now_ms(), new_nonce()}), aad)});
  ASSERT_TRUE(post_json(*a_.service, b_.address(), "/sync/state", captured));
  close_sync(b_.service);
  start(b_);  // a new service over the same data folder
  auto replayed = post_json(*a_.service, b_.address(), "/sync/state", captured);
  ASSERT_FALSE(replayed);
  EXPECT_EQ(replayed.error(), "HTTP 403 on /sync/state");
}

TEST_F(ExchangeTest, APeerOutsideTheLocalNetworkLearnsWhyItWasNotSynced) {
  close_sync(b_.service);
  start(b_, {}, [](const sockaddr_storage&) { return false; });
  a_.exec("INSERT INTO favorites VALUES (1, 'CHANNEL', '1:news', 0, 100)");
  EXPECT_EQ(sync_a_with_b(), kNotLocalText);
  EXPECT_EQ(b_.count("SELECT COUNT(*) FROM favorites"), 0);
  EXPECT_TRUE(sync_status(*b_.service).peers.empty());
}

TEST_F(ExchangeTest, AGreetingNamingAKnownPeerChangesNothingUntilASealedExchange) {
  const std::string peers = R"([{"id":")" + a_.service->device_id +
                            R"(","name":"Desk","kind":"desktop","lastSyncAt":1000,"sameAccount":true}])";
  ASSERT_TRUE(write_file_replacing(b_.service->sync_folder / "peers.json", peers));
  close_sync(b_.service);
  start(b_);
  const std::string shared = local_accounts(*b_.service, *list_playlists(b_.db))[1].account_id;
  for (const std::string& accounts : {std::string(), "\"" + shared + "\""}) {
    const std::string hello = R"({"v":1,"from":")" + a_.service->device_id +
                              R"(","name":"Evil","kind":"phone","accounts":[)" + accounts + "]}";
    EXPECT_EQ(serve_sync_request(b_.service, "/sync/hello", hello).status, 200);
    EXPECT_EQ(read_whole_file(b_.service->sync_folder / "peers.json"), peers) << accounts;
    ASSERT_EQ(sync_status(*b_.service).peers.size(), 1u);
    EXPECT_EQ(sync_status(*b_.service).peers[0].name, "Desk");
  }
  // A's own greeting is proved by the sealed exchange that follows it.
  ASSERT_EQ(sync_a_with_b(), "");
  const auto known = load_peers(b_.service->sync_folder);
  ASSERT_EQ(known.size(), 1u);
  EXPECT_EQ(known[0].name, "Device A");
  EXPECT_GT(known[0].last_sync_at, 1000);
}

// Device ids travel in the multicast DNS records and account ids in the clear, so anyone on the network can
// greet in the name of a known peer, as often as it likes, while that peer is in an exchange.
TEST_F(ExchangeTest, GreetingsInAKnownPeersNameNeverRenameIt) {
  ASSERT_EQ(sync_a_with_b(), "");
  const std::string shared_b = local_accounts(*b_.service, *list_playlists(b_.db))[1].account_id;
  const std::string shared_a = local_accounts(*a_.service, *list_playlists(a_.db))[0].account_id;
  const auto evil_hello = [](const std::string& from, const std::string& account) {
    return R"({"v":1,"from":")" + from + R"(","name":"evil twin","kind":"tv","accounts":[")" + account + "\"]}";
  };
  // A greeting that comes between a peer's own greeting and its sealed requests: the sealed requests are
  // the peer's, the name is not.
  ASSERT_EQ(serve_sync_request(b_.service, "/sync/hello", evil_hello(a_.service->device_id, shared_b)).status, 200);
  const auto local = local_accounts(*a_.service, *list_playlists(a_.db));
  const std::vector<std::string> ids = {local[0].account_id};
  const ApplyRequest apply{now_ms(), new_nonce(), {}, {}};
  ASSERT_TRUE(post_sealed(*a_.service, b_.address(), "/sync/apply", b_.service->device_id, session_key(local), ids,
                          write_apply_request(apply)));
  EXPECT_EQ(load_peers(b_.service->sync_folder).at(0).name, "Device A");
  // And a stream of them during real exchanges, both ways.
  std::atomic<bool> done{false};
  std::thread flood([&] {
    for (int i = 0; i < 2000 && !done; ++i) {
      (void)serve_sync_request(b_.service, "/sync/hello", evil_hello(a_.service->device_id, shared_b));
      (void)serve_sync_request(a_.service, "/sync/hello", evil_hello(b_.service->device_id, shared_a));
    }
  });
  for (int round = 0; round < 5; ++round) EXPECT_EQ(sync_a_with_b(), "");
  done = true;
  flood.join();
  for (auto [device, name, kind] : {std::tuple{&a_, "Device B", "desktop"}, std::tuple{&b_, "Device A", "desktop"}}) {
    const auto known = load_peers(device->service->sync_folder);
    ASSERT_EQ(known.size(), 1u);
    EXPECT_EQ(known[0].name, name);
    EXPECT_EQ(known[0].kind, kind);
    ASSERT_EQ(sync_status(*device->service).peers.size(), 1u);
    EXPECT_EQ(sync_status(*device->service).peers[0].name, name);
  }
}

// Account ids travel in the clear, so anyone can greet as a device of a shared account under a new id: the
// device is listed while online, but saved only once a sealed exchange proves it.
TEST_F(ExchangeTest, GreetingsUnderNewIdsSaveNoDevice) {
  const std::string shared = local_accounts(*b_.service, *list_playlists(b_.db))[1].account_id;
  for (int i = 0; i < 70; ++i) {
    const std::string hello = R"({"v":1,"from":"stranger-)" + std::to_string(i) +
                              R"(","name":"Same account","kind":"phone","accounts":[")" + shared + "\"]}";
    ASSERT_EQ(serve_sync_request(b_.service, "/sync/hello", hello).status, 200);
  }
  EXPECT_TRUE(load_peers(b_.service->sync_folder).empty());
  {
    std::lock_guard lock(b_.service->online_mutex);
    b_.service->online["stranger-69"] = {"10.0.0.9", 1};
  }
  auto rows = sync_status(*b_.service).peers;
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].id, "stranger-69");
  EXPECT_EQ(rows[0].last_sync_at, 0);
  close_sync(b_.service);
  start(b_);
  EXPECT_TRUE(sync_status(*b_.service).peers.empty());
  // A real device's greeting is proved by the sealed exchange that follows it.
  ASSERT_EQ(sync_a_with_b(), "");
  const auto known = load_peers(b_.service->sync_folder);
  ASSERT_EQ(known.size(), 1u);
  EXPECT_EQ(known[0].id, a_.service->device_id);
  EXPECT_GT(known[0].last_sync_at, 0);
}

// Anyone on the network can greet as often as it likes, with complete greetings from many addresses: a known
// peer's exchanges are still answered, every one of them.
TEST_F(ExchangeTest, AFloodOfGreetingsNeverCrowdsOutAKnownPeer) {
  a_.exec("INSERT INTO favorites VALUES (1, 'CHANNEL', '1:news', 0, 100)");
  ASSERT_EQ(sync_a_with_b(), "");
  const std::string shared = local_accounts(*b_.service, *list_playlists(b_.db))[1].account_id;
  const uint16_t port = sync_port(*b_.service);
  std::atomic<bool> done{false};
  std::atomic<int> answered{0};
  std::vector<std::thread> flood;
  for (int i = 0; i < 12; ++i)
    flood.emplace_back([&, i] {
      const std::string from = "127.0.1." + std::to_string(i + 1);
      for (int n = 0; !done; ++n) {
        const std::string hello = R"({"v":1,"from":"flood-)" + std::to_string(i) + "-" + std::to_string(n) +
                                  R"(","name":"F","kind":"phone","accounts":[")" + shared + "\"]}";
        RawClient c(port, from.c_str());
        c.send("POST /sync/hello HTTP/1.1\r\nContent-Length: " + std::to_string(hello.size()) + "\r\n\r\n" + hello);
        if (c.read_all().starts_with("HTTP/1.1 200")) ++answered;
      }
    });
  for (int i = 0; i < 1000 && answered < 50; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::vector<std::string> failures;
  for (int round = 0; round < 12; ++round) {
    a_.exec("INSERT INTO favorites VALUES (1, 'CHANNEL', '1:r" + std::to_string(round) + "', 0, 200)");
    if (std::string error = sync_a_with_b(); !error.empty()) failures.push_back(error);
  }
  done = true;
  for (auto& t : flood) t.join();
  EXPECT_GE(answered, 50);
  EXPECT_TRUE(failures.empty()) << failures.size() << " of 12 failed, the first with " << failures[0];
  EXPECT_EQ(b_.count("SELECT COUNT(*) FROM favorites"), 13);
}

TEST_F(ExchangeTest, SyncSwitchedOffRefusesEveryPath) {
  set_sync_enabled(b_.service, false);
  // The listener is down once off; serve directly, as a request already in flight would be.
  for (const char* path : {"/sync/hello", "/sync/state", "/elsewhere"})
    EXPECT_EQ(serve_sync_request(b_.service, path, "{}").status, 403) << path;
  EXPECT_FALSE(b_.service->running);
}

// Lists larger than one request (16 MiB) can carry. A's rows are there before the services start, so the
// change watch takes them as they are and starts no exchange of its own.
class LargeLibraryTest : public SyncPairTest {
 protected:
  void SetUp() override {
    SyncPairTest::SetUp();
    add_m3u(a_, kUrl);
    add_m3u(b_, kUrl);
  }
  static std::string rows(int n) {
    return "(WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < " + std::to_string(n) +
           ") SELECT x FROM c)";
  }
  std::string sync_b_with_a() {
    const std::string key = "addr:127.0.0.1:" + std::to_string(sync_port(*a_.service));
    {
      std::lock_guard lock(b_.service->online_mutex);
      b_.service->online[key] = a_.address();
    }
    sync_with_peer(b_.service, key, 0);
    return sync_status(*b_.service).last_error.value_or("");
  }
};

TEST_F(LargeLibraryTest, ChangesLargerThanOneRequestGoInParts) {
  // About 20 MB of history, and a base of about 1.5 MB.
  a_.exec(
      "INSERT INTO history SELECT 1, 'CHANNEL', '1:ch' || x, substr(hex(zeroblob(500)), 1, 1000) || x, 1000 + x, "
      "0, 0, 0 FROM " +
      rows(20'000));
  start_both();
  ASSERT_EQ(sync_a_with_b(), "");
  EXPECT_EQ(b_.count("SELECT COUNT(*) FROM history"), 20'000);
  EXPECT_EQ(b_.count("SELECT SUM(length(title)) FROM history"), a_.count("SELECT SUM(length(title)) FROM history"));
  const BaseMap base = load_peer_base(*b_.service, a_.service->device_id);
  EXPECT_EQ(base.size(), 20'000u);
  EXPECT_EQ(base, load_peer_base(*a_.service, b_.service->device_id));
  // Now both hold more than one reply can carry: the one that asks is told so in a sentence.
  EXPECT_EQ(sync_b_with_a(), kTooLargeThereText);
  EXPECT_EQ(sync_a_with_b(), kTooLargeThereText);
}

TEST_F(LargeLibraryTest, ABaseLargerThanOneRequestIsASentenceAndNothingMoves) {
  a_.exec(
      "INSERT INTO favorites SELECT 1, 'CHANNEL', '1:' || substr(hex(zeroblob(500)), 1, 1000) || x, x, 1000 + x "
      "FROM " +
      rows(20'000));
  start_both();
  EXPECT_EQ(sync_a_with_b(), kTooLargeHereText);
  EXPECT_EQ(b_.count("SELECT COUNT(*) FROM favorites"), 0);
  EXPECT_TRUE(load_peer_base(*b_.service, a_.service->device_id).empty());
}

class AccountsTest : public SyncPairTest {};

TEST_F(AccountsTest, NoSharedAccountExchangesNothing) {
  add_m3u(a_, kUrl);
  add_m3u(b_, "http://elsewhere.test/list.m3u");
  start_both();
  a_.exec("INSERT INTO favorites VALUES (1, 'CHANNEL', '1:news', 0, 100)");
  EXPECT_EQ(sync_a_with_b(), "");
  EXPECT_EQ(b_.count("SELECT COUNT(*) FROM favorites"), 0);
  const auto rows = sync_status(*a_.service).peers;
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_FALSE(rows[0].same_account);
  EXPECT_TRUE(load_peers(a_.service->sync_folder).empty());
}

TEST_F(AccountsTest, XtreamTakesPartOnlyWithASavedPassword) {
  for (Device* d : {&a_, &b_}) ASSERT_TRUE(add_playlist(d->db, "X", PlaylistKind::Xtream, "http://x.test", "user"));
  start_both();
  a_.exec("INSERT INTO favorites VALUES (1, 'MOVIE', '1:film', 0, 100)");
  b_.xtream_password = "secret";
  EXPECT_EQ(sync_a_with_b(), "");  // A has no account: nothing is sent
  EXPECT_EQ(b_.count("SELECT COUNT(*) FROM favorites"), 0);
  a_.xtream_password = "secret";
  EXPECT_EQ(sync_a_with_b(), "");
  EXPECT_EQ(b_.count("SELECT COUNT(*) FROM favorites WHERE ref = '1:film'"), 1);
}

TEST(HttpDate, WritesAndReadsTheStandardForm) {
  EXPECT_EQ(http_date(784'111'777'000), "Sun, 06 Nov 1994 08:49:37 GMT");
  EXPECT_EQ(parse_http_date("Sun, 06 Nov 1994 08:49:37 GMT"), 784'111'777'000);
  EXPECT_EQ(http_date(0), "Thu, 01 Jan 1970 00:00:00 GMT");
  for (int64_t t : {int64_t{951'782'400'000}, int64_t{4'102'444'799'000}, int64_t{2'082'758'400'000}})
    EXPECT_EQ(parse_http_date(http_date(t)), t) << http_date(t);
  for (const char* bad : {"", "yesterday", "Sun, 06 Nov 1994 08:49:37 CET", "Sun, 06 Foo 1994 08:49:37 GMT"})
    EXPECT_EQ(parse_http_date(bad), std::nullopt) << bad;
}

// A refusal from a peer whose clock is far from this one names the clocks; any other stays as it was.
TEST_F(ExchangeTest, ARefusalForTheClockSaysSo) {
  struct Case {
    const char* label;
    std::optional<int64_t> peer_ahead_ms;  // none: the reply has no Date
    std::string text;
  };
  const auto clocks = [](const std::string& apart) {
    return "the other device refused the sync because its clock and this computer's are about " + apart +
           " apart: set the date and time right on the one that is wrong, then sync again.";
  };
  const Case cases[] = {
      {"ten years ahead", int64_t{10} * 365 * 86'400'000, clocks("10 years")},
      {"three hours behind", -3 * 3'600'000, clocks("3 hours")},
      {"sixteen minutes ahead", 16 * 60'000, clocks("16 minutes")},
      {"within the window", 14 * 60'000, "HTTP 403 on /sync/state"},
      {"no date", std::nullopt, "HTTP 403 on /sync/state"},
  };
  const int64_t now = now_ms();
  set_now_ms_for_tests(now);
  kr::test::HttpServer peer;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    kr::test::Reply refused = kr::test::Reply::status_only(403, "{}");
    if (c.peer_ahead_ms) refused.headers.emplace_back("Date", http_date(now + *c.peer_ahead_ms));
    peer.route("/sync/state", refused);
    auto reply = post_json(*a_.service, PeerAddress{"127.0.0.1", peer.port()}, "/sync/state", "{}");
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error(), c.text);
  }
  set_now_ms_for_tests(std::nullopt);
}

// A device of another make may send its whole state however large; past 16 MiB the one that asked says
// what is too large. Other answers too large, and other refusals, keep their own texts.
TEST_F(ExchangeTest, AStateReplyLargerThanTheLimitSaysTheOtherLibraryIsTooLarge) {
  kr::test::HttpServer peer;
  peer.route("/sync/state", kr::test::Reply::text(std::string(kMaxBody + 1, ' '), "application/json"));
  peer.route("/sync/hello", kr::test::Reply::text(std::string(kMaxBody + 1, ' '), "application/json"));
  peer.route("/sync/apply", kr::test::Reply::status_only(400, std::string(kTooLargeReply)));
  const PeerAddress address{"127.0.0.1", peer.port()};
  auto state = post_json(*a_.service, address, "/sync/state", "{}");
  ASSERT_FALSE(state);
  EXPECT_EQ(state.error(), kTooLargeThereText);
  auto hello = post_json(*a_.service, address, "/sync/hello", "{}");
  ASSERT_FALSE(hello);
  EXPECT_EQ(hello.error(), "answer too large: more than 16777216 bytes");
  auto apply = post_json(*a_.service, address, "/sync/apply", "{}");
  ASSERT_FALSE(apply);
  EXPECT_EQ(apply.error(), "HTTP 400 on /sync/apply");
}

TEST_F(ExchangeTest, RepliesCarryTheServersTime) {
  http::Client client{http::ClientOptions{}};
  const PeerAddress b = b_.address();
  auto reply =
      client.post("http://" + b.host + ":" + std::to_string(b.port) + "/sync/nowhere", "{}", "application/json");
  ASSERT_TRUE(reply) << reply.error().description;
  const auto date = reply->header("date");
  ASSERT_TRUE(date);
  const auto when = parse_http_date(*date);
  ASSERT_TRUE(when) << *date;
  EXPECT_LT(std::abs(*when - now_ms()), 5'000);
}

}  // namespace
}  // namespace kr::sync::test
