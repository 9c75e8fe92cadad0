// What a stranger on the network can make the sync server read: the request head and body off a real
// socket, the sealed envelope around the body and, as a peer holding the key would send them, the
// messages inside it, whose entries must come out of the apply's checks as the library's own writers
// would make them. Sealed bodies open under a fixed key, so the seeds reach the inner readers.
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/field_caps.h"
#include "db/marks.h"
#include "fuzz_input.h"
#include "sync/entries.h"
#include "sync/keys.h"
#include "sync/messages.h"
#include "sync_service/transport.h"

namespace {

constexpr const char* kServer = "fuzz-server";

void must(bool held) {
  if (!held) std::abort();
}

bool one_of(const std::string& kind, std::initializer_list<std::string_view> kinds) {
  return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

// What the library would store of each entry: what fit_entry lets through is what the program's own writers
// store, within the library's caps.
void check_entries(const std::vector<kr::sync::SyncEntry>& entries) {
  using namespace kr;
  must(entries.size() <= sync::kMaxSyncListItems);
  for (sync::SyncEntry e : entries) {
    if (!sync::fit_entry(e)) continue;
    must(e.ts >= 0);
    if (e.f) {
      must(one_of(e.f->kind, {kMarkChannel, kMarkMovie, kMarkSeries}) && !e.f->ref.empty() && e.f->added_at >= 0);
    } else if (e.h) {
      must(one_of(e.h->kind, {kMarkChannel, kMarkMovie, kMarkSeries, kMarkEpisode}) && e.h->position_ms >= 0 &&
           e.h->duration_ms >= 0 && e.h->total_watch_ms >= 0 && e.h->title.size() <= kMaxTitleBytes);
    } else {
      must(e.w && e.w->end_ms > e.w->start_ms && e.w->start_ms >= 0 && e.w->title.size() <= kMaxTitleBytes &&
           e.w->channel_name.size() <= kMaxTitleBytes && (!e.w->epg_id || e.w->epg_id->size() <= kMaxTitleBytes) &&
           (!e.w->description || e.w->description->size() <= kMaxPlotBytes));
    }
  }
}

void read_inner(const std::string& path, std::string_view text) {
  if (path == "/sync/state") {
    (void)kr::sync::read_state_request(text);
  } else if (path == "/sync/apply") {
    if (const auto request = kr::sync::read_apply_request(text)) {
      check_entries(request->changes.upserts);
      check_entries(request->changes.deletes);
    }
    // The same bytes as the reply the client reads from a peer.
    if (const auto reply = kr::sync::read_apply_reply(text))
      must(reply->left_out.size() <= kr::sync::kMaxSyncListItems);
  } else {
    (void)kr::sync::read_hello(text);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = kr::fuzz::as_text(data, size);
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return 0;
  // The whole input, then the end of the stream: the reader never waits on a timer.
  std::thread sender([fd = fds[1], text] {
    for (std::string_view rest = text; !rest.empty();) {
      const ssize_t n = ::send(fd, rest.data(), rest.size(), MSG_NOSIGNAL);
      if (n <= 0) break;
      rest.remove_prefix(static_cast<size_t>(n));
    }
    ::shutdown(fd, SHUT_WR);
  });
  kr::sync::ServerLimits limits;
  limits.receive_timeout_ms = 1000;
  limits.head_limit_ms = 1000;
  limits.request_limit_ms = 1000;
  auto request = kr::sync::read_sync_request(fds[0], limits);
  ::close(fds[0]);
  sender.join();
  ::close(fds[1]);
  if (!request) return 0;
  read_inner(request->path, request->body);
  const auto sealed = kr::sync::read_sealed(request->body);
  if (!sealed) return 0;
  const kr::Bytes key(32, 7);
  const std::string aad =
      kr::sync::message_aad(request->path, sealed->from, kServer, sealed->accounts, kr::sync::Direction::Request);
  if (const auto opened = kr::sync::open_message(key, sealed->data, aad)) read_inner(request->path, *opened);
  return 0;
}
