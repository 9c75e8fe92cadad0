/*
 * Exercises sealing text under a passphrase into base64 and opening it again. One path takes a
 * given salt and nonce, so its output can be compared with a stored vector; the other picks its
 * own and is checked by round trip. Failing to open yields an empty optional, whether the
 * passphrase, the blob or the encoding is at fault.
 */
#include <gtest/gtest.h>

#include "backup/sealing.h"
#include "core/backup/sealed_vector.h"

namespace kr {
namespace {

TEST(Sealing, MatchesTheIndependentVectorBothWays) {
  const Bytes salt = hex_decode(test::kVectorSaltHex).value();
  const Bytes nonce = hex_decode(test::kVectorNonceHex).value();
  EXPECT_EQ(encrypt_credentials_with(test::kVectorPassphrase, test::kVectorPlaintext, salt, nonce),
            test::kVectorSealed);
  EXPECT_EQ(decrypt_credentials(test::kVectorPassphrase, test::kVectorSealed), test::kVectorPlaintext);
}

TEST(Sealing, AnEmptyTextSealsTo44BytesAndOpensToEmpty) {
  const std::string sealed = encrypt_credentials("passphrase", "");
  // Salt (16), nonce (12) and tag (16) make 44 bytes when there is no ciphertext. Base64 turns
  // them into 15 groups of four, and the last group holds two bytes, hence a single '='.
  EXPECT_EQ(sealed.size(), 60u);
  EXPECT_TRUE(sealed.ends_with("=") && !sealed.ends_with("=="));
  // The explicit optional separates a successful empty result from a failed opening.
  EXPECT_EQ(decrypt_credentials("passphrase", sealed), std::optional<std::string>(""));
}

TEST(Sealing, FreshSaltAndNonceEachTime) {
  const std::string a = encrypt_credentials("passphrase", "same");
  const std::string b = encrypt_credentials("passphrase", "same");
  EXPECT_NE(a, b);
  EXPECT_EQ(decrypt_credentials("passphrase", a), "same");
  EXPECT_EQ(decrypt_credentials("passphrase", b), "same");
}

TEST(Sealing, NearbyPassphrasesOpenNothing) {
  for (const char* other : {"correct horse ⚡ battery ", "Correct horse ⚡ battery", "correct horse ⚡ batter"})
    EXPECT_FALSE(decrypt_credentials(other, test::kVectorSealed)) << other;
  // "é" composed and decomposed are different bytes.
  const std::string composed = encrypt_credentials("caf\xC3\xA9", "x");
  EXPECT_FALSE(decrypt_credentials("cafe\xCC\x81", composed));
}

TEST(Sealing, TamperedTextsOpenNothing) {
  const Bytes blob = base64_decode(test::kVectorSealed).value();
  const auto changed_at = [&](size_t i) {
    Bytes b = blob;
    // Flipping one bit always changes the byte, and re-encoding keeps the base64 valid, so these
    // cases get past decoding.
    b[i] ^= 0x01;
    return base64_encode(b);
  };
  const std::string text = test::kVectorSealed;
  std::string no_padding = text;
  while (no_padding.ends_with('=')) no_padding.pop_back();
  std::string url_safe = text;
  for (char& c : url_safe) c = c == '+' ? '-' : c == '/' ? '_' : c;
  // Without either character the swap would change nothing, and the URL-safe case below would be
  // the valid text.
  ASSERT_NE(url_safe, text) << "the vector must hold a + or a /";
  // The 43-byte case is one byte short of the smallest possible blob.
  const std::pair<const char*, std::string> cases[] = {
      {"salt", changed_at(3)},
      {"nonce", changed_at(20)},
      {"ciphertext", changed_at(40)},
      {"tag", changed_at(blob.size() - 1)},
      {"43-byte blob", base64_encode(Bytes(blob.begin(), blob.begin() + 43))},
      {"no padding", no_padding},
      {"URL-safe alphabet", url_safe},
      {"line break", text.substr(0, 40) + "\n" + text.substr(40)},
      {"not base64", "!!!!"},
  };
  for (const auto& [name, sealed] : cases) EXPECT_FALSE(decrypt_credentials(test::kVectorPassphrase, sealed)) << name;
}

TEST(Sealing, APlaintextThatIsNotUtf8OpensNothing) {
  const Bytes salt(16, 7);
  const Bytes nonce(12, 9);
  // Sealing accepts these bytes, which never occur in UTF-8; the refusal comes on opening, even
  // with the right passphrase.
  const std::string sealed = encrypt_credentials_with("passphrase", "\xFF\xFE", salt, nonce);
  EXPECT_FALSE(decrypt_credentials("passphrase", sealed));
}

}  // namespace
}  // namespace kr
