#pragma once
// Each module's own state, in one place: main owns this for the program's life and the wiring hands each
// part to its module's install function. Shared state that several modules read stays in `AppState`.

#include <memory>

#include "ads/ads_state.h"
#include "downloads/downloads_state.h"
#include "extras/extras_state.h"
#include "live/live_state.h"
#include "multiview/multiview_module_state.h"
#include "playback/playback_state.h"
#include "playlists/playlists_state.h"
#include "profiles/profiles_state.h"
#include "recordings/recordings_state.h"
#include "search/search_ui.h"
#include "sync/sync_state.h"
#include "vod/vod_module_state.h"

namespace kr {

struct ModuleStates {
  AdsStatePtr ads = std::make_shared<AdsState>();
  DownloadsStatePtr downloads = std::make_shared<DownloadsState>();
  ExtrasStatePtr extras = std::make_shared<ExtrasState>();
  LiveStatePtr live = std::make_shared<LiveState>();
  MultiviewModulePtr multiview = std::make_shared<MultiviewModuleState>();
  PlaybackStatePtr playback = std::make_shared<PlaybackState>();
  PlaylistsStatePtr playlists = std::make_shared<PlaylistsState>();
  ProfilesStatePtr profiles = std::make_shared<ProfilesState>();
  RecordingsStatePtr recordings = std::make_shared<RecordingsState>();
  SearchSessionPtr search = std::make_shared<SearchSession>();
  SyncStatePtr sync = std::make_shared<SyncState>();
  VodStatePtr vod = std::make_shared<VodState>();
};

}  // namespace kr
