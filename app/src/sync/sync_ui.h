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
#include "sync_records.h"
#include "sync_service/service.h"

namespace kr {

class MainWindow;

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

// Registers the state for later refreshes, makes and starts the service; none with KR_SYNC=off.
sync::SyncServicePtr start_sync(MainWindow& window, const AppStateBox& state, const std::filesystem::path& data_folder,
                                const EnvLookup& env = process_env);
void install_sync_callbacks(MainWindow& window, sync::SyncServicePtr service);
void show_sync_status(MainWindow& window, const sync::SyncStatus& status);
// At exit: the network side stops and exchanges in flight are cut, so the sync threads end in time.
void shutdown_sync();

std::string sync_status_line(const sync::SyncStatus& status);
std::string format_sync_time_ago(int64_t last_sync_at);
std::vector<SyncPeerRowData> build_peer_rows(const std::vector<sync::PeerRow>& peers);

// The module's UI-thread slot: the state to refresh and the newest sync seen.
void set_sync_ui_app(const AppStateBox& state);
void clear_sync_ui_app();

}  // namespace kr
