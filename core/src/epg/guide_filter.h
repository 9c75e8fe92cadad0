#pragma once

// Which guide channels an import keeps: a guide may list millions, and the library keeps what its channels can use.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>

#include "base/error.h"
#include "db/database.h"
#include "epg/xmltv.h"

namespace kr {

// Guide channels with a display name an import keeps in document order, whatever a channel of the playlist makes of
// them, so that the matching dialog can offer them; real guides list some tens of thousands. Past it, only those a
// channel can use are kept (each guide id and each name key once), and the others are left out and counted.
inline constexpr size_t kMaxGuideChannels = 50'000;

// What the playlist's channels can match a guide channel by, as the matching does: a channel's guide id, its
// name key, and the guide ids of the manual choices.
struct GuideChannelUse {
  std::unordered_set<std::string> ids;        // lower-cased as the matching compares them
  std::unordered_set<std::string> name_keys;  // never empty
  static Result<GuideChannelUse> load(Db& db, int64_t playlist_id);
};

// Hands on to `next` the guide channels an import keeps; programmes go through as they are.
class GuideChannelFilter final : public GuideSink {
 public:
  GuideChannelFilter(GuideSink& next, const GuideChannelUse& use, size_t kept_whole = kMaxGuideChannels);

  Status channel(std::string_view epg_id, std::span<const std::string> display_names) override;
  Status programme(const Programme& programme) override;

  // Guide channels left out past the cap.
  uint64_t left_out() const { return left_out_; }

 private:
  GuideSink& next_;
  const GuideChannelUse& use_;
  size_t kept_whole_;
  size_t passed_ = 0;
  uint64_t left_out_ = 0;
  // What was kept past the cap, so that a guide repeating one channel keeps it once.
  std::unordered_set<std::string> ids_kept_;
  std::unordered_set<std::string> keys_kept_;
};

}  // namespace kr
