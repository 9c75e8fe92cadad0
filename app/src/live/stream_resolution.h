#pragma once
// Stored stream references hold no credentials: they become playable addresses only here, at play time,
// with the secrets of the credential store. The addresses made here hold passwords: never print or show
// them unmasked.
//
// The UI thread never waits for the network or the keyring: it plans a request from what it holds (the
// playlist, its secret, a portal session made before), and whatever needs a portal is finished on a
// worker, which hands the result back by request number.

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catchup/catchup.h"
#include "db/channels.h"
#include "providers/reach.h"
#include "spine/app_state.h"
#include "spine/handback.h"
#include "spine/secrets_ui.h"
#include "spine/slots.h"

namespace kr {

// UI thread, never waiting: how to reach the provider of a playlist whose kind works through a session (a
// portal). None when its kind makes no session or it has no user name (a box's MAC address); KeyringWaiting
// while the keyring reads its secret (`again` runs then). A session kept before asks nothing of the keyring.
std::expected<std::optional<ProviderReach>, KeyringWaiting> portal_reach_for(const AppStateBox& state,
                                                                             int64_t playlist_id,
                                                                             std::function<void()> again);
// UI thread: the session kept for a playlist this run; null when none is.
ProviderSessionPtr kept_session(const AppStateBox& state, int64_t playlist_id);
// Worker thread: the session of `reach`, connecting with its details when it has none yet, or the
// connection's error. A session connected here goes to the UI thread's cache through `handback`, so it is
// made once.
Result<ProviderSessionPtr> reach_portal(ProviderReach& reach, const std::shared_ptr<HandBack>& handback);
// UI thread: keeps the connected session of `reach` for the rest of the run (a session kept before stays).
void keep_portal_session(const AppStateBox& state, const ProviderReach& reach);

// A live, film or episode reference on its way to an address: ready at once, or a portal to ask.
struct StreamPlan {
  std::string ref;
  std::optional<LinkResult> ready;
  std::optional<ProviderReach> portal;
};
// UI thread. A plain address comes back unchanged and asks nothing of the keyring.
std::expected<StreamPlan, KeyringWaiting> plan_stream(const AppStateBox& state, const std::string& ref,
                                                      int64_t playlist_id, std::function<void()> again);
// Worker thread: the address, or the sentence for the user (no session, the portal refused, no password).
LinkResult finish_stream(StreamPlan& plan, const std::shared_ptr<HandBack>& handback);

// A programme of a channel's archive on its way to an address.
struct ArchivePlan {
  std::optional<std::expected<std::string, std::string>> ready;
  // The portal's own archive: its channel id and the programme's start.
  std::optional<ProviderReach> portal;
  std::string channel_id;
  int64_t start = 0;
  // Or a catch-up address built on the channel's live address.
  std::optional<CatchupRequest> catchup;
  std::optional<StreamPlan> live;
};
std::expected<ArchivePlan, KeyringWaiting> plan_archive(const AppStateBox& state, const Channel& channel,
                                                        int64_t start_ms, int64_t stop_ms, std::function<void()> again);
// Worker thread: the archive address, or the sentence for the user.
std::expected<std::string, std::string> finish_archive(ArchivePlan& plan, const std::shared_ptr<HandBack>& handback);

// The UI thread's way to play a reference: `done` gets the address or the sentence on the UI thread, at
// once when no portal is asked, else from a worker (so it checks its window's guard). False while the
// keyring reads the playlist's secret: nothing is started, and `again` runs on the UI thread once it has
// answered.
bool start_stream_link(const AppStateBox& state, const std::string& ref, int64_t playlist_id, LinkContinuation done,
                       std::function<void()> again);
// The same for the programme from `start_ms` to `stop_ms` of a channel's archive.
bool start_archive_link(const AppStateBox& state, const Channel& channel, int64_t start_ms, int64_t stop_ms,
                        LinkContinuation done, std::function<void()> again);

}  // namespace kr
