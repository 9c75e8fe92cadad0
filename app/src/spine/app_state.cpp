/*
 * Works out the guide's first start time, list titles and PIN mode numbers.
 */
#include "spine/app_state.h"

#include "spine/pin_modes.h"

namespace kr {

int64_t initial_guide_start_ms(int64_t now_unix_ms) {
  constexpr int64_t kHalfHour = 1'800'000;
  int64_t floored = now_unix_ms / kHalfHour * kHalfHour;
  // Division rounds towards zero, so negative times need one step more: -1 gives 0, then
  // -1,800,000, and -3,600,000 is returned.
  if (now_unix_ms % kHalfHour < 0) floored -= kHalfHour;
  return floored - kHalfHour;
}

std::string view_title(const ChannelListView& view) {
  struct Title {
    std::string operator()(const AllChannelsView&) const { return "All channels"; }
    std::string operator()(const FavouritesView&) const { return "Favourites"; }
    std::string operator()(const RecentlyWatchedView&) const { return "Recently watched"; }
    std::string operator()(const GroupView& g) const { return g.name; }
  };
  return std::visit(Title{}, view);
}

int pin_mode_number(const PinPromptMode& mode) {
  // Indexed by the variant's position, so the order must match its alternatives; position 4 gives
  // 5.
  constexpr int kNumbers[] = {0, 1, 2, 3, 5};
  return kNumbers[mode.index()];
}

}  // namespace kr
