/*
 * Wraps OpenSSL as functions that take byte spans and return owned bytes or text, with the hex and
 * base64 codecs beside them. Hashing, key derivation, random bytes and sealing treat a failed
 * library call as fatal and end in stop, while decrypting and decoding answer nullopt.
 * seal_with_nonce and open_sealed share one layout, nonce then ciphertext then tag, so a change to
 * either must be made in both. Each cipher call works on a context of its own, and no state passes
 * from one call to the next.
 */
#include "crypto/crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "base/text.h"

namespace kr {
namespace {

// Callers pass fixed phrases, so neither key nor input bytes reach stderr. As it never returns,
// the code after a check may rely on the call having succeeded.
[[noreturn]] void stop(const char* what) {
  std::fprintf(stderr, "Error: the program needs %s\n", what);
  std::abort();
}

// Frees the context on every path, which the early nullopt returns of the decrypting functions
// depend on.
struct CipherFree {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherFree>;

// Never returns null, so callers use ctx.get() unchecked.
CipherCtx new_cipher() {
  CipherCtx ctx(EVP_CIPHER_CTX_new());
  if (!ctx) stop("memory for a cipher");
  return ctx;
}

// The buffer fits the largest digest OpenSSL has; len receives the real size, 32 for SHA-256, and
// only that many bytes are returned.
Bytes digest(std::span<const uint8_t> data, const EVP_MD* md) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (EVP_Digest(data.data(), data.size(), out, &len, md, nullptr) != 1) stop("a working digest");
  return Bytes(out, out + len);
}

Bytes pbkdf2(std::span<const uint8_t> password, std::span<const uint8_t> salt, uint32_t iterations, size_t length,
             const EVP_MD* md) {
  Bytes out(length);
  // OpenSSL refuses a count of 0; RFC 8018 has no such count, and one round is what such a caller means.
  const int count = static_cast<int>(std::clamp<uint32_t>(iterations, 1, INT_MAX));
  // Fills the whole of out, so the caller's length alone decides how many key bytes are derived.
  if (PKCS5_PBKDF2_HMAC(reinterpret_cast<const char*>(password.data()), static_cast<int>(password.size()), salt.data(),
                        static_cast<int>(salt.size()), count, md, static_cast<int>(length), out.data()) != 1)
    stop("a working key derivation");
  return out;
}

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Gives -1 for '=' too, so the decoder has to recognise padding before it asks here.
int base64_value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

Bytes system_random_bytes(size_t count) {
  Bytes out(count);
  // RAND_bytes takes an int count, so large requests go in pieces: 100,000 bytes are drawn as
  // 65,536 and then 34,464. A count of 0 makes no call.
  constexpr size_t kChunk = 1 << 16;
  for (size_t at = 0; at < count; at += kChunk) {
    const size_t n = std::min(kChunk, count - at);
    if (RAND_bytes(out.data() + at, static_cast<int>(n)) != 1) stop("the system's random source");
  }
  return out;
}

std::string md5_hex(std::string_view data) { return to_hex(digest(as_bytes(data), EVP_md5())); }
std::string sha256_hex(std::string_view data) { return to_hex(digest(as_bytes(data), EVP_sha256())); }
Bytes sha256(std::span<const uint8_t> data) { return digest(data, EVP_sha256()); }

Bytes hmac_sha256(std::span<const uint8_t> key, std::span<const uint8_t> data) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  // An empty span may carry a null pointer, which OpenSSL's HMAC setup can read as "keep the
  // earlier key"; a real address with length 0 says plainly that the key is empty.
  static const uint8_t kNoKey = 0;
  if (!HMAC(EVP_sha256(), key.empty() ? &kNoKey : key.data(), static_cast<int>(key.size()), data.data(), data.size(),
            out, &len))
    stop("a working HMAC");
  return Bytes(out, out + len);
}

Bytes pbkdf2_sha1(std::span<const uint8_t> password, std::span<const uint8_t> salt, uint32_t iterations,
                  size_t length) {
  return pbkdf2(password, salt, iterations, length, EVP_sha1());
}

Bytes pbkdf2_sha256(std::span<const uint8_t> password, std::span<const uint8_t> salt, uint32_t iterations,
                    size_t length) {
  return pbkdf2(password, salt, iterations, length, EVP_sha256());
}

// The random nonce makes two seals of the same plaintext differ, and it travels in the output, so
// the caller need not store it.
Bytes seal(std::span<const uint8_t> key, std::span<const uint8_t> plaintext, std::span<const uint8_t> aad) {
  const Bytes nonce = system_random_bytes(kGcmNonceBytes);
  return seal_with_nonce(key, nonce, plaintext, aad);
}

// The caller must never repeat a nonce under the same key: with GCM that exposes relations between
// the plaintexts and lets tags be forged.
Bytes seal_with_nonce(std::span<const uint8_t> key, std::span<const uint8_t> nonce, std::span<const uint8_t> plaintext,
                      std::span<const uint8_t> aad) {
  if (key.size() != kGcmKeyBytes) stop("a 32-byte key");
  if (nonce.size() != kGcmNonceBytes) stop("a 12-byte nonce");
  CipherCtx ctx = new_cipher();
  // For 5 bytes of plaintext this is 12 + 5 + 16 = 33 bytes, with the ciphertext at 12 and the tag
  // at 17.
  Bytes out(kGcmNonceBytes + plaintext.size() + kGcmTagBytes);
  std::copy(nonce.begin(), nonce.end(), out.begin());
  int len = 0;
  bool ok = EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce.data()) == 1;
  // A null output pointer marks the bytes as associated data: the tag covers them, but they are
  // not in the result, so open_sealed must be given the same ones. They have to go in before any
  // plaintext.
  if (ok && !aad.empty())
    ok = EVP_EncryptUpdate(ctx.get(), nullptr, &len, aad.data(), static_cast<int>(aad.size())) == 1;
  if (ok && !plaintext.empty())
    ok = EVP_EncryptUpdate(ctx.get(), out.data() + kGcmNonceBytes, &len, plaintext.data(),
                           static_cast<int>(plaintext.size())) == 1;
  // GCM writes no more ciphertext here, but this call completes the tag, so it must precede the
  // request for it.
  ok = ok && EVP_EncryptFinal_ex(ctx.get(), out.data() + kGcmNonceBytes + plaintext.size(), &len) == 1;
  ok = ok && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kGcmTagBytes),
                                 out.data() + kGcmNonceBytes + plaintext.size()) == 1;
  if (!ok) stop("a working cipher");
  return out;
}

