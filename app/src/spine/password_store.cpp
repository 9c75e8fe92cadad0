#include "spine/password_store.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#ifdef _WIN32
#include <wincred.h>
#include <windows.h>
#else
#include <libsecret/secret.h>
#endif

namespace kr {
namespace {

// The credential store's state is the process's: the UI thread, the workers and the store's own thread reach
// it through free functions that are handed no module's state.
struct CredentialStoreState {
  std::mutex cache_mutex;
  std::map<int64_t, std::string> cache;
  // Bumped by every write of an id's cache entry, so that a lookup that was queued before a save or delete
  // does not put back what that write replaced.
  std::map<int64_t, uint64_t> generations;
  // Lookups queued per id, and what waits for them; under the cache's mutex.
  std::map<int64_t, int> lookups_queued;
  // Ids the credential store has answered for once: a caller waits for the first answer only, so that one
  // retrying after a lookup that found nothing does not wait again and again.
  std::set<int64_t> answered;
  std::multimap<int64_t, std::function<void()>> lookup_waiters;
  std::atomic<std::thread::id> waitless_thread{};
  std::mutex backend_mutex;
  std::shared_ptr<CredentialBackend> test_backend;
};

CredentialStoreState& store_state() {
  static CredentialStoreState state;
  return state;
}
std::mutex& cache_mutex() { return store_state().cache_mutex; }
std::map<int64_t, std::string>& cache() { return store_state().cache; }
std::map<int64_t, uint64_t>& generations() { return store_state().generations; }
std::map<int64_t, int>& lookups_queued() { return store_state().lookups_queued; }
std::set<int64_t>& answered() { return store_state().answered; }
std::multimap<int64_t, std::function<void()>>& lookup_waiters() { return store_state().lookup_waiters; }

bool on_waitless_thread() { return store_state().waitless_thread.load() == std::this_thread::get_id(); }

// One thread asks the credential store, in the order the calls came. It is never joined: a call held by a
// keyring prompt must not hold up the program's exit.
class CredentialQueue {
 public:
  void push(std::function<void()> task) {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
    if (!started_) {
      started_ = true;
      std::thread([this] { run(); }).detach();
    }
    wake_.notify_one();
  }
  // A write counts until it has run, so that the exit can wait for it.
  void push_write(std::function<void()> task) {
    {
      std::lock_guard lock(mutex_);
      ++writes_;
    }
    push([this, task = std::move(task)] {
      task();
      std::lock_guard lock(mutex_);
      --writes_;
      written_.notify_all();
    });
  }
  bool wait_for_writes(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    return written_.wait_for(lock, limit, [this] { return writes_ == 0; });
  }
  template <class T>
  T wait_for(std::function<T()> task) {
    auto promise = std::make_shared<std::promise<T>>();
    auto future = promise->get_future();
    push([promise, task = std::move(task)] { promise->set_value(task()); });
    return future.get();
  }

 private:
  void run() {
    for (;;) {
      std::function<void()> task;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return !tasks_.empty(); });
        task = std::move(tasks_.front());
        tasks_.pop_front();
      }
      task();
    }
  }
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable written_;
  std::deque<std::function<void()>> tasks_;
  int writes_ = 0;
  bool started_ = false;
};

// Never destroyed: its thread may still be held by a keyring prompt at exit.
CredentialQueue& credential_queue() {
  static auto* queue = new CredentialQueue;
  return *queue;
}

#ifdef _WIN32

class WindowsCredentialBackend final : public CredentialBackend {
 public:
  static std::wstring wide(const std::string& s) {
    if (s.empty()) return {};
    int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring w(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
    return w;
  }
  static std::wstring target(const std::string& user) { return wide(user + "." + kCredentialService); }
  static std::string last_error(const char* what) {
    return std::string("The Windows Credential Manager could not ") + what + " (error " +
           std::to_string(GetLastError()) + ").";
  }
  std::expected<void, std::string> set(const std::string& user, const std::string& secret) override {
    std::wstring t = target(user), u = wide(user);
    CREDENTIALW cred{};
    cred.Type = CRED_TYPE_GENERIC;
    cred.TargetName = t.data();
    cred.UserName = u.data();
    cred.CredentialBlobSize = static_cast<DWORD>(secret.size());
    cred.CredentialBlob = reinterpret_cast<LPBYTE>(const_cast<char*>(secret.data()));
    cred.Persist = CRED_PERSIST_LOCAL_MACHINE;
    if (!CredWriteW(&cred, 0)) return std::unexpected(last_error("save the password"));
    return {};
  }
  std::expected<std::string, std::string> get(const std::string& user) override {
    PCREDENTIALW cred = nullptr;
    if (!CredReadW(target(user).c_str(), CRED_TYPE_GENERIC, 0, &cred)) return std::unexpected(last_error("read"));
    std::string secret(reinterpret_cast<const char*>(cred->CredentialBlob), cred->CredentialBlobSize);
    CredFree(cred);
    return secret;
  }
  std::expected<void, std::string> remove(const std::string& user) override {
    if (!CredDeleteW(target(user).c_str(), CRED_TYPE_GENERIC, 0)) return std::unexpected(last_error("delete"));
    return {};
  }
};

#else

const SecretSchema* playlist_schema() {
  static const SecretSchema schema = {
      "org.korvante.Desktop.Password",
      SECRET_SCHEMA_NONE,
      {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING}, {"user", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, {}}},
      0,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr};
  return &schema;
}

