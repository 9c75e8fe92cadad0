#pragma once
// The UI thread's state slots: what toolkit callbacks and posted results need but cannot carry. They are
// per-thread and reached only from the UI thread; each operation keeps its borrow within itself.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "spine/app_state.h"

namespace kr {

class ImageCache;
class Player;

struct LinkResult {
  bool ok = false;
  std::string text;  // the stream URL, or the sentence for the user
};
// Finishes a play once its stream link has come back; called at most once, within the call that asked or
// later from a worker's answer. One that reaches a window holds a guard of it and checks it first, since the
// window may have gone by then.
using LinkContinuation = std::function<void(const AppStateBox&, const LinkResult&)>;

void set_main_app(AppStateBox state);
AppStateBox main_app();
void set_main_player(std::shared_ptr<Player> player);
std::shared_ptr<Player> main_player();

uint64_t register_pending_link(LinkContinuation continuation);
std::optional<LinkContinuation> take_pending_link(uint64_t number);
// The posted end of a stream-link worker: runs the continuation registered under `number` when it is still
// pending and the state exists; otherwise the result is dropped.
void deliver_request_result(uint64_t number, const LinkResult& result);

void clear_playback_start();
void mark_playback_start();
std::optional<std::chrono::steady_clock::time_point> playback_start();
// The watchdog then sees no waiting time for the next minute.
void postpone_playback_start();

// Image caches whose loaded pictures are dispatched on the UI thread, numbered in start order.
size_t register_image_cache(std::shared_ptr<ImageCache> cache);
size_t image_cache_count();
std::shared_ptr<ImageCache> registered_image_cache(size_t number);

// Empties every slot; the program's shutdown and the tests call it.
void clear_ui_slots();

}  // namespace kr
