#pragma once
// Playlist secrets (an account password, or a portal's device record as JSON) live in the system's credential
// store, one entry per playlist, behind a process-wide cache. They never enter the database. With
// KR_SECRETS=memory they live in the cache only.

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>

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

// Caches the secret, then (when `persist`) writes it to the credential store. A failed write is the
// credential store's sentence; the secret still serves this run.
std::expected<void, std::string> save_playlist_password(int64_t playlist_id, const std::string& secret, bool persist);
std::optional<std::string> get_playlist_password(int64_t playlist_id);
void delete_playlist_password(int64_t playlist_id);
void cache_playlist_password(int64_t playlist_id, std::optional<std::string> secret);
// Forgets the whole cache; only the tests need it.
void clear_password_cache_for_tests();

}  // namespace kr
