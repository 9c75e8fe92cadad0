/*
 * Connects the sync service to the settings page. Starting reads the environment switches, builds
 * the service, starts its network and shows a first status; later statuses arrive through a
 * listener that posts them to the UI thread. Both paths end in the same display function, which
 * writes the page and, when a peer's sync is newer than the last one seen, refreshes the rest of
 * the program. The text helpers turn a status into names, lines and rows.
 */
#include "sync/sync_ui.h"

#include <QPointer>
#include <QSysInfo>
#include <map>

#include "base/clock.h"
#include "base/text.h"
#include "live/channel_list.h"
#include "record_model.h"
#include "screen_set.h"
#include "settings_screen.h"
#include "spine/event_actions.h"
#include "spine/flow_hooks.h"
#include "spine/password_store.h"
#include "spine/worker_slots.h"
#include "sync_service/exchange.h"

namespace kr {

namespace {

// The sync threads start through the worker registry, so shutdown waits for them; once the registry has
// closed, a thread is simply not started.
sync::ThreadStarter registry_starter() {
  WorkerRegistry* workers = main_workers();
  if (!workers) return {};
  return [workers](std::string name, std::function<void()> body) { return workers->start(name, std::move(body)); };
}

QString q(const std::string& s) { return QString::fromStdString(s); }

// COMPUTERNAME where it is set (Windows sets it), else the host name.
std::string device_name(const EnvLookup& env) {
  // An unset, empty or non-UTF-8 value falls through to the host name, and an empty host name to
  // "Computer".
  if (const auto name = env("COMPUTERNAME"); name && !name->empty() && is_valid_utf8(*name)) return *name;
  const QString host = QSysInfo::machineHostName();
  return host.isEmpty() ? std::string("Computer") : host.toStdString();
}

}  // namespace

std::optional<uint16_t> parse_sync_port(std::string_view text) {
  // Parsed as 32 bits so the range check sees the real number: "70000" is refused, where a direct
  // cast to 16 bits would give 4464. Zero is accepted.
  const auto v = parse_decimal<uint32_t>(text);
  if (!v || *v > 65535) return std::nullopt;
  return static_cast<uint16_t>(*v);
}

std::optional<std::pair<std::string, uint16_t>> parse_sync_peer(std::string_view text) {
  // Splits at the last colon, so a host may contain colons itself: "::1:5000" gives host "::1" and
  // port 5000. The host is not checked and may be empty.
  const size_t colon = text.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const auto port = parse_sync_port(text.substr(colon + 1));
  if (!port) return std::nullopt;
  return std::make_pair(std::string(text.substr(0, colon)), *port);
}

SyncSwitches read_sync_switches(const EnvLookup& env) {
  SyncSwitches s;
  // A value that is not valid UTF-8 counts as unset.
  auto text = [&env](const char* name) -> std::optional<std::string> {
    auto v = env(name);
    if (v && !is_valid_utf8(*v)) return std::nullopt;
    return v;
  };
  const auto mode = text("KR_SYNC");
  s.off = mode == "off";
  s.local = mode == "local";
  // The port is read only in local mode; a bad port or peer leaves its field empty, and the start
  // then skips it.
  if (s.local)
    if (const auto port = text("KR_SYNC_PORT")) s.port = parse_sync_port(*port);
  if (const auto peer = text("KR_SYNC_PEER")) s.fixed_peer = parse_sync_peer(*peer);
  return s;
}

sync::SyncServicePtr start_sync(SettingsScreen& window, const AppStateBox& state, const SyncStatePtr& sync_state,
                                const std::filesystem::path& data_folder, const EnvLookup& env) {
  const SyncSwitches switches = read_sync_switches(env);
  // Starts from zero so that the first sync time shown in this run is remembered without a
  // refresh.
  sync_state->newest_seen = 0;
  if (switches.off) {
    window.set_sync_status_text("Sync is off for this run");
    return nullptr;
  }
  sync::SyncServiceOptions o;
  o.database_path = state->read()->db_path;
  o.sync_folder = data_folder / "sync";
  o.device_name = device_name(env);
  o.credentials = &get_playlist_password;
  // Weak: the service, which keeps this listener, belongs to the sync state.
  o.status_listener = [handback = main_handback(), weak = WeakScreens(window),
                       weak_state = std::weak_ptr<BorrowCell<AppState>>(state),
                       weak_sync = std::weak_ptr<SyncState>(sync_state)](const sync::SyncStatus& s) {
    if (!handback) return;
    // The status is copied into the posted function, since the reference may not outlive this
    // call. The sync state is locked only when the function runs, so a status that arrives after
    // it is gone is dropped.
    handback->post(guarded(weak, [weak_state, weak_sync, s](const ScreenSet<SettingsScreen>& w) {
      const auto sync = weak_sync.lock();
      if (sync) show_sync_status(w.settings, weak_state.lock(), *sync, s);
    }));
  };
  o.start_thread = registry_starter();
  auto service = sync::new_sync_service(std::move(o));
  // The port is set before the network starts, and the fixed peer is added after it.
  if (switches.local && switches.port) sync::set_sync_port(*service, *switches.port);
  sync::start_sync_network(service, !switches.local);
  if (switches.fixed_peer) sync::add_fixed_peer(service, switches.fixed_peer->first, switches.fixed_peer->second);
  // Shown directly, so the page has a status without waiting for the listener's first call.
  show_sync_status(window, state, *sync_state, sync::sync_status(*service));
  sync_state->service = service;
  return service;
}

void install_sync_callbacks(SettingsScreen& window, sync::SyncServicePtr service) {
  // Both callbacks share ownership of the service. When sync is off for the run it is null, and
  // the clicks do nothing.
  window.on_toggle_sync([service] {
    if (service) sync::set_sync_enabled(service, !sync::is_sync_enabled(*service));
  });
  window.on_sync_now_clicked([service] {
    if (service) sync::sync_now(service);
  });
}

void shutdown_sync(SyncState& sync_state) {
  if (sync_state.service) sync::close_sync(sync_state.service);
}

// Names are counted without regard to ASCII case, and this computer's own name counts too. With
// own name "Desk", a single peer "desk" has two uses and is shown with a piece of its id in
// brackets; a name used once stays as it is. The result has the same order and length as `peers`,
// which callers rely on to index it.
std::vector<std::string> peer_display_names(const std::vector<sync::PeerRow>& peers, std::string_view own_name) {
  std::map<std::string, int> uses;
  if (!own_name.empty()) ++uses[ascii_lower(own_name)];
  for (const auto& p : peers) ++uses[ascii_lower(p.name)];
  std::vector<std::string> names;
  for (const auto& p : peers)
    names.push_back(uses[ascii_lower(p.name)] > 1 ? p.name + " (" + take_chars(p.id, 6) + ")" : p.name);
  return names;
}

// The first case that applies wins: off hides an old error, and an error hides "Starting…" and the
// peer lines.
std::string sync_status_line(const sync::SyncStatus& status) {
  if (!status.enabled) return "Sync is off.";
  if (status.last_error) {
    std::string text = *status.last_error;
    // The device the error is about, by the name its row has.
    std::string name;
    // The key is either "addr:" followed by an address, or a peer's id. If neither gives a name,
    // the error text keeps its general wording.
    const std::string_view key = status.last_error_peer;
    if (key.starts_with("addr:")) name = "the device at " + std::string(key.substr(5));
    const auto names = peer_display_names(status.peers, status.device_name);
    for (size_t i = 0; i < status.peers.size(); ++i)
      if (!key.empty() && status.peers[i].id == key) name = names[i];
    // 16 is the length of "the other device". The search goes on after the inserted name, so a
    // device whose name contains that phrase cannot make the loop run forever.
    if (!name.empty())
      for (size_t at = 0; (at = text.find("the other device", at)) != std::string::npos; at += name.size())
        text.replace(at, 16, name);
    // Adds a full stop only where the text has no closing mark of its own.
    if (!text.empty() && !text.ends_with('.') && !text.ends_with('?') && !text.ends_with("…")) text += '.';
    return "Last try: " + text;
  }
  if (!status.running) return "Starting…";
  // An online peer with another account does not count, since nothing is shared with it.
  for (const auto& p : status.peers)
    if (p.online && p.same_account) return "Keeping in step with your devices.";
  return "Looking for your phone and TV on this network…";
}

std::string format_sync_time_ago(int64_t last_sync_at) {
  // Divisions drop the remainder: 5,400,000 ms (90 minutes) reads "1 h ago". A time ahead of this
  // clock gives a negative difference and reads "just now".
  const int64_t d = now_ms() - last_sync_at;
  if (d < 60'000) return "just now";
  if (d < 3'600'000) return std::to_string(d / 60'000) + " min ago";
  if (d < 86'400'000) return std::to_string(d / 3'600'000) + " h ago";
  const int64_t days = d / 86'400'000;
  return std::to_string(days) + (days == 1 ? " day ago" : " days ago");
}

std::vector<SyncPeerRowData> build_peer_rows(const std::vector<sync::PeerRow>& peers, std::string_view own_name) {
  std::vector<SyncPeerRowData> rows;
  const auto names = peer_display_names(peers, own_name);
  for (size_t i = 0; i < peers.size(); ++i) {
    const sync::PeerRow& p = peers[i];
    // An unknown kind is shown as the peer sent it.
    const std::string label = p.kind == "phone"     ? "Phone"
                              : p.kind == "tv"      ? "TV"
                              : p.kind == "desktop" ? "Computer"
                                                    : p.kind;
    std::string status;
    // The account is checked first, so a peer with another account never shows a sync time. A
    // `last_sync_at` below 1 means no sync yet.
    if (!p.same_account)
      status = label + " · on this network, with another IPTV account: nothing is shared";
    else if (p.last_sync_at < 1)
      status = label + " · " + (p.online ? "found, syncing…" : "not on this network now");
    else
      status =
          label + " · synced " + format_sync_time_ago(p.last_sync_at) + (p.online ? "" : " · not on this network now");
    rows.push_back({q(status), q(names[i]), p.online, p.same_account});
  }
  return rows;
}

void show_sync_status(SettingsScreen& window, const AppStateBox& state, SyncState& sync_state,
                      const sync::SyncStatus& status) {
  window.set_sync_enabled_flag(status.enabled);
  window.set_sync_peer_rows(
      std::make_shared<RecordListModel<SyncPeerRowData>>(build_peer_rows(status.peers, status.device_name)));
  window.set_sync_status_text(q(sync_status_line(status)));
  // The newest sync time among the peers; it stays 0 with no peers or none synced, and the check
  // below then returns.
  int64_t newest = 0;
  for (const auto& p : status.peers) newest = std::max(newest, p.last_sync_at);
  if (!state || newest <= sync_state.newest_seen) return;
  // Stored before the refresh, so a status shown during it with the same time does not start
  // another. For times 1000, 1000, 2500 in a new run: the first is only remembered, the second
  // returns early, the third refreshes.
  const int64_t before = std::exchange(sync_state.newest_seen, newest);
  if (before != 0) flow_hooks().refresh_after_change(state);
}

}  // namespace kr
