/*
 * Pins the sync key derivation and message format: fixed labels, address normalization, account
 * and session keys, associated data and sealing. An address is normalized before account keys are
 * derived from it, the accounts together give the session key, and messages are sealed under a key
 * with associated data that the receiver must rebuild exactly. Most checks therefore guard that
 * two devices reach the same bytes from differently written or ordered input.
 */
#include <gtest/gtest.h>

#include "sync/keys.h"
#include "sync/protocol.h"

namespace kr::sync {
namespace {

// The labels feed keys and associated data, so devices built with different values could not open
// each other's messages.
TEST(SyncProtocol, ConstantsHaveTheirFixedLengthsAndValues) {
  EXPECT_EQ(kKeySalt, "korvante-sync-01");
  EXPECT_EQ(kKeySalt.size(), 16u);
  EXPECT_EQ(kAccountIdLabel.size(), 10u);
  EXPECT_EQ(kAccountKeyLabel.size(), 11u);
  EXPECT_EQ(kSessionLabel, "korvante-session-key1");
  EXPECT_EQ(kSessionLabel.size(), 21u);
  EXPECT_EQ(kRequestLabel, "request");
  EXPECT_EQ(kReplyLabel, "reply");
  EXPECT_EQ(kAccountIdLabel, "account-id");
  EXPECT_EQ(kAccountKeyLabel, "account-key");
}

TEST(SyncKeys, NormalizesServerAddresses) {
  // Scheme and host are lowered but the path keeps its case, the port is always written out, and
  // fragment, login and trailing slashes go. The login ends at the last @, so "us@er:pw@Box" has
  // the host box.
  const struct {
    const char* in;
    std::optional<std::string> out;
  } cases[] = {
      {"  HTTP://Box/Live//?a=1#top ", "http://box:80/Live?a=1"},
      {"https://box", "https://box:443"},
      {"https://box:0443/", "https://box:443"},
      {"http://box:", "http://box:80"},
      {"http://box:+81", "http://box:81"},
      {"http://[FE80::1]:8080/x/", "http://[fe80::1]:8080/x"},
      {"http://[::1]junk/", "http://[::1]:80"},
      {"http://box?x=1", "http://box:80?x=1"},
      {"http://us@er:pw@Box:8080/a", "http://box:8080/a"},
      {"http://user@/x", std::nullopt},
      {"ftp://box", std::nullopt},
      {"box:8080", std::nullopt},
      {"http://", std::nullopt},
      {"http://box:-1", std::nullopt},
      {"http://box:70000", std::nullopt},
      {"http://box:8o", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(normalize_server_url(c.in), c.out) << c.in;
}

TEST(SyncKeys, SameAccountTypedTwoWaysGivesOneIdAndKey) {
  const auto a = derive_account_keys("m3u\n" + *normalize_server_url("HTTP://u:p@Box:80/x//#f"));
  const auto b = derive_account_keys("m3u\n" + *normalize_server_url("http://box/x"));
  EXPECT_EQ(a.account_id, b.account_id);
  EXPECT_EQ(a.account_key, b.account_key);
  EXPECT_EQ(a.account_id.size(), 24u);
  EXPECT_EQ(a.account_id.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(a.account_key.size(), 32u);
}

TEST(SyncKeys, SessionKeyDependsOnTheSetOfAccounts) {
  // a2 repeats the id of a with another key. Placed after a, it adds nothing to the session key.
  const SyncAccount a{"aaaa", 1, Bytes(32, 1)}, b{"bbbb", 2, Bytes(32, 2)}, a2{"aaaa", 3, Bytes(32, 9)};
  EXPECT_EQ(session_key({a, b}), session_key({b, a}));
  EXPECT_EQ(session_key({a, b, a2}), session_key({a, b}));
  EXPECT_NE(session_key({a}), session_key({a, b}));
  EXPECT_EQ(session_key({}), hmac_sha256({}, as_bytes(kSessionLabel)));
}

TEST(SyncKeys, AssociatedDataNamesDirectionPathDevicesAndAccounts) {
  // Account ids are sorted, so the order a device lists them in does not matter.
  EXPECT_EQ(message_aad("/sync/state", "A", "B", {"y", "x"}, Direction::Request), "request\n/sync/state\nA\nB\nx,y");
  EXPECT_EQ(message_aad("/sync/apply", "A", "B", {}, Direction::Reply), "reply\n/sync/apply\nA\nB\n");
}

TEST(SyncKeys, SealedMessagesOpenOnlyUnderTheirOwnAssociatedData) {
  const Bytes key(32, 7);
  const std::string aad = message_aad("/sync/state", "A", "B", {"x"}, Direction::Request);
  const std::string sealed = seal_message(key, "{\"ts\":1}", aad);
  EXPECT_EQ(open_message(key, sealed, aad), "{\"ts\":1}");
  EXPECT_NE(seal_message(key, "{\"ts\":1}", aad), sealed);  // fresh nonce
  // Each variant differs from aad in one respect: direction, path, device order or accounts.
  for (const std::string& other : {message_aad("/sync/state", "A", "B", {"x"}, Direction::Reply),
                                   message_aad("/sync/apply", "A", "B", {"x"}, Direction::Request),
                                   message_aad("/sync/state", "B", "A", {"x"}, Direction::Request),
                                   message_aad("/sync/state", "A", "B", {"x", "y"}, Direction::Request)})
    EXPECT_EQ(open_message(key, sealed, other), std::nullopt) << other;
  EXPECT_EQ(open_message(Bytes(32, 8), sealed, aad), std::nullopt);
  std::string unpadded = sealed;
  while (unpadded.ends_with('=')) unpadded.pop_back();
  // Base64 text whose length needs no padding has nothing to strip, so the check runs only when
  // something was removed.
  if (unpadded != sealed) {
    EXPECT_EQ(open_message(key, unpadded, aad), std::nullopt);
  }
  EXPECT_EQ(open_message(key, "", aad), std::nullopt);
}

TEST(SyncKeys, NonceIs24HexDigits) {
  const std::string n = new_nonce();
  EXPECT_EQ(n.size(), 24u);
  EXPECT_EQ(n.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(n, new_nonce());
}

}  // namespace
}  // namespace kr::sync
