#pragma once
// The saved passwords of a backup sealed under the user's passphrase: PBKDF2-HMAC-SHA1 (60000 rounds) of the
// passphrase and a fresh 16-byte salt gives an AES-256-GCM key; the text is salt, nonce, ciphertext and tag
// in standard padded base64.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "crypto/crypto.h"

namespace kr {

inline constexpr uint32_t kBackupKeyRounds = 60000;
inline constexpr size_t kBackupSaltBytes = 16;
// Salt, nonce and tag: the smallest sealed blob.
inline constexpr size_t kSealedOverhead = kBackupSaltBytes + kGcmNonceBytes + kGcmTagBytes;

Bytes derive_backup_key(std::string_view passphrase, std::span<const uint8_t> salt);
std::string encrypt_credentials(std::string_view passphrase, std::string_view plaintext);
// The same with a given salt and nonce (known-answer checks).
std::string encrypt_credentials_with(std::string_view passphrase, std::string_view plaintext,
                                     std::span<const uint8_t> salt, std::span<const uint8_t> nonce);
// None for a wrong passphrase, damaged or short data, text that is not canonical base64, or a plaintext
// that is not UTF-8.
std::optional<std::string> decrypt_credentials(std::string_view passphrase, std::string_view encoded);

}  // namespace kr
