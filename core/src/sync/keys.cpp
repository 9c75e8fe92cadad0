/*
 * Derives the ids and keys that let two devices recognise the same accounts, and seals and opens
 * message bodies with them. An identity goes through derive_account_keys, and the resulting
 * account keys are combined by session_key into one key for a message. message_aad builds the text
 * that binds a body to its path, ends, accounts and direction; sealing and opening must be given
 * the same one. The functions hold no state, so both devices get equal results only from equal
 * inputs.
 */
#include "sync/keys.h"

#include <algorithm>
#include <set>

#include "base/text.h"
#include "sync/protocol.h"

namespace kr::sync {

namespace {

std::optional<uint16_t> parse_port(std::string_view text) {
  // Parsed wider than the result, so 65536 is seen as too large instead of wrapping to 0.
  const auto v = parse_decimal<uint32_t>(text);
  if (!v || *v > 65535) return std::nullopt;
  return static_cast<uint16_t>(*v);
}

}  // namespace

std::optional<std::string> normalize_server_url(std::string_view address) {
  std::string_view s = trim(address);
  const size_t sep = s.find("://");
  if (sep == std::string_view::npos) return std::nullopt;
  const std::string scheme = ascii_lower(s.substr(0, sep));
  if (scheme != "http" && scheme != "https") return std::nullopt;
  std::string_view rest = s.substr(sep + 3);
  if (const size_t hash = rest.find('#'); hash != std::string_view::npos) rest = rest.substr(0, hash);
  // find gives npos, the largest value, when a character is absent, so the minimum is the first of
  // the two present, or npos when neither is.
  const size_t auth_end = std::min(rest.find('/'), rest.find('?'));
  std::string_view authority = rest.substr(0, std::min(auth_end, rest.size()));
  const std::string_view path_query = auth_end == std::string_view::npos ? std::string_view() : rest.substr(auth_end);
  if (authority.empty()) return std::nullopt;
  if (const size_t at = authority.rfind('@'); at != std::string_view::npos) authority = authority.substr(at + 1);

  std::string_view host;
  std::optional<std::string_view> port_text;
  // A bracketed IPv6 host holds colons of its own, so only a colon after the bracket starts a
  // port.
  const size_t close = authority.find(']');
  if (authority.starts_with('[') && close != std::string_view::npos) {
    host = authority.substr(0, close + 1);
    if (close + 1 < authority.size() && authority[close + 1] == ':') port_text = authority.substr(close + 2);
  } else if (const size_t colon = authority.rfind(':'); colon != std::string_view::npos) {
    host = authority.substr(0, colon);
    port_text = authority.substr(colon + 1);
  } else {
    host = authority;
  }
  if (host.empty()) return std::nullopt;

  uint16_t port = scheme == "https" ? 443 : 80;
  // An empty port, as in "host:", keeps the scheme's default.
  if (port_text && !port_text->empty()) {
    const auto p = parse_port(*port_text);
    if (!p) return std::nullopt;
    port = *p;
  }

  std::string_view path = path_query, query;
  if (const size_t q = path_query.find('?'); q != std::string_view::npos) {
    path = path_query.substr(0, q);
    query = path_query.substr(q);
  }
  while (path.ends_with('/')) path.remove_suffix(1);

  std::string out = scheme + "://" + to_lower(host) + ":" + std::to_string(port);
  out.append(path);
  out.append(query);
  return out;
}

AccountKeys derive_account_keys(std::string_view identity) {
  const Bytes master = pbkdf2_sha256(as_bytes(identity), as_bytes(kKeySalt), kAccountRounds, 32);
  AccountKeys keys;
  // The id is the first 12 bytes of one HMAC in hexadecimal, the key a whole second HMAC under
  // another label. Changing the salt, rounds or labels changes the results, and devices would stop
  // matching.
  keys.account_id = to_hex(hmac_sha256(master, as_bytes(kAccountIdLabel))).substr(0, 24);
  keys.account_key = hmac_sha256(master, as_bytes(kAccountKeyLabel));
  return keys;
}

Bytes session_key(const std::vector<SyncAccount>& accounts) {
  std::vector<const SyncAccount*> kept;
  std::set<std::string_view> seen;
  for (const SyncAccount& a : accounts)
    if (seen.insert(a.account_id).second) kept.push_back(&a);
  // Both devices must join the keys in the same order. Ids b, a, b give a's key, then b's.
  std::sort(kept.begin(), kept.end(),
            [](const SyncAccount* x, const SyncAccount* y) { return x->account_id < y->account_id; });
  Bytes keys;
  keys.reserve(32 * kept.size());
  for (const SyncAccount* a : kept) keys.insert(keys.end(), a->account_key.begin(), a->account_key.end());
  return hmac_sha256(keys, as_bytes(kSessionLabel));
}

std::string message_aad(std::string_view path, std::string_view from, std::string_view to,
                        std::vector<std::string> account_ids, Direction direction) {
  // Sorted on the function's own copy, so the order in which a device lists its accounts does not
  // change the text.
  std::sort(account_ids.begin(), account_ids.end());
  std::string out(direction == Direction::Request ? kRequestLabel : kReplyLabel);
  out.append("\n").append(path).append("\n").append(from).append("\n").append(to).append("\n");
  for (size_t i = 0; i < account_ids.size(); ++i) {
    if (i) out.push_back(',');
    out.append(account_ids[i]);
  }
  return out;
}

std::string seal_message(std::span<const uint8_t> key, std::string_view plaintext, std::string_view aad) {
  return base64_encode(seal(key, as_bytes(plaintext), as_bytes(aad)));
}

std::optional<std::string> open_message(std::span<const uint8_t> key, std::string_view sealed, std::string_view aad) {
  std::optional<Bytes> plain;
  {
    // The decoded bytes go before the text is made: a large message is held twice at most.
    const auto bytes = base64_decode(sealed);
    if (!bytes) return std::nullopt;
    plain = open_sealed(key, *bytes, as_bytes(aad));
  }
  if (!plain) return std::nullopt;
  std::string text = as_text(*plain);
  // Opening proves the bytes, not their encoding, so the text is checked before it is handed on.
  if (!is_valid_utf8(text)) return std::nullopt;
  return text;
}

std::string new_nonce() { return to_hex(system_random_bytes(12)); }

}  // namespace kr::sync
