#pragma once
// The few cryptographic primitives the program needs, on OpenSSL's EVP interface. Byte strings in, byte
// strings out; nothing here logs or keeps a key.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kr {

using Bytes = std::vector<uint8_t>;

inline std::span<const uint8_t> as_bytes(std::string_view s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}
inline std::string as_text(std::span<const uint8_t> b) { return {reinterpret_cast<const char*>(b.data()), b.size()}; }

// Bytes from the system's random source; a failing source stops the program.
Bytes system_random_bytes(size_t count);

// Digests as lower-case hexadecimal text.
std::string md5_hex(std::string_view data);
std::string sha256_hex(std::string_view data);
Bytes sha256(std::span<const uint8_t> data);

Bytes hmac_sha256(std::span<const uint8_t> key, std::span<const uint8_t> data);

// PBKDF2 (RFC 8018). A count of 0 works as 1.
Bytes pbkdf2_sha1(std::span<const uint8_t> password, std::span<const uint8_t> salt, uint32_t iterations, size_t length);
Bytes pbkdf2_sha256(std::span<const uint8_t> password, std::span<const uint8_t> salt, uint32_t iterations,
                    size_t length);

inline constexpr size_t kGcmKeyBytes = 32;
inline constexpr size_t kGcmNonceBytes = 12;
inline constexpr size_t kGcmTagBytes = 16;

// AES-256-GCM: a fresh 12-byte nonce, the ciphertext, the 16-byte tag. A key of another length stops the
// program (a caller's bug, never input).
Bytes seal(std::span<const uint8_t> key, std::span<const uint8_t> plaintext, std::span<const uint8_t> aad);
// The same with a given nonce of 12 bytes.
Bytes seal_with_nonce(std::span<const uint8_t> key, std::span<const uint8_t> nonce, std::span<const uint8_t> plaintext,
                      std::span<const uint8_t> aad);
// Nonce, ciphertext and tag as `seal` gives them; none for a wrong key, a changed byte or a short input.
std::optional<Bytes> open_sealed(std::span<const uint8_t> key, std::span<const uint8_t> sealed,
                                 std::span<const uint8_t> aad);

// AES-128-CBC decryption with a strict PKCS#7 check of our own (every padding byte checked); none on any
// failure.
std::optional<Bytes> aes128_cbc_decrypt(std::span<const uint8_t> key, std::span<const uint8_t> iv,
                                        std::span<const uint8_t> ciphertext);

// Base64, standard alphabet, "=" padded. Decoding accepts canonical text only: correct padding, zero unused
// bits, no other character (no white space).
std::string base64_encode(std::span<const uint8_t> data);
std::optional<Bytes> base64_decode(std::string_view text);

// Hexadecimal: lower case out; in, an even number of hexadecimal digits of either case and nothing else.
std::string hex_encode(std::span<const uint8_t> data);
std::optional<Bytes> hex_decode(std::string_view text);

// Equal length and equal bytes, in time that does not depend on where they differ.
bool constant_time_equal(std::span<const uint8_t> a, std::span<const uint8_t> b);

}  // namespace kr