std::string take_error(GError* error) {
  std::string text = error && error->message ? error->message : "no answer";
  if (error) g_error_free(error);
  return text;
}

class SecretServiceBackend final : public CredentialBackend {
 public:
  std::expected<void, std::string> set(const std::string& user, const std::string& secret) override {
    GError* error = nullptr;
    const std::string label = std::string(kCredentialService) + " " + user;
    const gboolean ok =
        secret_password_store_sync(playlist_schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), secret.c_str(), nullptr,
                                   &error, "service", kCredentialService, "user", user.c_str(), nullptr);
    if (!ok)
      return std::unexpected("The system keyring did not save the password (" + take_error(error) +
                             "), so it is kept only until KORVANTE closes.");
    return {};
  }
  std::expected<std::string, std::string> get(const std::string& user) override {
    GError* error = nullptr;
    gchar* secret = secret_password_lookup_sync(playlist_schema(), nullptr, &error, "service", kCredentialService,
                                                "user", user.c_str(), nullptr);
    if (error) return std::unexpected("The system keyring did not answer (" + take_error(error) + ").");
    if (!secret) return std::unexpected(std::string("There is no saved password."));
    std::string text = secret;
    secret_password_free(secret);
    return text;
  }
  std::expected<void, std::string> remove(const std::string& user) override {
    GError* error = nullptr;
    const gboolean removed = secret_password_clear_sync(playlist_schema(), nullptr, &error, "service",
                                                        kCredentialService, "user", user.c_str(), nullptr);
    if (error) return std::unexpected("The system keyring did not answer (" + take_error(error) + ").");
    if (!removed) return std::unexpected(std::string("There is no saved password."));
    return {};
  }
};

#endif

std::shared_ptr<CredentialBackend> backend_for_entry() {
  {
    std::lock_guard lock(store_state().backend_mutex);
    if (store_state().test_backend) return store_state().test_backend;
  }
  return system_credential_backend();
}

void write_cache_locked(int64_t playlist_id, std::optional<std::string> secret) {
  ++generations()[playlist_id];
  if (secret) {
    cache()[playlist_id] = std::move(*secret);
  } else {
    cache().erase(playlist_id);
  }
}

// Reads the id's secret from the credential store on its thread; fills the cache unless a save or delete
// of the id came since `generation`.
std::optional<std::string> look_up(int64_t playlist_id, uint64_t generation) {
  auto secret = backend_for_entry()->get(playlist_password_user(playlist_id));
  std::vector<std::function<void()>> waiting;
  {
    std::lock_guard lock(cache_mutex());
    if (secret && generations()[playlist_id] == generation && !cache().contains(playlist_id))
      cache()[playlist_id] = *secret;
    answered().insert(playlist_id);
    if (auto it = lookups_queued().find(playlist_id); it != lookups_queued().end() && --it->second <= 0) {
      lookups_queued().erase(it);
      auto [from, to] = lookup_waiters().equal_range(playlist_id);
      for (auto w = from; w != to; ++w) waiting.push_back(std::move(w->second));
      lookup_waiters().erase(from, to);
    }
  }
  for (auto& then : waiting) then();
  if (!secret) return std::nullopt;
  return *secret;
}

// Under the cache's mutex: the generation a lookup queued now compares with.
uint64_t note_lookup_locked(int64_t playlist_id) {
  ++lookups_queued()[playlist_id];
  return generations()[playlist_id];
}

void queue_lookup(int64_t playlist_id) {
  uint64_t generation = 0;
  {
    std::lock_guard lock(cache_mutex());
    // One queued lookup per id is enough; the tuning and the rows may ask many times meanwhile.
    if (cache().contains(playlist_id) || lookups_queued().contains(playlist_id)) return;
    generation = note_lookup_locked(playlist_id);
  }
  credential_queue().push([playlist_id, generation] { (void)look_up(playlist_id, generation); });
}

}  // namespace

std::string playlist_password_user(int64_t playlist_id) { return "playlist-" + std::to_string(playlist_id); }

