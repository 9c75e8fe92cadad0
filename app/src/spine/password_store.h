#pragma once
// Playlist secrets (an account password, or a portal's device record as JSON) live in the system's credential
// store, one entry per playlist, behind a process-wide cache. They never enter the database. With
// KR_SECRETS=memory they live in the cache only.

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kr {

inline constexpr const char* kCredentialService = "KORVANTE Desktop";

// "playlist-" and the id in decimal.
std::string playlist_password_user(int64_t playlist_id);

// One platform credential store: the Secret Service (libsecret) on Linux, the Credential Manager on Windows.
class CredentialBackend {
 public:
  virtual ~CredentialBackend() = default;
  virtual std::expected<void, std::string> set(const std::string& user, const std::string& secret) = 0;
  // Fails when there is no secret, or when the store cannot be asked.
  virtual std::expected<std::string, std::string> get(const std::string& user) = 0;
  virtual std::expected<void, std::string> remove(const std::string& user) = 0;
};

// The platform's store, set up once per process.
std::shared_ptr<CredentialBackend> system_credential_backend();
// Tests replace the platform's store; none goes back to it.
void set_credential_backend_for_tests(std::shared_ptr<CredentialBackend> backend);

// True when KR_SECRETS is exactly "memory" (read on every call).
bool secrets_in_memory_only();

// The credential store is only ever asked on a thread of its own, one call after another in the order
// they came: a desktop keyring may hold a call for as long as it asks the person for a password. The
// thread that calls this (the UI thread) never waits for it: there a save or delete is queued, and a read
// that the cache cannot answer gives none at once and queues a lookup whose result fills the cache. Any
// other thread waits for its call's turn, as before.
void keep_credential_store_off_this_thread();
void clear_waitless_thread_for_tests();

// Caches the secret, then (when `persist`) writes it to the credential store. A failed write is the
// credential store's sentence; the secret still serves this run.
std::expected<void, std::string> save_playlist_password(int64_t playlist_id, const std::string& secret, bool persist);
std::optional<std::string> get_playlist_password(int64_t playlist_id);
void delete_playlist_password(int64_t playlist_id);
void cache_playlist_password(int64_t playlist_id, std::optional<std::string> secret);
// Any thread, without waiting or asking the store: true once this run knows the computer holds no secret
// for the id (the store answered none, or secrets live in memory and none was given); false while it holds
// one or has not answered yet.
bool playlist_password_known_missing(int64_t playlist_id);
// Forgets the whole cache; only the tests need it.
void clear_password_cache_for_tests();

// Any thread, without waiting: caches the secret and queues its write; `done` then gets the write's
// result on the credential store's thread (ok at once in memory mode).
using SecretSaved = std::function<void(std::expected<void, std::string>)>;
void save_playlist_password_in_background(int64_t playlist_id, std::string secret, SecretSaved done);
// Queues a lookup of each id the cache does not hold, so that later reads are answered from memory.
void load_playlist_passwords_in_background(const std::vector<int64_t>& playlist_ids);
// The exit: waits at most `limit` for the queued saves and deletes (a keyring prompt may still be up);
// false when some are left.
bool wait_for_password_writes(std::chrono::milliseconds limit);
// True while the first lookup of the id waits for the credential store; `then` runs on the credential
// store's thread once it has answered. False (and `then` dropped) when none is queued, or when the store
// has answered for the id before.
bool when_playlist_password_looked_up(int64_t playlist_id, std::function<void()> then);

}  // namespace kr
