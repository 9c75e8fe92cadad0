/*
 * Decrypts one whole segment in memory with OpenSSL and yields the plain bytes only when each
 * check on the way has passed.
 */
#include "record/segment_cipher.h"

#include <openssl/evp.h>

#include <memory>

namespace kr {

std::optional<std::string> decrypt_segment(std::string_view key, const std::array<uint8_t, 16>& iv,
                                           std::string_view data) {
  // OpenSSL gets the key as a bare pointer with no length, so a shorter one would be read past its
  // end.
  if (key.size() != 16 || data.empty() || data.size() % 16 != 0) return std::nullopt;
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  if (!ctx) return std::nullopt;
  const auto* k = reinterpret_cast<const unsigned char*>(key.data());
  if (EVP_DecryptInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, k, iv.data()) != 1) return std::nullopt;
  // The padding is checked below, every byte of it.
  EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
  std::string out(data.size(), '\0');
  int len = 0;
  if (EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &len,
                        reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size())) != 1)
    return std::nullopt;
  int tail = 0;
  if (EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(out.data()) + len, &tail) != 1)
    return std::nullopt;
  out.resize(static_cast<size_t>(len + tail));
  const auto n = static_cast<unsigned char>(out.back());
  // The last byte tells the padding's length: 32 bytes ending in four 4s leave 28, and a lone
  // block of sixteen 16s leaves an empty string, which is still a success.
  if (n < 1 || n > 16 || n > out.size()) return std::nullopt;
  for (size_t i = out.size() - n; i < out.size(); ++i)
    if (static_cast<unsigned char>(out[i]) != n) return std::nullopt;
  out.resize(out.size() - n);
  return out;
}

}  // namespace kr
