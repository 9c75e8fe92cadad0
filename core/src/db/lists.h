#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/database.h"

namespace kr {

// A programme reminder; reminders are shared by all profiles.
struct Reminder {
  std::string channel_ref;
  int64_t start = 0;
  int64_t stop = 0;
  std::string title;
  std::string channel_name;
  bool operator==(const Reminder&) const = default;
};

struct WatchLaterItem {
  std::string channel_ref;
  int64_t start_ms = 0;
  int64_t end_ms = 0;
  std::string title;
  std::string channel_name;
  std::optional<std::string> epg_id;
  std::optional<std::string> description;
  bool operator==(const WatchLaterItem&) const = default;
};

inline constexpr int kMaxSavedSearches = 20;

// Reminders
Result<bool> has_reminder(Db& db, std::string_view channel_ref, int64_t start);
// True when the reminder is set afterwards.
Result<bool> toggle_reminder(Db& db, const Reminder& reminder);
// Drops reminders of ended programmes and hands out (and deletes) those starting by
// `horizon`, earliest first, all in one transaction.
Result<std::vector<Reminder>> take_due_reminders(Db& db, int64_t now, int64_t horizon);

// Watch later
Result<std::vector<WatchLaterItem>> list_watch_later(Db& db, int64_t profile_id);
Result<bool> is_in_watch_later(Db& db, int64_t profile_id, std::string_view channel_ref, int64_t start_ms);
Status add_watch_later(Db& db, int64_t profile_id, const WatchLaterItem& item);
Status remove_watch_later(Db& db, int64_t profile_id, std::string_view channel_ref, int64_t start_ms);

// Search history: trimmed queries, newest first, at most kMaxSavedSearches per profile.
Status save_search(Db& db, int64_t profile_id, std::string_view query);
Result<std::vector<std::string>> list_searches(Db& db, int64_t profile_id);
Status delete_search(Db& db, int64_t profile_id, std::string_view query);
Status delete_all_searches(Db& db, int64_t profile_id);

}  // namespace kr
