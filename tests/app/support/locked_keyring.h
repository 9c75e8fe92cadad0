#pragma once
// A system keyring that is locked: it answers nothing until it is unlocked, as while it asks the person for
// its own password. The scope puts it in place of the credential store, with the test's thread as the UI
// thread that must never wait for it.

#include <condition_variable>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "spine/password_store.h"

namespace kr::test {

class LockedKeyring : public CredentialBackend {
 public:
  explicit LockedKeyring(std::map<std::string, std::string> entries) : entries_(std::move(entries)) {}
  void unlock() {
    std::lock_guard lock(mutex_);
    locked_ = false;
    wake_.notify_all();
  }
  std::expected<void, std::string> set(const std::string& user, const std::string& secret) override {
    std::unique_lock lock = wait();
    entries_[user] = secret;
    return {};
  }
  std::expected<std::string, std::string> get(const std::string& user) override {
    std::unique_lock lock = wait();
    auto it = entries_.find(user);
    if (it == entries_.end()) return std::unexpected("no such secret");
    return it->second;
  }
  std::expected<void, std::string> remove(const std::string& user) override {
    std::unique_lock lock = wait();
    entries_.erase(user);
    return {};
  }

 private:
  std::unique_lock<std::mutex> wait() {
    std::unique_lock lock(mutex_);
    wake_.wait(lock, [this] { return !locked_; });
    return lock;
  }
  std::mutex mutex_;
  std::condition_variable wake_;
  std::map<std::string, std::string> entries_;
  bool locked_ = true;
};

class LockedKeyringScope {
 public:
  explicit LockedKeyringScope(std::map<std::string, std::string> entries) {
    unsetenv("KR_SECRETS");
    lock_again(std::move(entries));
    keep_credential_store_off_this_thread();
  }
  ~LockedKeyringScope() {
    drain();
    clear_waitless_thread_for_tests();
    set_credential_backend_for_tests(nullptr);
    setenv("KR_SECRETS", "memory", 1);
  }
  LockedKeyringScope(const LockedKeyringScope&) = delete;
  LockedKeyringScope& operator=(const LockedKeyringScope&) = delete;

  void unlock() { keyring_->unlock(); }
  // A fresh locked keyring, nothing of it known in this process yet.
  void lock_again(std::map<std::string, std::string> entries) {
    if (keyring_) drain();
    clear_password_cache_for_tests();
    keyring_ = std::make_shared<LockedKeyring>(std::move(entries));
    set_credential_backend_for_tests(keyring_);
  }

 private:
  // Lets the keyring answer whatever is still queued for it, so that no late answer fills a later cache.
  void drain() {
    keyring_->unlock();
    clear_waitless_thread_for_tests();
    (void)save_playlist_password(0, "", true);  // waits for its turn behind every queued call
    keep_credential_store_off_this_thread();
  }
  std::shared_ptr<LockedKeyring> keyring_;
};

}  // namespace kr::test
