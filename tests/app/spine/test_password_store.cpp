// Playlist secrets: the cache in front of the credential store, memory mode, and the real Secret Service
// (run by the keyring CTest inside a private D-Bus session with an unlocked keyring).
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <future>
#include <map>
#include <mutex>
#include <thread>

#include "spine/password_store.h"

namespace kr {
namespace {

// Keeps secrets in a map and counts the calls, so a test can tell an answer from the cache (count
// unchanged) from a trip to the store. The counters rise before the outcome is known, so refused
// writes and misses count too.
class RecordingBackend : public CredentialBackend {
 public:
  std::map<std::string, std::string> entries;
  int gets = 0, sets = 0, removes = 0;
  // While this is set, set() fails before it touches entries; reads and removals go on working.
  bool refuse_writes = false;
  std::expected<void, std::string> set(const std::string& user, const std::string& secret) override {
    ++sets;
    if (refuse_writes) return std::unexpected(std::string("The keyring is locked."));
    entries[user] = secret;
    return {};
  }
  std::expected<std::string, std::string> get(const std::string& user) override {
    ++gets;
    auto it = entries.find(user);
    if (it == entries.end()) return std::unexpected(std::string("none"));
    return it->second;
  }
  std::expected<void, std::string> remove(const std::string& user) override {
    ++removes;
    // erase returns how many entries it took out, so 0 means there was none and becomes an error.
    if (!entries.erase(user)) return std::unexpected(std::string("none"));
    return {};
  }
};

// Sets an environment variable for one scope, or unsets it when value is null, and puts the
// earlier state back at the end. Nested uses of the same name unwind in reverse order, so each
// restores what it found.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // The old value is copied at once, because the setenv below may overwrite the memory that
    // getenv points to.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  // Just the pointer is kept, so the name must outlive this object; the string literals passed
  // here do.
  const char* name_;
  // Empty when the variable was not set at all, in which case the destructor unsets it rather than
  // giving it a value.
  std::optional<std::string> old_;
};

// Gives each test an empty cache and a recording store of its own. Cache and backend live outside
// the fixture, so both are reset afterwards as well; otherwise a secret saved in one test could be
// served in the next.
class PasswordStore : public testing::Test {
 protected:
  void SetUp() override {
    clear_password_cache_for_tests();
    set_credential_backend_for_tests(backend_);
  }
  void TearDown() override {
    set_credential_backend_for_tests(nullptr);
    clear_password_cache_for_tests();
  }
  std::shared_ptr<RecordingBackend> backend_ = std::make_shared<RecordingBackend>();
};

TEST_F(PasswordStore, UserNamesShareOneService) {
  EXPECT_EQ(playlist_password_user(1), "playlist-1");
  EXPECT_EQ(playlist_password_user(12), "playlist-12");
  EXPECT_STREQ(kCredentialService, "KORVANTE Desktop");
}

TEST_F(PasswordStore, MemoryModeIsExactAndTouchesNoStore) {
  const std::vector<std::pair<const char*, bool>> cases = {
      {"memory", true}, {"Memory", false}, {" memory", false}, {"", false}, {nullptr, false}};
  for (auto [value, memory] : cases) {
    // Lives for one turn of the loop, so each value is undone before the next is tried; the null
    // one stands for an unset variable.
    ScopedEnv env("KR_SECRETS", value);
    EXPECT_EQ(secrets_in_memory_only(), memory) << (value ? value : "(unset)");
  }
  ScopedEnv env("KR_SECRETS", "memory");
  ASSERT_TRUE(save_playlist_password(5, "pw", true).has_value());
  EXPECT_EQ(get_playlist_password(5), "pw");
  // The save asked for the secret to be persisted, yet the store saw no call: memory mode outranks
  // that argument.
  EXPECT_EQ(backend_->sets + backend_->gets, 0);
  // A restart loses it.
  clear_password_cache_for_tests();
  EXPECT_EQ(get_playlist_password(5), std::nullopt);
  EXPECT_EQ(backend_->gets, 0);
}

TEST_F(PasswordStore, SavedSecretIsServedFromTheCache) {
  ScopedEnv env("KR_SECRETS", nullptr);
  ASSERT_TRUE(save_playlist_password(7, "secret", true).has_value());
  EXPECT_EQ(backend_->entries["playlist-7"], "secret");
  EXPECT_EQ(get_playlist_password(7), "secret");
  EXPECT_EQ(get_playlist_password(7), "secret");
  // The save itself filled the cache, so neither read had to ask the store.
  EXPECT_EQ(backend_->gets, 0);
}

TEST_F(PasswordStore, ReadFromTheStoreIsCachedButAMissIsNot) {
  ScopedEnv env("KR_SECRETS", nullptr);
  // Placed in the store behind the cache's back, so the first read has to fetch it.
  backend_->entries["playlist-3"] = "stored";
  EXPECT_EQ(get_playlist_password(3), "stored");
  EXPECT_EQ(get_playlist_password(3), "stored");
  EXPECT_EQ(backend_->gets, 1);
  EXPECT_EQ(get_playlist_password(4), std::nullopt);
  EXPECT_EQ(get_playlist_password(4), std::nullopt);
  // One get for playlist 3 and one for each of the two misses on playlist 4: 1 + 2 = 3. As a miss
  // is not remembered, a secret stored later can still be found.
  EXPECT_EQ(backend_->gets, 3);
}

TEST_F(PasswordStore, NotPersistedWritesNothing) {
  ScopedEnv env("KR_SECRETS", nullptr);
  ASSERT_TRUE(save_playlist_password(9, "run only", false).has_value());
  EXPECT_EQ(backend_->sets, 0);
  EXPECT_EQ(get_playlist_password(9), "run only");
}

TEST_F(PasswordStore, EmptySecretIsASecret) {
  ScopedEnv env("KR_SECRETS", nullptr);
  ASSERT_TRUE(save_playlist_password(2, "", true).has_value());
  EXPECT_EQ(get_playlist_password(2), std::optional<std::string>(""));
}

// The cache takes the secret even when the store refuses it, so the caller gets the store's own
// words and the playlist can still be used in this run.
TEST_F(PasswordStore, RefusedWriteIsReportedAndTheSecretStillServes) {
  ScopedEnv env("KR_SECRETS", nullptr);
  backend_->refuse_writes = true;
  auto saved = save_playlist_password(11, "pw", true);
  ASSERT_FALSE(saved.has_value());
  EXPECT_EQ(saved.error(), "The keyring is locked.");
  EXPECT_EQ(get_playlist_password(11), "pw");
}

TEST_F(PasswordStore, DeleteForgetsBothAndIsSilentWithoutAnEntry) {
  ScopedEnv env("KR_SECRETS", nullptr);
  ASSERT_TRUE(save_playlist_password(6, "pw", true).has_value());
  delete_playlist_password(6);
  EXPECT_TRUE(backend_->entries.empty());
  EXPECT_EQ(get_playlist_password(6), std::nullopt);
  delete_playlist_password(99);  // never had one
  // Playlist 99 had no entry, but its delete asks the store all the same: one remove for 6 and one
  // for 99.
  EXPECT_EQ(backend_->removes, 2);
}

// A credential store that answers nothing until it is let go, as a keyring does while its prompt is up.
class HeldBackend : public RecordingBackend {
 public:
  // Opens the store for good: held_ is not set back to true anywhere, so the calls already waiting
  // and those that come later all pass.
  void let_go() {
    std::lock_guard lock(mutex_);
    held_ = false;
    wake_.notify_all();
  }
  // Here and in the two overrides below the wait comes before the base call, so counters and
  // entries stay as they are until let_go.
  std::expected<void, std::string> set(const std::string& user, const std::string& secret) override {
    hold();
    return RecordingBackend::set(user, secret);
  }
  std::expected<std::string, std::string> get(const std::string& user) override {
    hold();
    return RecordingBackend::get(user);
  }
  std::expected<void, std::string> remove(const std::string& user) override {
    hold();
    return RecordingBackend::remove(user);
  }

