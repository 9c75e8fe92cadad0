#include "playback/ad_hooks.h"

#include "playback/player.h"

namespace kr {

void AdHooks::start_preroll_ad(const AppStateBox&, Player& player, const std::string& url, int64_t start_ms) {
  player.load_url_at(url, static_cast<double>(start_ms) / 1000.0);
}

namespace {
// Stays a slot: the channel list, the films pages and playback ask it deep in calls that carry no module state.
std::shared_ptr<AdHooks>& hooks_slot() {
  thread_local std::shared_ptr<AdHooks> slot = std::make_shared<AdHooks>();
  return slot;
}
}  // namespace

AdHooks& ad_hooks() { return *hooks_slot(); }

void install_ad_hooks(std::shared_ptr<AdHooks> hooks) {
  hooks_slot() = hooks ? std::move(hooks) : std::make_shared<AdHooks>();
}

}  // namespace kr
