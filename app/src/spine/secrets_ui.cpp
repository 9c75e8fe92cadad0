/*
 * Links the UI thread to the credential store's thread without making the first wait for the
 * second. Saves and lookups are queued in the password store, and what they lead to on screen is
 * posted through the main hand-back, so windows are touched only from posted functions. A read has
 * three outcomes: a secret, none, or "waiting" with a retry to follow.
 */
#include "spine/secrets_ui.h"

#include <QPointer>

#include "dialogs_screen.h"
#include "http/http.h"
#include "screen_set.h"
#include "spine/console.h"
#include "spine/password_store.h"
#include "spine/worker_slots.h"

namespace kr {

void save_secret_from_ui(DialogsScreen& window, int64_t playlist_id, std::string secret) {
  std::shared_ptr<HandBack> handback = main_handback();
  // Copied before `secret` is moved into the save: the callback needs the value to mask it if the
  // store's error text repeats it.
  const std::vector<std::string> masked{secret};
  save_playlist_password_in_background(
      playlist_id, std::move(secret),
      [handback, masked, window = WeakScreens(window)](std::expected<void, std::string> saved) {
        if (saved) return;
        const std::string detail = http::mask_credentials(saved.error(), masked);
        // This callback may run on the store's thread, so with no hand-back the error is only
        // printed and the window is left alone.
        if (!handback) return print_err("keychain: " + detail);
        handback->post([window, detail] {
          print_err("keychain: " + detail);
          window.run([](const ScreenSet<DialogsScreen>& s) {
            s.dialogs.set_message_title(QString::fromUtf8(kSecretNotSavedTitle));
            s.dialogs.set_message_text(QString::fromUtf8(kSecretNotSavedText));
          });
        });
      });
}

SecretAnswer ask_playlist_secret(int64_t playlist_id, std::function<void()> again) {
  if (std::optional<std::string> secret = get_playlist_password(playlist_id)) return secret;
  // A miss on this thread has queued the first read; until it answers, none means "not yet".
  std::shared_ptr<HandBack> handback = main_handback();
  if (handback && when_playlist_password_looked_up(playlist_id, [handback, again = std::move(again)] {
        if (again) handback->post(again);
      }))
    return std::unexpected(KeyringWaiting{});
  return std::optional<std::string>{};
}

std::expected<std::vector<std::pair<int64_t, std::string>>, KeyringWaiting> ask_playlist_secrets(
    const std::vector<int64_t>& playlist_ids, std::function<void()> again) {
  std::vector<std::pair<int64_t, std::string>> secrets;
  bool waiting = false;
  // With ids 1, 2 and 3, where 2 and 3 are pending, only 2 carries `again`; 3 gets an empty
  // function. If 3 is still pending at the retry, it carries `again` then.
  for (int64_t id : playlist_ids) {
    // Every read is asked for at once; one answer is enough to try the whole set again.
    SecretAnswer answer = ask_playlist_secret(id, waiting ? std::function<void()>{} : again);
    if (!answer) {
      waiting = true;
    } else if (*answer) {
      secrets.emplace_back(id, std::move(**answer));
    }
  }
  // Secrets found so far are dropped, since a partial set would look like missing passwords; the
  // retry collects them again.
  if (waiting) return std::unexpected(KeyringWaiting{});
  return secrets;
}

}  // namespace kr