 private:
  void hold() {
    std::unique_lock lock(mutex_);
    // The condition is checked under the lock before sleeping, so a let_go that came earlier is
    // not missed, and a spurious wake-up goes back to waiting.
    wake_.wait(lock, [this] { return !held_; });
  }
  std::mutex mutex_;
  std::condition_variable wake_;
  bool held_ = true;
};

// The UI thread's calls while the store holds every call: each comes back at once.
class HeldStore : public PasswordStore {
 protected:
  void SetUp() override {
    PasswordStore::SetUp();
    // Replaces the recording store that the base set-up has just put in, so this has to come
    // second.
    set_credential_backend_for_tests(held_);
  }
  void TearDown() override {
    // Must come first: the save below waits for its turn behind the queued calls, and with the
    // store still held it would not return.
    held_->let_go();
    // Whatever is still queued has run before the next test's store is set: a write waits for its turn.
    ScopedEnv env("KR_SECRETS", nullptr);
    (void)save_playlist_password(0, "", true);
    clear_waitless_thread_for_tests();
    PasswordStore::TearDown();
  }
  // Runs `calls` on a thread that the store must never keep waiting, and waits for it here.
  static void on_ui_thread(const std::function<void()>& calls) {
    // The mark goes on a separate thread, so the test's own thread can still make calls that wait
    // for the store. Capturing calls by reference is sound because join comes before the return.
    std::thread ui([&calls] {
      keep_credential_store_off_this_thread();
      calls();
    });
    ui.join();
  }
  std::shared_ptr<HeldBackend> held_ = std::make_shared<HeldBackend>();
};

TEST_F(HeldStore, WritesAndReadsComeBackAtOnceAndLandOnceTheStoreAnswers) {
  ScopedEnv env("KR_SECRETS", nullptr);
  held_->entries["playlist-3"] = "stored";
  held_->entries["playlist-2"] = "gone";
  // The promises carry the answers back to the test's thread, which waits on them below before
  // these locals go out of scope.
  std::promise<std::expected<void, std::string>> saved;
  std::promise<void> looked_up;
  on_ui_thread([&] {
    save_playlist_password_in_background(1, "pw", [&](std::expected<void, std::string> r) { saved.set_value(r); });
    // The secret is in the cache before the store has answered the write, so it can be read while
    // that write is still held.
    EXPECT_EQ(get_playlist_password(1), "pw");
    EXPECT_EQ(get_playlist_password(3), std::nullopt);  // not answered yet
    EXPECT_TRUE(when_playlist_password_looked_up(3, [&] { looked_up.set_value(); }));
    delete_playlist_password(2);
  });
  // Getting here already shows that no call above waited for the store: one that did would have
  // kept on_ui_thread from returning.
  held_->let_go();
  EXPECT_TRUE(saved.get_future().get().has_value());
  looked_up.get_future().wait();
  EXPECT_EQ(get_playlist_password(3), "stored");
  // Counted before playlist 2 is read, since a miss there may ask the store again and raise the
  // number.
  EXPECT_EQ(held_->gets, 1);  // the lookup filled the cache
  EXPECT_EQ(get_playlist_password(2), std::nullopt);
  EXPECT_EQ(held_->entries.count("playlist-2"), 0u);
  EXPECT_EQ(held_->entries["playlist-1"], "pw");
}

TEST_F(HeldStore, ALookupOlderThanASaveDoesNotPutTheOldSecretBack) {
  ScopedEnv env("KR_SECRETS", nullptr);
  held_->entries["playlist-5"] = "old";
  std::promise<void> looked_up;
  on_ui_thread([&] {
    EXPECT_EQ(get_playlist_password(5), std::nullopt);
    EXPECT_TRUE(when_playlist_password_looked_up(5, [&] { looked_up.set_value(); }));
    // The lookup was asked for while the store held "old", and this save comes after it. When the
    // lookup's answer arrives, "new" is already cached and must not be replaced.
    save_playlist_password_in_background(5, "new", {});
  });
  held_->let_go();
  looked_up.get_future().wait();
  EXPECT_EQ(get_playlist_password(5), "new");
}

// The first read misses and starts a lookup, so a callback can be registered for it. The answer is
// that there is no secret; after that, registering returns false although the read misses again.
TEST_F(HeldStore, ACallerWaitsForTheFirstAnswerOnly) {
  ScopedEnv env("KR_SECRETS", nullptr);
  std::promise<void> looked_up;
  on_ui_thread([&] {
    EXPECT_EQ(get_playlist_password(7), std::nullopt);
    EXPECT_TRUE(when_playlist_password_looked_up(7, [&] { looked_up.set_value(); }));
  });
  held_->let_go();
  looked_up.get_future().wait();
  on_ui_thread([&] {
    // Still none, and asked again in the background, but a caller retrying would wait for ever.
    EXPECT_EQ(get_playlist_password(7), std::nullopt);
    EXPECT_FALSE(when_playlist_password_looked_up(7, [] {}));
  });
}

// The real Secret Service. The keyring CTest starts a private session bus and an unlocked keyring daemon
// and sets KR_KEYRING_SESSION; elsewhere there is no keyring to talk to.
class SecretService : public testing::Test {
 protected:
  void SetUp() override {
    // The skip leaves SetUp and keeps the test body from running, while TearDown still runs. No
    // test backend is set in this fixture, so the calls go to the program's own store.
    if (!std::getenv("KR_KEYRING_SESSION")) GTEST_SKIP() << "needs the private keyring session of the keyring test";
    clear_password_cache_for_tests();
  }
  void TearDown() override { clear_password_cache_for_tests(); }
};

TEST_F(SecretService, SavesReadsAndDeletesForReal) {
  ScopedEnv env("KR_SECRETS", nullptr);
  // Letters outside ASCII, spaces, quotes and braces all have to survive the trip through the
  // keyring unchanged.
  const std::string secret = "p\u00e4ss w\u00f6rd {\"serial\":\"1\"}";
  auto saved = save_playlist_password(4242, secret, true);
  ASSERT_TRUE(saved.has_value()) << saved.error();
  clear_password_cache_for_tests();  // as after a restart
  EXPECT_EQ(get_playlist_password(4242), secret);

  // Entries are per playlist.
  ASSERT_TRUE(save_playlist_password(4243, "other", true).has_value());
  // With the cache emptied, the reads below have to come from the keyring; otherwise the two saves
  // would answer them and prove nothing about what was stored.
  clear_password_cache_for_tests();
  EXPECT_EQ(get_playlist_password(4242), secret);
  EXPECT_EQ(get_playlist_password(4243), "other");

  delete_playlist_password(4242);
  clear_password_cache_for_tests();
  EXPECT_EQ(get_playlist_password(4242), std::nullopt);
  EXPECT_EQ(get_playlist_password(4243), "other");
  delete_playlist_password(4243);
  delete_playlist_password(4243);  // a second delete reports nothing
}

// Run by its own CTest with a session bus address that leads nowhere.
TEST(SecretServiceAbsent, SavingFailsWithASentenceAndTheSecretServesThisRun) {
  if (!std::getenv("KR_KEYRING_ABSENT")) GTEST_SKIP() << "needs the no-keyring environment of its CTest";
  clear_password_cache_for_tests();
  ScopedEnv env("KR_SECRETS", nullptr);
  auto saved = save_playlist_password(77, "pw", true);
  ASSERT_FALSE(saved.has_value());
  // The cause inside the message is left open; the test fixes the main words and the closing full
  // stop.
  EXPECT_NE(saved.error().find("The system keyring did not save the password"), std::string::npos) << saved.error();
  EXPECT_TRUE(saved.error().ends_with(".")) << saved.error();
  EXPECT_EQ(get_playlist_password(77), "pw");
  clear_password_cache_for_tests();
  // The cache held the one copy of the secret, so clearing it loses the password, as a restart
  // would.
  EXPECT_EQ(get_playlist_password(77), std::nullopt);
}

}  // namespace
}  // namespace kr
