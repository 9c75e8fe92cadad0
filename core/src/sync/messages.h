#pragma once
// The messages of the three sync requests. Writers never fail; readers take the whole body and give the
// message or the reader's error text with its place.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "sync/entries.h"

namespace kr::sync {

using BaseMap = std::unordered_map<std::string, int64_t>;

struct Hello {
  int32_t v = 1;
  std::string from;
  std::string name;
  std::string kind;
  std::vector<std::string> accounts;
};

struct HelloReply {
  int32_t v = 1;
  std::string id;
  std::string name;
  std::string kind;
  std::vector<std::string> accounts;
};

struct Sealed {
  std::string from;
  std::vector<std::string> accounts;
  std::string data;
};

// The writer's device name and kind, inside a sealed message: the greeting's are unsigned, so only these
// may change what is remembered of a known peer. Peers that do not send them leave them out; readers of
// other programs skip them.
inline constexpr size_t kMaxSenderLabelBytes = 4096;

struct SenderLabel {
  std::string name;
  std::string kind;
  bool operator==(const SenderLabel&) const = default;
};

struct StateRequest {
  int64_t ts = 0;
  std::string nonce;
  std::optional<SenderLabel> sender;
};

struct StateReply {
  std::vector<std::string> profiles;
  std::vector<SyncEntry> entries;
  std::optional<SenderLabel> sender;
};

struct ApplyRequest {
  int64_t ts = 0;
  std::string nonce;
  SyncChanges changes;
  BaseMap base;
  std::optional<SenderLabel> sender;
};

struct ApplyReply {
  int32_t changed = 0;
  // The keys of the upserts the server left out, so the sender's base does not claim them either; peers
  // that do not send it leave it out, and readers of other programs skip it.
  std::vector<std::string> left_out;
};

template <class T>
using MessageResult = std::expected<T, std::string>;

std::string write_hello(const Hello& m);
std::string write_hello_reply(const HelloReply& m);
std::string write_sealed(const Sealed& m);
std::string write_state_request(const StateRequest& m);
std::string write_state_reply(const StateReply& m);
std::string write_apply_request(const ApplyRequest& m);
std::string write_apply_reply(const ApplyReply& m);
// The same texts, none as soon as they would be longer than `limit` bytes: the writing stops there.
std::optional<std::string> write_state_reply_within(const StateReply& m, size_t limit);
std::optional<std::string> write_apply_request_within(const ApplyRequest& m, size_t limit);
// A base map as one compact object (the base file holds exactly this).
std::string write_base(const BaseMap& base);

MessageResult<Hello> read_hello(std::string_view text);
MessageResult<HelloReply> read_hello_reply(std::string_view text);
MessageResult<Sealed> read_sealed(std::string_view text);
MessageResult<StateRequest> read_state_request(std::string_view text);
MessageResult<StateReply> read_state_reply(std::string_view text);
MessageResult<ApplyRequest> read_apply_request(std::string_view text);
MessageResult<ApplyReply> read_apply_reply(std::string_view text);
MessageResult<BaseMap> read_base(std::string_view text);

}  // namespace kr::sync
