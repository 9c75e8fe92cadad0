#pragma once
// The application side of LAN sync: the switches, the service made at start, the two settings callbacks,
// and what each published status turns into on the settings page.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "spine/app_state.h"
#include "spine/folders.h"
#include "sync/sync_state.h"
#include "sync_records.h"
#include "sync_service/service.h"

namespace kr {

class SettingsScreen;

struct SyncSwitches {
  bool off = false;
  bool local = false;
  std::optional<uint16_t> port;  // honoured in local mode only
  std::optional<std::pair<std::string, uint16_t>> fixed_peer;
};

SyncSwitches read_sync_switches(const EnvLookup& env);
// Decimal 0 to 65535 with an optional leading "+".
std::optional<uint16_t> parse_sync_port(std::string_view text);
// A host, a colon and a port, split at the last colon.
std::optional<std::pair<std::string, uint16_t>> parse_sync_peer(std::string_view text);

// Makes and starts the service, kept in `sync_state` with the newest sync seen; none with KR_SYNC=off.
sync::SyncServicePtr start_sync(SettingsScreen& window, const AppStateBox& state, const SyncStatePtr& sync_state,
                                const std::filesystem::path& data_folder, const EnvLookup& env = process_env);
void install_sync_callbacks(SettingsScreen& window, sync::SyncServicePtr service);
// A newer sync than the last seen, after the run's first, shows the lists again (`state` null: it does not).
void show_sync_status(SettingsScreen& window, const AppStateBox& state, SyncState& sync_state,
                      const sync::SyncStatus& status);
// At exit: the network side stops and exchanges in flight are cut, so the sync threads end in time.
void shutdown_sync(SyncState& sync_state);

std::string sync_status_line(const sync::SyncStatus& status);
std::string format_sync_time_ago(int64_t last_sync_at);
// A device whose name another one (or this one, `own_name`) also has is named with the start of its id.
std::vector<std::string> peer_display_names(const std::vector<sync::PeerRow>& peers, std::string_view own_name);
std::vector<SyncPeerRowData> build_peer_rows(const std::vector<sync::PeerRow>& peers, std::string_view own_name = {});

}  // namespace kr
