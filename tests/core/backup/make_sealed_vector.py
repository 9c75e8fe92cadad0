#!/usr/bin/env python3
"""Writes sealed_vector.h: one sealed saved-password text made with Python's own libraries, so the program's
sealing is checked against an implementation that shares no code with it. Run once; the output is kept."""
import base64
import hashlib
import pathlib

from cryptography.hazmat.primitives.ciphers.aead import AESGCM

passphrase = "correct horse ⚡ battery"
salt = bytes(range(16))
nonce = bytes.fromhex("a0a1a2a3a4a5a6a7a8a9aaab")
plaintext = '{"epgUrls":{},"items":{"0":"x|anna|s3cret|pipe"},"playlistUrls":{"0":"http://anna:pw@example.org/get.php"}}'

key = hashlib.pbkdf2_hmac("sha1", passphrase.encode("utf-8"), salt, 60000, 32)
sealed = AESGCM(key).encrypt(nonce, plaintext.encode("utf-8"), None)
text = base64.b64encode(salt + nonce + sealed).decode("ascii")


def c_string(s):
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"') + '"'


out = pathlib.Path(__file__).with_name("sealed_vector.h")
out.write_text(
    "#pragma once\n"
    "// Made by make_sealed_vector.py beside this file (Python's hashlib and the cryptography package).\n\n"
    "namespace kr::test {\n\n"
    f"inline constexpr const char* kVectorPassphrase = {c_string(passphrase)};\n"
    f"inline constexpr const char* kVectorSaltHex = \"{salt.hex()}\";\n"
    f"inline constexpr const char* kVectorNonceHex = \"{nonce.hex()}\";\n"
    f"inline constexpr const char* kVectorPlaintext = {c_string(plaintext)};\n"
    f"inline constexpr const char* kVectorSealed = \"{text}\";\n\n"
    "}  // namespace kr::test\n",
    encoding="utf-8",
)
