/*
 * Seals a text under a passphrase and opens it again. Sealing draws a fresh salt and nonce,
 * derives the key from the salt and encodes one blob; opening reverses those steps and gives
 * nothing if one of them fails.
 */
#include "backup/sealing.h"

#include "base/text.h"

namespace kr {

Bytes derive_backup_key(std::string_view passphrase, std::span<const uint8_t> salt) {
  return pbkdf2_sha1(as_bytes(passphrase), salt, kBackupKeyRounds, kGcmKeyBytes);
}

std::string encrypt_credentials_with(std::string_view passphrase, std::string_view plaintext,
                                     std::span<const uint8_t> salt, std::span<const uint8_t> nonce) {
  const Bytes key = derive_backup_key(passphrase, salt);
  const Bytes sealed = seal_with_nonce(key, nonce, as_bytes(plaintext), {});
  // The salt goes in front unencrypted, because opening must derive the key from it before
  // anything can be decrypted.
  Bytes blob(salt.begin(), salt.end());
  blob.insert(blob.end(), sealed.begin(), sealed.end());
  return base64_encode(blob);
}

std::string encrypt_credentials(std::string_view passphrase, std::string_view plaintext) {
  const Bytes salt = system_random_bytes(kBackupSaltBytes);
  const Bytes nonce = system_random_bytes(kGcmNonceBytes);
  return encrypt_credentials_with(passphrase, plaintext, salt, nonce);
}

std::optional<std::string> decrypt_credentials(std::string_view passphrase, std::string_view encoded) {
  auto blob = base64_decode(encoded);
  // The size check keeps the salt split below within the blob; a blob of exactly the overhead
  // carries an empty plaintext.
  if (!blob || blob->size() < kSealedOverhead) return std::nullopt;
  const std::span<const uint8_t> all(*blob);
  const Bytes key = derive_backup_key(passphrase, all.first(kBackupSaltBytes));
  auto plain = open_sealed(key, all.subspan(kBackupSaltBytes), {});
  if (!plain) return std::nullopt;
  std::string text = as_text(*plain);
  if (!is_valid_utf8(text)) return std::nullopt;
  return text;
}

}  // namespace kr
