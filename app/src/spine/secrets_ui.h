#pragma once
// The UI thread's side of the credential store: it never waits for it. Writes go to the store's own
// thread and come back with their result; a read that the store has not answered yet is tried again once
// it has.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kr {

class MainWindow;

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
void save_secret_from_ui(MainWindow& window, int64_t playlist_id, std::string secret);

// True while the playlist's secret is being read from the credential store; `retry` then runs on the UI
// thread once the store has answered (while the window exists).
bool retry_when_secret_read(int64_t playlist_id, std::function<void()> retry);

}  // namespace kr
