#pragma once
// Two sync services in one process, each with its own data folder and library, on 127.0.0.1. Their threads
// go through a starter that the fixture joins, so no thread outlives a test.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "db/database.h"
#include "db/playlists.h"
#include "support/temp_dir.h"
#include "sync_service/exchange.h"
#include "sync_service/service.h"

namespace kr::sync::test {

class ThreadPool {
 public:
  // Threads that have ended are joined as new ones start, so a long stream of connections never runs out of
  // threads.
  ThreadStarter starter() {
    return [this](std::string, std::function<void()> body) {
      std::lock_guard lock(mutex_);
      for (auto it = threads_.begin(); it != threads_.end();) {
        if (*it->done) {
          it->thread.join();
          it = threads_.erase(it);
        } else {
          ++it;
        }
      }
      auto done = std::make_shared<std::atomic<bool>>(false);
      threads_.push_back({std::thread([body = std::move(body), done] {
                            body();
                            *done = true;
                          }),
                          done});
      return true;
    };
  }
  void join() {
    while (true) {
      std::vector<Running> taken;
      {
        std::lock_guard lock(mutex_);
        taken.swap(threads_);
      }
      if (taken.empty()) return;
      for (auto& t : taken) t.thread.join();
    }
  }

 private:
  struct Running {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  std::mutex mutex_;
  std::vector<Running> threads_;
};

// A raw client on loopback; every read waits at most five seconds.
class RawClient {
 public:
  // `from`: the loopback address to connect from (all of 127/8 is loopback), so tests can play several hosts.
  explicit RawClient(uint16_t port, const char* from = nullptr) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (from) {
      sockaddr_in local{};
      local.sin_family = AF_INET;
      inet_pton(AF_INET, from, &local.sin_addr);
      (void)::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local);
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    timeval tv{5, 0};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  }
  ~RawClient() { ::close(fd_); }
  bool connected() const { return connected_; }
  void send(std::string_view data) { (void)::send(fd_, data.data(), data.size(), MSG_NOSIGNAL); }
  // Everything until the server closes (or five seconds pass without a byte).
  std::string read_all() {
    std::string out;
    char buf[4096];
    while (true) {
      const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
      if (n <= 0) return out;
      out.append(buf, static_cast<size_t>(n));
    }
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
};

struct Device {
  kr::test::TempDir dir;
  SyncServicePtr service;
  Db db;
  std::optional<std::string> xtream_password;

  std::filesystem::path db_path() const { return dir.file("library.db"); }
  void exec(const std::string& sql) {
    auto r = db.exec(sql.c_str());
    ASSERT_TRUE(r) << sql << ": " << display_core_error(r.error());
  }
  int64_t count(const std::string& sql) {
    auto st = db.prepare(sql);
    if (!st) return -1;
    auto v = sql::scalar<int64_t>(*st);
    return v ? *v : -1;
  }
  PeerAddress address() { return {"127.0.0.1", sync_port(*service)}; }
};

class SyncPairTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (Device* d : {&a_, &b_}) {
      auto db = open_database(d->db_path());
      ASSERT_TRUE(db);
      d->db = std::move(*db);
    }
  }

  void start(Device& d, ServerLimits limits = {}, SourceCheck local_source = {}) {
    SyncServiceOptions o;
    o.database_path = d.db_path();
    o.sync_folder = d.dir.file("sync");
    o.device_name = &d == &a_ ? "Device A" : "Device B";
    o.credentials = [&d](int64_t) { return d.xtream_password; };
    o.start_thread = threads_.starter();
    o.discovery_factory = [] { return std::unique_ptr<Discovery>(); };
    o.limits = limits;
    o.local_source = std::move(local_source);
    d.service = new_sync_service(std::move(o));
    start_sync_network(d.service, false);
    ASSERT_TRUE(d.service->running);
  }

  void start_both() {
    start(a_);
    start(b_);
  }

  // Waits (bounded) until the condition holds.
  template <class C>
  static bool eventually(C condition) {
    for (int i = 0; i < 1000; ++i) {
      if (condition()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
  }

  void TearDown() override {
    for (Device* d : {&a_, &b_})
      if (d->service) close_sync(d->service);
    threads_.join();
  }

  // A syncs with B at once, on this thread; the text of the last error, empty on success.
  std::string sync_a_with_b() {
    const std::string key = "addr:127.0.0.1:" + std::to_string(sync_port(*b_.service));
    {
      std::lock_guard lock(a_.service->online_mutex);
      a_.service->online[key] = b_.address();
    }
    sync_with_peer(a_.service, key, 0);
    return sync_status(*a_.service).last_error.value_or("");
  }

  static void add_m3u(Device& d, const std::string& url) {
    auto id = add_playlist(d.db, "P", PlaylistKind::M3U, url, std::nullopt);
    ASSERT_TRUE(id);
  }

  ThreadPool threads_;
  Device a_, b_;
};

}  // namespace kr::sync::test