std::optional<Bytes> open_sealed(std::span<const uint8_t> key, std::span<const uint8_t> sealed,
                                 std::span<const uint8_t> aad) {
  if (key.size() != kGcmKeyBytes) stop("a 32-byte key");
  // Without this check the subtraction for body would wrap around. Exactly 28 bytes is valid and
  // holds an empty plaintext.
  if (sealed.size() < kGcmNonceBytes + kGcmTagBytes) return std::nullopt;
  const auto nonce = sealed.first(kGcmNonceBytes);
  const auto body = sealed.subspan(kGcmNonceBytes, sealed.size() - kGcmNonceBytes - kGcmTagBytes);
  const auto tag = sealed.last(kGcmTagBytes);
  CipherCtx ctx = new_cipher();
  Bytes out(body.size());
  int len = 0;
  if (EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce.data()) != 1) return std::nullopt;
  if (!aad.empty() && EVP_DecryptUpdate(ctx.get(), nullptr, &len, aad.data(), static_cast<int>(aad.size())) != 1)
    return std::nullopt;
  // What lands in out is not yet authenticated; it leaves the function only after the final call
  // has accepted the tag.
  if (!body.empty() && EVP_DecryptUpdate(ctx.get(), out.data(), &len, body.data(), static_cast<int>(body.size())) != 1)
    return std::nullopt;
  // The control call takes a non-const pointer, hence a copy of the read-only tag.
  Bytes tag_copy(tag.begin(), tag.end());
  if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kGcmTagBytes), tag_copy.data()) != 1)
    return std::nullopt;
  // The final call compares the tag in constant time.
  if (EVP_DecryptFinal_ex(ctx.get(), out.data() + out.size(), &len) != 1) return std::nullopt;
  return out;
}

