/*
 * Turns an error into the line shown to the user, with a prefix chosen by its kind.
 */
#include "base/error.h"

namespace kr {

std::string display_core_error(const CoreError& e) {
  switch (e.kind()) {
    case CoreError::Kind::Database:
      return "database: " + e.detail();
    case CoreError::Kind::Network:
      return "network: " + e.detail();
    case CoreError::Kind::NotPlaylist:
      return "the provider answered with something that is not a playlist: " + e.detail();
    case CoreError::Kind::LoginRefused:
      return "the provider refused the username or password";
    case CoreError::Kind::Message:
      break;
  }
  // A Message arrives here without a prefix, since its detail is already the sentence.
  return e.detail();
}

}  // namespace kr
