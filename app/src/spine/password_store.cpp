#include "spine/password_store.h"

#include <cstdlib>
#include <map>
#include <mutex>

#ifdef _WIN32
#include <wincred.h>
#include <windows.h>
#else
#include <libsecret/secret.h>
#endif

namespace kr {
namespace {

std::mutex g_cache_mutex;
std::map<int64_t, std::string>& cache() {
  static std::map<int64_t, std::string> c;
  return c;
}

std::mutex g_backend_mutex;
std::shared_ptr<CredentialBackend> g_test_backend;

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
    std::lock_guard lock(g_backend_mutex);
    if (g_test_backend) return g_test_backend;
  }
  return system_credential_backend();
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
  std::lock_guard lock(g_backend_mutex);
  g_test_backend = std::move(backend);
}

bool secrets_in_memory_only() {
  const char* v = std::getenv("KR_SECRETS");
  return v && std::string_view(v) == "memory";
}

void cache_playlist_password(int64_t playlist_id, std::optional<std::string> secret) {
  std::lock_guard lock(g_cache_mutex);
  if (secret) {
    cache()[playlist_id] = std::move(*secret);
  } else {
    cache().erase(playlist_id);
  }
}

std::expected<void, std::string> save_playlist_password(int64_t playlist_id, const std::string& secret, bool persist) {
  cache_playlist_password(playlist_id, secret);
  if (!persist || secrets_in_memory_only()) return {};
  return backend_for_entry()->set(playlist_password_user(playlist_id), secret);
}

std::optional<std::string> get_playlist_password(int64_t playlist_id) {
  {
    std::lock_guard lock(g_cache_mutex);
    if (auto it = cache().find(playlist_id); it != cache().end()) return it->second;
  }
  if (secrets_in_memory_only()) return std::nullopt;
  auto secret = backend_for_entry()->get(playlist_password_user(playlist_id));
  if (!secret) return std::nullopt;
  cache_playlist_password(playlist_id, *secret);
  return *secret;
}

void delete_playlist_password(int64_t playlist_id) {
  cache_playlist_password(playlist_id, std::nullopt);
  if (secrets_in_memory_only()) return;
  (void)backend_for_entry()->remove(playlist_password_user(playlist_id));
}

void clear_password_cache_for_tests() {
  std::lock_guard lock(g_cache_mutex);
  cache().clear();
}

}  // namespace kr