std::optional<Bytes> aes128_cbc_decrypt(std::span<const uint8_t> key, std::span<const uint8_t> iv,
                                        std::span<const uint8_t> ciphertext) {
  constexpr size_t kBlock = 16;
  if (key.size() != 16 || iv.size() != kBlock || ciphertext.empty() || ciphertext.size() % kBlock != 0)
    return std::nullopt;
  CipherCtx ctx = new_cipher();
  // One spare block, the margin EVP_DecryptUpdate is documented to need for its output.
  Bytes out(ciphertext.size() + kBlock);
  int len = 0;
  int total = 0;
  if (EVP_DecryptInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, key.data(), iv.data()) != 1) return std::nullopt;
  // With OpenSSL's padding off, the padding bytes stay in the output for the check below.
  EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
  if (EVP_DecryptUpdate(ctx.get(), out.data(), &len, ciphertext.data(), static_cast<int>(ciphertext.size())) != 1)
    return std::nullopt;
  total = len;
  if (EVP_DecryptFinal_ex(ctx.get(), out.data() + total, &len) != 1) return std::nullopt;
  total += len;
  out.resize(static_cast<size_t>(total));
  // The ciphertext was not empty, so a last byte exists. A 16-byte block ending in 3, 3, 3 leaves
  // 13 bytes; a block of sixteen 16s leaves none.
  const uint8_t pad = out.back();
  if (pad == 0 || pad > kBlock || pad > out.size()) return std::nullopt;
  for (size_t i = out.size() - pad; i < out.size(); ++i)
    if (out[i] != pad) return std::nullopt;
  out.resize(out.size() - pad);
  return out;
}

std::string base64_encode(std::span<const uint8_t> data) {
  std::string out;
  out.reserve((data.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= data.size(); i += 3) {
    // Three bytes become four 6-bit indexes: "Man" is 0x4D616E, giving 19, 22, 5, 46 and so
    // "TWFu".
    const uint32_t v = (uint32_t{data[i]} << 16) | (uint32_t{data[i + 1]} << 8) | data[i + 2];
    for (int s = 18; s >= 0; s -= 6) out.push_back(kBase64[(v >> s) & 63]);
  }
  const size_t rest = data.size() - i;
  // One byte left fills two characters, its low four bits zero: "M" becomes "TQ==".
  if (rest == 1) {
    const uint32_t v = uint32_t{data[i]} << 16;
    out += {kBase64[(v >> 18) & 63], kBase64[(v >> 12) & 63], '=', '='};
  } else if (rest == 2) {
    const uint32_t v = (uint32_t{data[i]} << 16) | (uint32_t{data[i + 1]} << 8);
    out += {kBase64[(v >> 18) & 63], kBase64[(v >> 12) & 63], kBase64[(v >> 6) & 63], '='};
  }
  return out;
}

std::optional<Bytes> base64_decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  Bytes out;
  out.reserve(text.size() / 4 * 3);
  for (size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    int v[4];
    int pads = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = text[i + static_cast<size_t>(k)];
      // Padding counts only in the last two places of the final group; elsewhere '=' falls through
      // to base64_value and is refused.
      if (c == '=' && last && k >= 2) {
        v[k] = 0;
        ++pads;
        continue;
      }
      if (pads > 0) return std::nullopt;  // a character after padding
      v[k] = base64_value(c);
      if (v[k] < 0) return std::nullopt;
    }
    // "TQ==" gives 0x4D0000 and passes the checks below; "TR==" gives 0x4D1000 and is refused, so
    // one byte string has just one accepted text.
    const uint32_t n = (uint32_t(v[0]) << 18) | (uint32_t(v[1]) << 12) | (uint32_t(v[2]) << 6) | uint32_t(v[3]);
    // Canonical form: the bits the padding leaves unused must be zero.
    if (pads == 2 && (n & 0xFFFF) != 0) return std::nullopt;
    if (pads == 1 && (n & 0xFF) != 0) return std::nullopt;
    out.push_back(static_cast<uint8_t>(n >> 16));
    if (pads < 2) out.push_back(static_cast<uint8_t>(n >> 8));
    if (pads < 1) out.push_back(static_cast<uint8_t>(n));
  }
  return out;
}

std::string hex_encode(std::span<const uint8_t> data) { return to_hex(data); }

// Empty text decodes to empty bytes, not to nullopt.
std::optional<Bytes> hex_decode(std::string_view text) {
  if (text.size() % 2 != 0) return std::nullopt;
  Bytes out;
  out.reserve(text.size() / 2);
  for (size_t i = 0; i < text.size(); i += 2) {
    const int hi = hex_digit_value(text[i]);
    const int lo = hex_digit_value(text[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out.push_back(static_cast<uint8_t>(hi * 16 + lo));
  }
  return out;
}

// The sizes are compared first, which keeps CRYPTO_memcmp inside both spans; a difference in
// length therefore returns at once.
bool constant_time_equal(std::span<const uint8_t> a, std::span<const uint8_t> b) {
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace kr
