#pragma once
// The UI thread's side of the credential store: it never waits for it. Writes go to the store's own
// thread and come back with their result; a read that the store has not answered yet is tried again once
// it has.

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kr {

class DialogsScreen;

inline constexpr const char* kSecretNotSavedTitle = "The password was not saved";
// Said when the system keyring did not take a playlist's secret (its prompt was cancelled, or it failed).
inline constexpr const char* kSecretNotSavedText =
    "The system keyring did not save the password: its request was cancelled, or it failed. The playlist stays "
    "and works until KORVANTE closes; after that, remove it and add it again to save its password.";
// Said while a secret waits for the system keyring (it may be asking for its own password).
inline constexpr const char* kWaitingForKeyring = "Waiting for the system keyring to give the password\u2026";

// Caches the secret and saves it in the credential store in the background. A store that does not take it
// shows the message above once the window is back on it, and writes the store's detail, masked, to
// standard error.
void save_secret_from_ui(DialogsScreen& window, int64_t playlist_id, std::string secret);

// The keyring has not answered its first read of a playlist's secret yet: the secret is late, not missing.
struct KeyringWaiting {};
// A playlist's secret as the UI thread may know it: the secret, none when this computer holds none, or
// KeyringWaiting while the keyring is still reading it.
using SecretAnswer = std::expected<std::optional<std::string>, KeyringWaiting>;

// The UI thread's one way to read a playlist's secret. It never says "missing" while the keyring's first
// read is pending: it answers KeyringWaiting, and `again` runs on the UI thread once the keyring has
// answered, so the caller shows kWaitingForKeyring and goes on by itself.
SecretAnswer ask_playlist_secret(int64_t playlist_id, std::function<void()> again);
// The same for several playlists at once: KeyringWaiting while any of them is being read (`again` then
// runs once that one is answered); otherwise each secret the computer holds, by id.
std::expected<std::vector<std::pair<int64_t, std::string>>, KeyringWaiting> ask_playlist_secrets(
    const std::vector<int64_t>& playlist_ids, std::function<void()> again);

}  // namespace kr
