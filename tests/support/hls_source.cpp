/*
 * Builds HLS test material in memory: encrypted segments, plain packet runs and playlist text. The
 * functions keep no shared state, so calls can come in any order; a segment encrypted with the
 * result of sequence_iv fits a playlist whose key line names no IV.
 */
#include "support/hls_source.h"

#include <openssl/evp.h>

#include <memory>
#include <stdexcept>

namespace kr::test {

// A key that is not 16 bytes throws instead of letting OpenSSL read past its end.
std::string aes128_cbc_encrypt(std::string_view key, const std::array<uint8_t, 16>& iv, std::string_view plain) {
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  if (!ctx || key.size() != 16 ||
      EVP_EncryptInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                         iv.data()) != 1)
    throw std::runtime_error("encryption set-up failed");
  // Padding adds 1 to 16 bytes: 20 bytes become 32, and 16 also become 32.
  std::string out(plain.size() + 16, '\0');
  int len = 0, tail = 0;
  EVP_EncryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &len,
                    reinterpret_cast<const unsigned char*>(plain.data()), static_cast<int>(plain.size()));
  EVP_EncryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(out.data()) + len, &tail);
  out.resize(static_cast<size_t>(len + tail));
  return out;
}

// Big-endian in the last eight bytes: 258 gives iv[14] = 1 and iv[15] = 2.
std::array<uint8_t, 16> sequence_iv(int64_t sequence) {
  std::array<uint8_t, 16> iv{};
  for (int i = 0; i < 8; ++i) iv[15 - i] = static_cast<uint8_t>(static_cast<uint64_t>(sequence) >> (8 * i));
  return iv;
}

std::string ts_packets(size_t count, char fill) {
  std::string out;
  out.reserve(count * 188);
  for (size_t i = 0; i < count; ++i) {
    out += '\x47';
    out.append(187, fill);
  }
  return out;
}

std::string MediaPlaylist::text() const {
  std::string t = "#EXTM3U\n#EXT-X-VERSION:3\n";
  if (target_duration) t += "#EXT-X-TARGETDURATION:" + *target_duration + "\n";
  t += "#EXT-X-MEDIA-SEQUENCE:" + std::to_string(media_sequence) + "\n";
  for (const std::string& l : lines) {
    // Tag lines pass unchanged; any other line counts as a segment.
    if (!l.starts_with('#')) t += "#EXTINF:2.0,\n";
    t += l + "\n";
  }
  if (endlist) t += "#EXT-X-ENDLIST\n";
  return t;
}

}  // namespace kr::test
