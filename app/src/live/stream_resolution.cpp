/*
 * Turns a stored stream reference, or a programme of a channel's archive, into an address in two
 * halves. The plan functions read the state, the playlist and its secret, and either settle the
 * answer in `ready` or note which portal must be asked. The finish functions take that plan and
 * ask the portal where one is named. The two start functions join the halves: a plan without a
 * portal is answered within the call, another goes to a worker. A keyring still reading travels up
 * as KeyringWaiting and ends as false from the start functions. Connected sessions are shared
 * between requests through the state's `provider_sessions`.
 */
#include "live/stream_resolution.h"

#include <algorithm>
#include <string_view>

#include "base/clock.h"
#include "base/text.h"
#include "catchup/catchup.h"
#include "db/playlists.h"
#include "db/stream_ref.h"
#include "http/http.h"
#include "live/tuning.h"
#include "providers/archive.h"
#include "providers/provider.h"
#include "spine/worker_slots.h"

namespace kr {
namespace {

// A list that cannot be read and an id that is not in it both give nothing, so callers treat a
// database failure like a deleted playlist.
std::optional<Playlist> find_playlist(const AppStateBox& state, int64_t playlist_id) {
  auto s = state->write();
  auto playlists = list_playlists(s->db);
  if (!playlists) return std::nullopt;
  for (Playlist& p : *playlists)
    if (p.id == playlist_id) return std::move(p);
  return std::nullopt;
}

std::expected<std::string, std::string> failed(std::string text) { return std::unexpected(std::move(text)); }

// Starts `body` on a worker and hands its result to `done` under a fresh request number.
bool start_link_worker(std::function<LinkResult(const std::shared_ptr<HandBack>&)> body, LinkContinuation done) {
  // Both are checked before the request is registered, so leaving here keeps no pending entry;
  // `done` is dropped uncalled.
  std::shared_ptr<HandBack> handback = main_handback();
  WorkerRegistry* workers = main_workers();
  if (!handback || !workers) return false;
  // Registered before the worker starts: a quick worker could otherwise deliver its number before
  // `done` is filed under it.
  const uint64_t number = register_pending_link(std::move(done));
  const bool started = workers->start("portal link", [body = std::move(body), handback = std::move(handback), number] {
    LinkResult result = body(handback);
    handback->post([number, result = std::move(result)] { deliver_request_result(number, result); });
  });
  // Only at shutdown: nothing would ever answer this request.
  if (!started) (void)take_pending_link(number);
  return started;
}

}  // namespace

std::expected<std::optional<ProviderReach>, KeyringWaiting> portal_reach_for(const AppStateBox& state,
                                                                             int64_t playlist_id,
                                                                             std::function<void()> again) {
  auto playlist = find_playlist(state, playlist_id);
  // An unknown playlist and a kind without session calls give the same empty answer, which is not
  // an error; the error side is kept for the keyring.
  if (!playlist || !provider(playlist->kind).session) return std::optional<ProviderReach>{};
  ProviderReach reach{
      playlist_id, playlist->kind, kept_session(state, playlist_id), playlist->url, playlist->username.value_or(""),
      {}};
  // A kept session ends the search here, before the details are checked, so `again` is dropped
  // unused and `secret` stays empty.
  if (reach.session) return reach;
  // Checked before the keyring is asked, so a playlist without the needed details fails at once
  // instead of waiting for a secret it could not use.
  if (!provider(reach.kind).reachable(reach)) return std::optional<ProviderReach>{};
  // A device record still being read is not an empty one: the portal would refuse the box.
  SecretAnswer secret = ask_playlist_secret(playlist_id, std::move(again));
  if (!secret) return std::unexpected(secret.error());
  reach.secret = std::move(*secret);
  return reach;
}

// The pointer is copied out under read access, so the caller can go on using the session after
// that access has ended.
ProviderSessionPtr kept_session(const AppStateBox& state, int64_t playlist_id) {
  auto s = state->read();
  auto it = s->provider_sessions.find(playlist_id);
  return it != s->provider_sessions.end() ? it->second : nullptr;
}

// Fills `reach.session` in place, so a second call with the same reach returns at once without
// connecting.
Result<ProviderSessionPtr> reach_portal(ProviderReach& reach, const std::shared_ptr<HandBack>& handback) {
  if (reach.session) return reach.session;
  const SessionCalls* calls = provider(reach.kind).session;
  if (!calls) return std::unexpected(CoreError::message("The playlist has no session to make"));
  auto session = calls->connect(reach);
  if (!session) return session;
  // Must come before the post below: the lambda copies `reach`, and keep_portal_session stores
  // nothing when the copy has no session.
  reach.session = *session;
  // Without a handback the session still serves this request but is not kept for later ones.
  if (handback) {
    handback->post([reach] {
      if (AppStateBox state = main_app()) keep_portal_session(state, reach);
    });
  }
  return reach.session;
}

void keep_portal_session(const AppStateBox& state, const ProviderReach& reach) {
  // When two workers connect to the same playlist at once, the first session posted stays in the
  // map; the other still finishes its own request through its `reach`.
  if (reach.session) state->write()->provider_sessions.try_emplace(reach.playlist_id, reach.session);
}

std::expected<StreamPlan, KeyringWaiting> plan_stream(const AppStateBox& state, const std::string& ref,
                                                      int64_t playlist_id, std::function<void()> again) {
  StreamPlan plan;
  plan.ref = ref;
  const StreamRef read = StreamRef::read(ref);
  const Provider& kind = provider_of(read);
  // The road decides what is needed: a portal needs a session, an account its playlist and
  // password, and anything else goes on with an empty playlist and no secret.
  if (kind.road == StreamRoad::Portal) {
    auto reach = portal_reach_for(state, playlist_id, std::move(again));
    if (!reach) return std::unexpected(reach.error());
    // Missing details are a final answer in `ready`, unlike the waiting keyring above, after which
    // the caller tries again.
    if (!*reach) {
      plan.ready = LinkResult{false, kPortalDetailsMissing};
    } else {
      plan.portal = std::move(**reach);
    }
    return plan;
  }
  // A plain address needs no account: its playlist's password is not asked of the keyring at every tune.
  Playlist playlist;
  std::optional<std::string> secret;
  // A playlist that is gone leaves `playlist` and `secret` empty, and stream_address decides what
  // that gives.
  if (auto found = kind.road == StreamRoad::Account ? find_playlist(state, playlist_id) : std::nullopt) {
    SecretAnswer asked = ask_playlist_secret(playlist_id, std::move(again));
    if (!asked) return std::unexpected(asked.error());
    playlist = std::move(*found);
    secret = std::move(*asked);
  }
  auto url = kind.stream_address(read, playlist, secret);
  // Off the portal road `ready` is filled either way, so finish_stream just returns it and no
  // worker is needed.
  plan.ready = url ? LinkResult{true, std::move(*url)} : LinkResult{false, kPasswordMissing};
  return plan;
}

LinkResult finish_stream(StreamPlan& plan, const std::shared_ptr<HandBack>& handback) {
  if (plan.ready) return *plan.ready;
  if (!plan.portal) return {false, kPortalDetailsMissing};
  auto reached = reach_portal(*plan.portal, handback);
  if (!reached) return {false, kPortalDetailsMissing};
  // `session` is not null here: portal_reach_for hands out a reach only for kinds that have
  // session calls.
  auto link = provider(plan.portal->kind).session->stream_link(**reached, StreamRef::read(plan.ref));
  if (!link) return {false, std::move(link.error())};
  return {true, std::move(*link)};
}

std::expected<ArchivePlan, KeyringWaiting> plan_archive(const AppStateBox& state, const Channel& channel,
                                                        int64_t start_ms, int64_t stop_ms,
                                                        std::function<void()> again) {
  ArchivePlan plan;
  if (!channel.catchup) {
    plan.ready = failed("This channel has no archive");
    return plan;
  }
  const Catchup& catchup = *channel.catchup;
  auto playlist = find_playlist(state, channel.playlist_id);
  if (!playlist) {
    plan.ready = failed("The playlist is gone");
    return plan;
  }

  const int64_t now = now_ms() / 1000;
  const int64_t start = start_ms / 1000;
  // A programme still on air ends now; a window shorter than a minute is no archive.
  const int64_t end = std::max(start + 60, std::min(stop_ms / 1000, now));
  // Minutes to seconds, widened before multiplying: 90 becomes 5400. The portal branch adds it to
  // the start itself; the other modes pass it on in the request beside an unshifted start.
  const int64_t offset = int64_t{playlist->time_offset_minutes} * 60;

  // `live_url` is still open here: the Xtream case sets it below, the default case leaves it to
  // finish_archive.
  CatchupRequest request;
  request.template_text = catchup.source;
  request.start = start;
  request.end = end;
  request.now = now;
  request.offset = offset;
  request.mode = catchup.mode;

  switch (catchup.mode) {
    case CatchupMode::Stalker: {
      auto reach = portal_reach_for(state, channel.playlist_id, std::move(again));
      if (!reach) return std::unexpected(reach.error());
      if (!*reach) {
        plan.ready = failed("This playlist's portal details are missing");
        return plan;
      }
      // The portal gets its channel id and the shifted start; the end worked out above is not used
      // on this path.
      plan.portal = std::move(**reach);
      plan.channel_id = channel.source_key;
      plan.start = start + offset;
      return plan;
    }
    case CatchupMode::Xtream: {
      std::optional<std::string> password;
      // The keyring is asked only when the playlist's kind works through an account; otherwise
      // archive_account gets no password and has the playlist and channel to go by.
      if (provider(playlist->kind).road == StreamRoad::Account) {
        SecretAnswer asked = ask_playlist_secret(playlist->id, std::move(again));
        if (!asked) return std::unexpected(asked.error());
        password = std::move(*asked);
      }
      auto account = archive_account(*playlist, std::move(password), channel);
      if (!account) {
        plan.ready = failed("Cannot find the archive from the channel's link");
        return plan;
      }
      request.live_url = channel.stream_url;
      request.account = std::move(account);
      break;
    }
    default: {
      // The archive address is built on the live one, so that is planned first. A failure already
      // settled in `live` is not looked at here; finish_archive reports it.
      auto live = plan_stream(state, channel.stream_url, channel.playlist_id, std::move(again));
      if (!live) return std::unexpected(live.error());
      plan.live = std::move(*live);
      break;
    }
  }
  plan.catchup = std::move(request);
  return plan;
}

std::expected<std::string, std::string> finish_archive(ArchivePlan& plan, const std::shared_ptr<HandBack>& handback) {
  // The order matters: a settled answer comes first, then the portal's own archive, and last the
  // address built from `catchup`, which a portal plan leaves empty.
  if (plan.ready) return *plan.ready;
  if (plan.portal) {
    auto reached = reach_portal(*plan.portal, handback);
    if (!reached) return failed("This playlist's portal details are missing");
    return provider(plan.portal->kind).session->archive_link(**reached, plan.channel_id, plan.start);
  }
  if (!plan.catchup) return failed("This channel has no archive");
  if (plan.live) {
    const LinkResult live = finish_stream(*plan.live, handback);
    if (!live.ok) return failed("The password for this playlist is missing");
    plan.catchup->live_url = live.text;
  }
  auto url = build_catchup_url(*plan.catchup);
  // The error may quote the address, which can hold the password, so it is masked before it
  // becomes a sentence for the user.
  if (!url) return failed(http::mask_credentials(display_core_error(url.error())));
  return std::move(*url);
}

bool start_stream_link(const AppStateBox& state, const std::string& ref, int64_t playlist_id, LinkContinuation done,
                       std::function<void()> again) {
  auto plan = plan_stream(state, ref, playlist_id, std::move(again));
  if (!plan) return false;
  if (plan->ready) {
    // `done` runs before this function returns, so callers must be ready for it inside their own
    // call.
    done(state, *plan->ready);
    return true;
  }
  (void)start_link_worker(
      [plan = std::move(*plan)](const std::shared_ptr<HandBack>& back) mutable { return finish_stream(plan, back); },
      std::move(done));
  // True even if no worker could start: false tells the caller to wait for `again`, and no keyring
  // answer is on its way here.
  return true;
}

bool start_archive_link(const AppStateBox& state, const Channel& channel, int64_t start_ms, int64_t stop_ms,
                        LinkContinuation done, std::function<void()> again) {
  auto plan = plan_archive(state, channel, start_ms, stop_ms, std::move(again));
  if (!plan) return false;
  // Without a portal to ask, the address is made here: building it waits for nothing.
  if (!plan->portal && !(plan->live && plan->live->portal)) {
    // No portal is involved on this path, so no session can be made and no handback is needed.
    auto url = finish_archive(*plan, nullptr);
    done(state, url ? LinkResult{true, std::move(*url)} : LinkResult{false, std::move(url.error())});
    return true;
  }
  (void)start_link_worker(
      [plan = std::move(*plan)](const std::shared_ptr<HandBack>& back) mutable {
        auto url = finish_archive(plan, back);
        return url ? LinkResult{true, std::move(*url)} : LinkResult{false, std::move(url.error())};
      },
      std::move(done));
  return true;
}

}  // namespace kr
