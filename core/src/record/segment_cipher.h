#pragma once
// The decryption an AES-128 HLS segment needs, behind one call.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kr {

// AES-128-CBC with PKCS#7 padding removed; none for a key that is not 16 bytes, data that is empty or not
// a multiple of 16, or padding that is not valid.
std::optional<std::string> decrypt_segment(std::string_view key, const std::array<uint8_t, 16>& iv,
                                           std::string_view data);

}  // namespace kr
