/*
 * Checks digests, key derivation, HMAC, AES and the text codings against known vectors, and gives
 * the decoders and decrypters damaged input that they have to refuse. Expected bytes are written
 * as hex, so many tests pass through hex_encode and hex_decode, and an error in those would show
 * up across the file. Opening and decoding return a result that can be empty-handed, which is
 * distinct from a success with no bytes.
 */
#include <gtest/gtest.h>

#include <string>

#include "crypto/crypto.h"

namespace kr {
namespace {

std::string hex(const Bytes& b) { return hex_encode(b); }
// Unwraps the result without a check of its own, so it is meant for well-formed hex literals.
Bytes unhex(std::string_view h) { return hex_decode(h).value(); }

TEST(Digests, AreTheStandardOnes) {
  EXPECT_EQ(md5_hex(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(md5_hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(hex(sha256(as_bytes(""))), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

// Password and salt are std::string because one case has zero bytes inside them. The length counts
// bytes, so sha1 holds twice as many hex digits.
struct Pbkdf2Case {
  std::string password;
  std::string salt;
  uint32_t count;
  size_t length;
  const char* sha1;
};

TEST(Pbkdf2, MatchesRfc6070AndALongerKey) {
  using namespace std::string_literals;
  // SHA-1 yields 20 bytes a block, so the 25-byte key needs a second block and keeps 5 bytes of
  // it. The s suffix keeps the embedded zero: that password stays nine bytes long instead of
  // ending after four.
  const Pbkdf2Case cases[] = {
      {"password", "salt", 1, 20, "0c0420aeb2698345cf5eac70bf2d83c965ad8ee6"},
      {"password", "salt", 2, 20, "ea600e44311f192490414fa62d3027f05da0c066"},
      {"password", "salt", 4096, 20, "4b26e5f19ecd8cad1b1bff6b7839d8b12183b633"},
      {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096, 25,
       "3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038"},
      {"pass\0word"s, "sa\0lt"s, 4096, 16, "56fa6aa75548099dcc37d7f03425e0c3"},
      // Two blocks: the whole first and 12 bytes of the second (from Python's hashlib).
      {"password", "salt", 4096, 32, "4b0622e695da0e7cb95e7a97a9a6f943d209a49cf3c16b3630a90a78b4858230"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(hex(pbkdf2_sha1(as_bytes(c.password), as_bytes(c.salt), c.count, c.length)), c.sha1)
        << c.password << " " << c.count << " " << c.length;
  }
}

TEST(Pbkdf2, Sha256AndACountOfZeroActingAsOne) {
  EXPECT_EQ(hex(pbkdf2_sha256(as_bytes("password"), as_bytes("salt"), 1, 32)),
            "120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b");
  EXPECT_EQ(hex(pbkdf2_sha256(as_bytes("password"), as_bytes("salt"), 4096, 32)),
            "c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a");
  // A count of zero must give the same key as one round, whichever digest is used.
  EXPECT_EQ(pbkdf2_sha256(as_bytes("password"), as_bytes("salt"), 0, 32),
            pbkdf2_sha256(as_bytes("password"), as_bytes("salt"), 1, 32));
  EXPECT_EQ(pbkdf2_sha1(as_bytes("password"), as_bytes("salt"), 0, 20),
            pbkdf2_sha1(as_bytes("password"), as_bytes("salt"), 1, 20));
}

TEST(HmacSha256, MatchesRfc4231) {
  // Round brackets make a key of twenty 0x0b bytes; braces would make a two-byte key.
  EXPECT_EQ(hex(hmac_sha256(Bytes(20, 0x0b), as_bytes("Hi There"))),
            "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7");
  EXPECT_EQ(hex(hmac_sha256(as_bytes("Jefe"), as_bytes("what do ya want for nothing?"))),
            "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
}

// The AES-256 cases of NIST's published GCM test vectors (cases 13, 15 and 16).
TEST(AesGcm, MatchesTheNistVectorsAndOpensThemAgain) {
  const Bytes key = unhex("feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308");
  const Bytes nonce = unhex("cafebabefacedbaddecaf888");
  const Bytes plain = unhex(
      "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a721c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de"
      "657ba637b391aafd255");
  const Bytes aad = unhex("feedfacedeadbeeffeedfacedeadbeefabaddad2");

  // The sealed form is the 12-byte nonce, the ciphertext, then the 16-byte tag, so 64 bytes of
  // plain text become 92.
  const Bytes sealed = seal_with_nonce(key, nonce, plain, {});
  EXPECT_EQ(
      hex(sealed),
      "cafebabefacedbaddecaf888522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa8cb08e48590dbb3da7b"
      "08b1056828838c5f61e6393ba7a0abcc9f662898015adb094dac5d93471bdec1a502270e3cc6c");
  EXPECT_EQ(open_sealed(key, sealed, {}), plain);

  const Bytes short_plain(plain.begin(), plain.begin() + 60);
  const Bytes with_aad = seal_with_nonce(key, nonce, short_plain, aad);
  EXPECT_EQ(hex(Bytes(with_aad.end() - 16, with_aad.end())), "76fc6ece0f4e1768cddf8853bb2d551b");
  EXPECT_EQ(open_sealed(key, with_aad, aad), short_plain);
  // Opening without the extra data fails, so a caller has to supply the same bytes it sealed with.
  EXPECT_FALSE(open_sealed(key, with_aad, {}));

  // No plain text still gives 28 bytes, the nonce and the tag. Opening them succeeds with an empty
  // value, which is not a failure.
  const Bytes empty = seal_with_nonce(Bytes(32, 0), Bytes(12, 0), {}, {});
  EXPECT_EQ(hex(empty), "000000000000000000000000530f8afbc74536b9a963b4f1c4cb738b");
  EXPECT_EQ(open_sealed(Bytes(32, 0), empty, {}), Bytes{});
}

TEST(AesGcm, EveryChangedByteAndAWrongKeyOpenNothing) {
  const Bytes key = system_random_bytes(32);
  const Bytes sealed = seal(key, as_bytes("secret"), {});
  ASSERT_EQ(sealed.size(), 12 + 6 + 16u);
  // Flips one bit in each of the 34 bytes in turn, so nonce, ciphertext and tag are all shown to
  // be covered by the check.
  for (size_t i = 0; i < sealed.size(); ++i) {
    Bytes changed = sealed;
    changed[i] ^= 0x01;
    EXPECT_FALSE(open_sealed(key, changed, {})) << "byte " << i;
  }
  Bytes other = key;
  other[0] ^= 0x80;
  EXPECT_FALSE(open_sealed(other, sealed, {}));
  // 27 bytes is one less than nonce and tag need, so not even an empty message fits.
  EXPECT_FALSE(open_sealed(key, Bytes(sealed.begin(), sealed.begin() + 27), {}));
  EXPECT_NE(seal(key, as_bytes("secret"), {}), sealed) << "a fresh nonce each time";
}

// The text hello is padded with 11 bytes of value 11. A text of exactly 16 bytes gets a further
// block of sixteen 16s, so the last byte can be read as the padding length in either case.
TEST(AesCbc, DecryptsAndChecksEveryPaddingByte) {
  const Bytes key = unhex("2b7e151628aed2a6abf7158809cf4f3c");
  const Bytes iv = unhex("000102030405060708090a0b0c0d0e0f");
  EXPECT_EQ(aes128_cbc_decrypt(key, iv, unhex("d8666ea8aad65cc08354b4bc43d4ff56")),
            Bytes(as_bytes("hello").begin(), as_bytes("hello").end()));
  // A whole block of padding after a full block.
  EXPECT_EQ(aes128_cbc_decrypt(key, iv, unhex("64768548007aef9f3d258e5c34cdc21bde0a1268436e159434fc21de3696d928")),
            Bytes(as_bytes("0123456789abcdef").begin(), as_bytes("0123456789abcdef").end()));
  struct Bad {
    const char* name;
    const char* ciphertext;
  } bad[] = {
      {"padding bytes that differ (03 02 03)", "f1c2471050dc94982358cfa01db4c8a5"},
      {"a padding byte of 0", "9c91ebee369deb1db2f0b96cb79f039d"},
      {"a padding byte above 16", "48370ee60be2cf45445019df3490a938"},
      {"not a whole block", "d8666ea8aad65cc08354b4bc43d4ff"},
      {"nothing", ""},
  };
  for (const auto& b : bad) EXPECT_FALSE(aes128_cbc_decrypt(key, iv, unhex(b.ciphertext))) << b.name;
  // This ciphertext opened above, so only the 15-byte key can be the reason for the failure.
  EXPECT_FALSE(aes128_cbc_decrypt(Bytes(15, 0), iv, unhex("d8666ea8aad65cc08354b4bc43d4ff56")));
}

TEST(Base64, MatchesRfc4648BothWays) {
  const std::pair<const char*, const char*> vectors[] = {{"", ""},
                                                         {"f", "Zg=="},
                                                         {"fo", "Zm8="},
                                                         {"foo", "Zm9v"},
                                                         {"foob", "Zm9vYg=="},
                                                         {"fooba", "Zm9vYmE="},
                                                         {"foobar", "Zm9vYmFy"}};
  for (const auto& [plain, coded] : vectors) {
    EXPECT_EQ(base64_encode(as_bytes(plain)), coded);
    auto back = base64_decode(coded);
    ASSERT_TRUE(back) << coded;
    EXPECT_EQ(as_text(*back), plain);
  }
  // The bits split into 111110, 111111 and 1111 with two zeros added, which is 62, 63 and 60: the
  // characters +, / and 8.
  EXPECT_EQ(base64_encode(Bytes{0xfb, 0xff}), "+/8=");
}

// A byte string has one accepted text. Zg== and Zh== would both give f if the four unused bits
// were ignored, so those bits have to be zero.
TEST(Base64, RefusesEverythingButTheCanonicalForm) {
  const char* refused[] = {
      "Zg",        // no padding
      "Zg=",       // short padding
      "Zh==",      // unused bits set
      "Zm9=",      // unused bits set
      "Zm 9v",     // white space
      "Zm9v\n",    // a line break
      "-_8=",      // the URL-safe alphabet
      "Zg==Zm9v",  // padding inside
      "Z===",      // too much padding
      "=Zm9",      // padding first
  };
  for (const char* text : refused) EXPECT_FALSE(base64_decode(text)) << text;
}

TEST(Hex, ReadsEitherCaseAndRefusesTheRest) {
  EXPECT_EQ(hex_decode("00ffAb"), (Bytes{0x00, 0xff, 0xab}));
  EXPECT_EQ(hex_encode(Bytes{0x00, 0xff, 0xab}), "00ffab");
  for (const char* text : {"0", "0g", " 00", "0x00"}) EXPECT_FALSE(hex_decode(text)) << text;
}

// The text ab is a prefix of abc, so a comparison over the shorter length alone would match.
TEST(ConstantTimeEqual, ComparesLengthAndBytes) {
  EXPECT_TRUE(constant_time_equal(as_bytes("abc"), as_bytes("abc")));
  EXPECT_FALSE(constant_time_equal(as_bytes("abc"), as_bytes("abd")));
  EXPECT_FALSE(constant_time_equal(as_bytes("abc"), as_bytes("ab")));
}

}  // namespace
}  // namespace kr
