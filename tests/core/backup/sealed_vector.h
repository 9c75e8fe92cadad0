#pragma once
// Made by make_sealed_vector.py beside this file (Python's hashlib and the cryptography package).

namespace kr::test {

inline constexpr const char* kVectorPassphrase = "correct horse ⚡ battery";
inline constexpr const char* kVectorSaltHex = "000102030405060708090a0b0c0d0e0f";
inline constexpr const char* kVectorNonceHex = "a0a1a2a3a4a5a6a7a8a9aaab";
inline constexpr const char* kVectorPlaintext =
    "{\"epgUrls\":{},\"items\":{\"0\":\"x|anna|s3cret|pipe\"},\"playlistUrls\":{\"0\":\"http://anna:pw@example.org/"
    "get.php\"}}";
inline constexpr const char* kVectorSealed =
    "AAECAwQFBgcICQoLDA0OD6ChoqOkpaanqKmqq4kVmO9UxWkG2laCSis7v3X/"
    "AykhL9d9zsrrzcBAw0Klw5VdJvP+0YcIT1XlzQR4gd04PJjnRBtUQ1a/"
    "bIo81qk3phCMtEDOvWQaJfeTAVe9PH4BPAC8KPrsMOZNJdUWiJ3Ijg0OnaLLPTtSt06vNCVJK0932IfXVuV9xA==";

}  // namespace kr::test
