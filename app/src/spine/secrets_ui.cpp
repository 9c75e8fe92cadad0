#include "spine/secrets_ui.h"

#include <QPointer>

#include "http/http.h"
#include "main_window.h"
#include "spine/console.h"
#include "spine/password_store.h"
#include "spine/worker_slots.h"

namespace kr {

void save_secret_from_ui(MainWindow& window, int64_t playlist_id, std::string secret) {
  std::shared_ptr<HandBack> handback = main_handback();
  const std::vector<std::string> masked{secret};
  save_playlist_password_in_background(
      playlist_id, std::move(secret),
      [handback, masked, window = QPointer<MainWindow>(&window)](std::expected<void, std::string> saved) {
        if (saved) return;
        const std::string detail = http::mask_credentials(saved.error(), masked);
        if (!handback) return print_err("keychain: " + detail);
        handback->post([window, detail] {
          print_err("keychain: " + detail);
          if (!window) return;
          window->set_message_title(QString::fromUtf8(kSecretNotSavedTitle));
          window->set_message_text(QString::fromUtf8(kSecretNotSavedText));
        });
      });
}

bool retry_when_secret_read(int64_t playlist_id, std::function<void()> retry) {
  std::shared_ptr<HandBack> handback = main_handback();
  if (!handback) return false;
  return when_playlist_password_looked_up(playlist_id, [handback, retry = std::move(retry)] { handback->post(retry); });
}

}  // namespace kr