std::shared_ptr<CredentialBackend> system_credential_backend() {
  // Set up once per process; concurrent first callers wait for it.
#ifdef _WIN32
  static const std::shared_ptr<CredentialBackend> backend = std::make_shared<WindowsCredentialBackend>();
#else
  static const std::shared_ptr<CredentialBackend> backend = std::make_shared<SecretServiceBackend>();
#endif
  return backend;
}

void set_credential_backend_for_tests(std::shared_ptr<CredentialBackend> backend) {
  std::lock_guard lock(store_state().backend_mutex);
  store_state().test_backend = std::move(backend);
}

bool secrets_in_memory_only() {
  const char* v = std::getenv("KR_SECRETS");
  return v && std::string_view(v) == "memory";
}

void keep_credential_store_off_this_thread() {
  store_state().waitless_thread = std::this_thread::get_id();
#ifndef _WIN32
  // The types the store's thread and the desktop settings (read on this thread) both first use, registered here
  // before either runs: registering the bus connection's type on one thread while the other builds a class of the
  // keyring's deadlocked both, and the window never drew.
  g_type_ensure(G_TYPE_DBUS_CONNECTION);
  g_type_ensure(G_TYPE_DBUS_PROXY);
  g_type_ensure(SECRET_TYPE_SERVICE);
#endif
}
void clear_waitless_thread_for_tests() { store_state().waitless_thread = std::thread::id{}; }

void cache_playlist_password(int64_t playlist_id, std::optional<std::string> secret) {
  std::lock_guard lock(cache_mutex());
  write_cache_locked(playlist_id, std::move(secret));
}

std::expected<void, std::string> save_playlist_password(int64_t playlist_id, const std::string& secret, bool persist) {
  cache_playlist_password(playlist_id, secret);
  if (!persist || secrets_in_memory_only()) return {};
  const std::string user = playlist_password_user(playlist_id);
  return credential_queue().wait_for<std::expected<void, std::string>>(
      [user, secret] { return backend_for_entry()->set(user, secret); });
}

void save_playlist_password_in_background(int64_t playlist_id, std::string secret, SecretSaved done) {
  cache_playlist_password(playlist_id, secret);
  if (secrets_in_memory_only()) {
    if (done) done({});
    return;
  }
  credential_queue().push_write(
      [user = playlist_password_user(playlist_id), secret = std::move(secret), done = std::move(done)] {
        auto saved = backend_for_entry()->set(user, secret);
        if (done) done(std::move(saved));
      });
}

std::optional<std::string> get_playlist_password(int64_t playlist_id) {
  uint64_t generation = 0;
  {
    std::lock_guard lock(cache_mutex());
    if (auto it = cache().find(playlist_id); it != cache().end()) return it->second;
    if (secrets_in_memory_only()) return std::nullopt;
    if (!on_waitless_thread()) generation = note_lookup_locked(playlist_id);
  }
  if (on_waitless_thread()) {
    queue_lookup(playlist_id);
    return std::nullopt;
  }
  return credential_queue().wait_for<std::optional<std::string>>(
      [playlist_id, generation] { return look_up(playlist_id, generation); });
}

bool playlist_password_known_missing(int64_t playlist_id) {
  std::lock_guard lock(cache_mutex());
  if (cache().contains(playlist_id)) return false;
  return secrets_in_memory_only() || answered().contains(playlist_id);
}

void load_playlist_passwords_in_background(const std::vector<int64_t>& playlist_ids) {
  if (secrets_in_memory_only()) return;
  for (int64_t id : playlist_ids) queue_lookup(id);
}

bool when_playlist_password_looked_up(int64_t playlist_id, std::function<void()> then) {
  std::lock_guard lock(cache_mutex());
  if (!lookups_queued().contains(playlist_id) || answered().contains(playlist_id)) return false;
  lookup_waiters().emplace(playlist_id, std::move(then));
  return true;
}

void delete_playlist_password(int64_t playlist_id) {
  cache_playlist_password(playlist_id, std::nullopt);
  if (secrets_in_memory_only()) return;
  auto remove = [user = playlist_password_user(playlist_id)] { (void)backend_for_entry()->remove(user); };
  if (on_waitless_thread()) return credential_queue().push_write(std::move(remove));
  credential_queue().wait_for<bool>([&remove] {
    remove();
    return true;
  });
}

bool wait_for_password_writes(std::chrono::milliseconds limit) { return credential_queue().wait_for_writes(limit); }

void clear_password_cache_for_tests() {
  std::lock_guard lock(cache_mutex());
  cache().clear();
  generations().clear();
  answered().clear();
  lookups_queued().clear();
  lookup_waiters().clear();
}

}  // namespace kr
