/*
 * Moves passwords embedded in playlist links into the credential store. Matching playlists are
 * gathered first, then each password is saved in the background, and only a successful save posts
 * the step that strips it from the stored link. A failed save leaves the link untouched, so the
 * password is not lost.
 */
#include "playlists/link_passwords.h"

#include <expected>
#include <memory>
#include <string>
#include <vector>

#include "db/playlists.h"
#include "http/http.h"
#include "jobs/link_parts.h"
#include "jobs/playlist_job.h"
#include "providers/provider.h"
#include "spine/console.h"
#include "spine/handback.h"
#include "spine/password_store.h"
#include "spine/worker_slots.h"

namespace kr {

void move_link_passwords_to_store(const AppStateBox& state) {
  // Without a credential store the password would last this run only: the link keeps it.
  if (secrets_in_memory_only()) return;
  std::shared_ptr<HandBack> handback = main_handback();
  if (!handback) return;
  std::vector<Playlist> found;
  {
    auto s = state->write();
    auto playlists = list_playlists(s->db);
    if (!playlists) return;
    for (Playlist& p : *playlists)
      if (provider(p.kind).secret == SecretKind::LinkPassword && jobs::link_password(p.url))
        found.push_back(std::move(p));
  }
  // A weak reference keeps a pending save from prolonging the life of the state; if the state is
  // gone, the link stays as it was.
  std::weak_ptr<BorrowCell<AppState>> weak_state = state;
  for (const Playlist& p : found) {
    std::string password = *jobs::link_password(p.url);
    // Copied before the password is moved away, so that the error line can mask it.
    const std::vector<std::string> masked{password};
    save_playlist_password_in_background(
        p.id, std::move(password),
        [handback, weak_state, masked, id = p.id, url = p.url](std::expected<void, std::string> saved) {
          if (!saved) return print_err("keychain: " + http::mask_credentials(saved.error(), masked));
          handback->post([weak_state, id, url] {
            auto st = weak_state.lock();
            if (!st) return;
            auto s = st->write();
            // A link typed again meanwhile is left as it is.
            if (auto erased = erase_playlist_url(s->db, id, url, jobs::strip_link_password(url)); !erased)
              print_err("library: " + http::mask_credentials(display_core_error(erased.error())));
          });
        });
  }
}

}  // namespace kr
