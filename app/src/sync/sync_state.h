#pragma once
// What the sync module keeps between callbacks: the service of this run and the newest sync it showed.
// The wiring owns it and hands it to `start_sync`; main closes the service through it at shutdown.

#include <cstdint>
#include <memory>

#include "sync_service/service.h"

namespace kr {

struct SyncState {
  sync::SyncServicePtr service;  // none when sync is off for the run
  // The newest peer sync shown; the run's first is only remembered.
  int64_t newest_seen = 0;
};

using SyncStatePtr = std::shared_ptr<SyncState>;

}  // namespace kr
