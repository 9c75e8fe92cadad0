/*
 * Holds per-thread state for callbacks that have no other way to reach it. A stream link request
 * leaves its continuation here under a number, and the worker's answer needs to bring back only
 * that number: delivery takes the continuation out, then runs it with the application state.
 */
#include "spine/slots.h"

#include <map>
#include <vector>

namespace kr {
namespace {

struct Slots {
  AppStateBox app;
  std::shared_ptr<Player> player;
  uint64_t link_counter = 0;
  std::map<uint64_t, LinkContinuation> pending_links;
  std::optional<std::chrono::steady_clock::time_point> playback_start;
  std::vector<std::shared_ptr<ImageCache>> image_caches;
};

// Stays a slot: toolkit callbacks and posted results that carry no user pointer need these.
Slots& ui_slots() {
  // Another thread calling this would get its own empty slots, not the UI thread's, so results
  // must be posted to the UI thread first.
  thread_local Slots s;
  return s;
}

}  // namespace

void set_main_app(AppStateBox state) { ui_slots().app = std::move(state); }
AppStateBox main_app() { return ui_slots().app; }
void set_main_player(std::shared_ptr<Player> player) { ui_slots().player = std::move(player); }
std::shared_ptr<Player> main_player() { return ui_slots().player; }

uint64_t register_pending_link(LinkContinuation continuation) {
  Slots& s = ui_slots();
  // Counts before use, so the first number is 1 and 0 is not handed out at the start.
  const uint64_t number = ++s.link_counter;
  s.pending_links[number] = std::move(continuation);
  return number;
}

std::optional<LinkContinuation> take_pending_link(uint64_t number) {
  Slots& s = ui_slots();
  auto it = s.pending_links.find(number);
  if (it == s.pending_links.end()) return std::nullopt;
  // Moved out and erased before anyone runs it, so a second answer with the same number finds
  // nothing, and the continuation may itself register new links without disturbing this entry.
  LinkContinuation c = std::move(it->second);
  s.pending_links.erase(it);
  return c;
}

void deliver_request_result(uint64_t number, const LinkResult& result) {
  // Taken before the state is checked: when the state is gone, the continuation is discarded and
  // does not stay pending.
  auto continuation = take_pending_link(number);
  AppStateBox state = main_app();
  if (!continuation || !state) return;
  (*continuation)(state, result);
}

void clear_playback_start() { ui_slots().playback_start.reset(); }
void mark_playback_start() { ui_slots().playback_start = std::chrono::steady_clock::now(); }
std::optional<std::chrono::steady_clock::time_point> playback_start() { return ui_slots().playback_start; }
void postpone_playback_start() {
  // A start time 60 seconds ahead: until then, now minus start is negative.
  ui_slots().playback_start = std::chrono::steady_clock::now() + std::chrono::seconds(60);
}

size_t register_image_cache(std::shared_ptr<ImageCache> cache) {
  ui_slots().image_caches.push_back(std::move(cache));
  // The number is the index in the vector, so the first cache gets 0. Caches are only appended
  // until the slots are cleared, which keeps numbers valid.
  return ui_slots().image_caches.size() - 1;
}
size_t image_cache_count() { return ui_slots().image_caches.size(); }
std::shared_ptr<ImageCache> registered_image_cache(size_t number) {
  const auto& caches = ui_slots().image_caches;
  return number < caches.size() ? caches[number] : nullptr;
}

// `link_counter` is deliberately left out: if it restarted, a late answer to an old link could
// match the number of a new one.
void clear_ui_slots() {
  Slots& s = ui_slots();
  s.pending_links.clear();
  s.app.reset();
  s.player.reset();
  s.playback_start.reset();
  s.image_caches.clear();
}

}  // namespace kr
