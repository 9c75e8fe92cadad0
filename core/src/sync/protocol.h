#pragma once
// The fixed byte strings of the sync protocol: every device that is to sync with this one must use the same
// values. They are this program's own; the phone and TV apps would need theirs here.

#include <string_view>

namespace kr::sync {

inline constexpr std::string_view kKeySalt = "korvante-sync-01";            // 16 bytes
inline constexpr std::string_view kAccountIdLabel = "account-id";           // 10 bytes
inline constexpr std::string_view kAccountKeyLabel = "account-key";         // 11 bytes
inline constexpr std::string_view kSessionLabel = "korvante-session-key1";  // 21 bytes
inline constexpr std::string_view kRequestLabel = "request";                // 7 bytes
inline constexpr std::string_view kReplyLabel = "reply";                    // 5 bytes
inline constexpr unsigned kAccountRounds = 20000;

inline constexpr std::string_view kHelloPath = "/sync/hello";
inline constexpr std::string_view kStatePath = "/sync/state";
inline constexpr std::string_view kApplyPath = "/sync/apply";

}  // namespace kr::sync
