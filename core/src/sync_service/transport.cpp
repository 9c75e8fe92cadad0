#include "sync_service/transport.h"

#include <arpa/inet.h>
#include <date/date.h>
#include <netinet/in.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <utility>

#include "base/clock.h"
#include "base/text.h"
#include "http/http.h"
#include "sync/keys.h"
#include "sync/messages.h"
#include "sync/protocol.h"
#include "sync_service/guards.h"
#include "sync_service/server.h"

namespace kr::sync {

namespace {

using Clock = std::chrono::steady_clock;

// Keeps a connection's socket in the service's list while it is served, so the exit can cut it.
class TrackedSocket {
 public:
  TrackedSocket(SyncService& service, int fd) : service_(service), fd_(fd) {
    std::lock_guard lock(service_.sockets_mutex);
    service_.open_sockets.insert(fd_);
    if (service_.closing) ::shutdown(fd_, SHUT_RDWR);
  }
  ~TrackedSocket() {
    {
      std::lock_guard lock(service_.sockets_mutex);
      service_.open_sockets.erase(fd_);
    }
    close_socket(fd_);
  }
  TrackedSocket(const TrackedSocket&) = delete;
  TrackedSocket& operator=(const TrackedSocket&) = delete;

 private:
  SyncService& service_;
  int fd_;
};

void set_timeout(int fd, int option, int ms) {
  timeval tv{};
  tv.tv_sec = ms / 1000;
  tv.tv_usec = (ms % 1000) * 1000;
  (void)setsockopt(fd, SOL_SOCKET, option, &tv, sizeof tv);
}

// Reads through one fixed buffer, each receive bounded by the receive time-out and the whole request by
// its deadline; the body also by its minimum rate.
class RequestReader {
 public:
  RequestReader(int fd, const ServerLimits& limits)
      : fd_(fd),
        limits_(limits),
        start_(Clock::now()),
        deadline_(start_ + std::chrono::milliseconds(std::min(limits.head_limit_ms, limits.request_limit_ms))) {}

  // The head has arrived: the body may take until the whole request's deadline, at the minimum rate.
  void head_done() {
    deadline_ = start_ + std::chrono::milliseconds(limits_.request_limit_ms);
    body_start_ = Clock::now();
    body_bytes_ = len_ - pos_;
    in_body_ = true;
  }

  // True when a read failed on a time limit, not on the end of the stream.
  bool too_slow() const { return too_slow_; }

  // One line up to and including its line feed; none on a failed read or a line over `max`. The end of the
  // stream gives what was read (possibly nothing).
  std::optional<std::string> line(size_t max) {
    std::string out;
    while (true) {
      if (pos_ == len_ && !fill()) return eof_ ? std::optional<std::string>(out) : std::nullopt;
      const char* begin = buffer_ + pos_;
      const void* nl = std::memchr(begin, '\n', len_ - pos_);
      const size_t take = nl ? static_cast<size_t>(static_cast<const char*>(nl) - begin) + 1 : len_ - pos_;
      if (out.size() + take > max) return std::nullopt;
      out.append(begin, take);
      pos_ += take;
      if (nl) return out;
    }
  }

  // The buffer grows with what arrives, never ahead of it to the announced length: a stranger that
  // announces 16 MiB and sends a byte holds a byte.
  bool exact(std::string& out, size_t n) {
    out.clear();
    while (out.size() < n) {
      if (pos_ == len_ && !fill()) return false;
      const size_t take = std::min(n - out.size(), len_ - pos_);
      if (out.capacity() < out.size() + take) out.reserve(std::min(n, std::max(out.size() + take, 2 * out.capacity())));
      out.append(buffer_ + pos_, take);
      pos_ += take;
    }
    return true;
  }

 private:
  Clock::time_point deadline() const {
    if (!in_body_ || limits_.min_body_rate <= 0) return deadline_;
    const auto earned = std::chrono::microseconds(body_bytes_ * 1'000'000 / uint64_t(limits_.min_body_rate));
    return std::min(deadline_, body_start_ + std::chrono::milliseconds(limits_.body_grace_ms) + earned);
  }

  bool fill() {
    if (eof_) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline() - Clock::now()).count();
    if (left <= 0) {
      too_slow_ = true;
      return false;
    }
    set_timeout(fd_, SO_RCVTIMEO, static_cast<int>(std::min<int64_t>(left, limits_.receive_timeout_ms)));
    while (true) {
      const ssize_t n = ::recv(fd_, buffer_, sizeof buffer_, 0);
      if (n > 0) {
        pos_ = 0;
        len_ = static_cast<size_t>(n);
        if (in_body_) body_bytes_ += len_;
        return true;
      }
      if (n == 0) {
        eof_ = true;
        return false;
      }
      if (errno == EAGAIN || errno == EWOULDBLOCK) too_slow_ = true;
      if (errno != EINTR) return false;
    }
  }

  int fd_;
  const ServerLimits& limits_;
  Clock::time_point start_;
  Clock::time_point deadline_;
  Clock::time_point body_start_;
  uint64_t body_bytes_ = 0;
  bool in_body_ = false;
  bool too_slow_ = false;
  char buffer_[8192];
  size_t pos_ = 0, len_ = 0;
  bool eof_ = false;
};

std::string_view trim_right(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

std::string_view trim_both(std::string_view s) {
  s = trim_right(s);
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  return s;
}

std::vector<std::string_view> words(std::string_view s) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    const size_t start = i;
    while (i < s.size() && !std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    if (i > start) out.push_back(s.substr(start, i - start));
  }
  return out;
}

bool send_all(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

bool send_reply(int fd, uint16_t status, std::string_view body) {
  const std::string head = "HTTP/1.1 " + std::to_string(status) + (status == 200 ? " OK" : " Error") +
                           "\r\nDate: " + http_date(now_ms()) +
                           "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
                           "\r\nConnection: close\r\n\r\n";
  return send_all(fd, head) && send_all(fd, body);
}

bool in_v4(uint32_t a, uint32_t net, int bits) { return (a >> (32 - bits)) == (net >> (32 - bits)); }

// The address bytes of a connection's source, without its port.
std::string source_key(const sockaddr_storage& address) {
  if (address.ss_family == AF_INET) {
    const auto& in = reinterpret_cast<const sockaddr_in&>(address).sin_addr;
    return std::string(reinterpret_cast<const char*>(&in), sizeof in);
  }
  if (address.ss_family == AF_INET6) {
    const auto& in6 = reinterpret_cast<const sockaddr_in6&>(address).sin6_addr;
    return std::string(reinterpret_cast<const char*>(&in6), sizeof in6);
  }
  return {};
}

bool claim_source(SyncService& service, const std::string& source) {
  std::lock_guard lock(service.sources_mutex);
  return service.busy_sources.insert(source).second;
}

void release_source(SyncService& service, const std::string& source) {
  std::lock_guard lock(service.sources_mutex);
  service.busy_sources.erase(source);
}

// Runs its step once: at release(), or at the end of the scope. Holds a source address's one connection
// (let go before the reply is sent, so that the peer's next request of the same exchange never finds its own
// finished connection still counted) and a connection's place among the readers.
class ReleaseOnce {
 public:
  explicit ReleaseOnce(std::function<void()> step) : step_(std::move(step)) {}
  ~ReleaseOnce() { release(); }
  ReleaseOnce(const ReleaseOnce&) = delete;
  ReleaseOnce& operator=(const ReleaseOnce&) = delete;
  void release() {
    if (step_) std::exchange(step_, nullptr)();
  }

 private:
  std::function<void()> step_;
};

// Answers "busy" at once on the accept thread: what has already arrived is read and dropped so the close does
// not reset the answer away, but nothing is waited for.
void refuse_busy(int fd) {
  set_timeout(fd, SO_SNDTIMEO, 200);
  (void)send_reply(fd, 409, "{}");
  ::shutdown(fd, SHUT_WR);
  char sink[4096];
  for (int i = 0; i < 16 && ::recv(fd, sink, sizeof sink, MSG_DONTWAIT) > 0; ++i) {
  }
  ::close(fd);
}

int64_t steady_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
}

// Under readers_mutex.
bool noted_within(const std::map<std::string, int64_t>& noted, const std::string& source, int64_t window) {
  const auto it = noted.find(source);
  return it != noted.end() && steady_ms() - it->second < window;
}

void note_source(std::map<std::string, int64_t>& noted, const std::string& source) {
  noted[source] = steady_ms();
  if (noted.size() <= kMaxNotedSources) return;
  noted.erase(
      std::min_element(noted.begin(), noted.end(), [](const auto& a, const auto& b) { return a.second < b.second; }));
}

void note_slow_source(SyncService& service, const std::string& source) {
  std::lock_guard lock(service.readers_mutex);
  note_source(service.slow_sources, source);
}

// Makes room for a newcomer from `source` by cutting the oldest reader whose address has not proved itself
// with a served sealed request; false when the newcomer's own address was lately cut for slowness (and has
// not proved itself), or when every reader has proved itself. So slow senders can neither keep a peer out
// nor take turns at pushing each other out.
bool cut_oldest_reader(SyncService& service, const std::string& source) {
  std::lock_guard lock(service.readers_mutex);
  if (noted_within(service.slow_sources, source, kSlowSourceMs) &&
      !noted_within(service.proved_sources, source, kProvedSourceMs))
    return false;
  for (auto it = service.readers.begin(); it != service.readers.end(); ++it) {
    if (noted_within(service.proved_sources, it->source, kProvedSourceMs)) continue;
    // Its thread, waiting in a receive, sees the end of the stream at once.
    ::shutdown(it->fd, SHUT_RDWR);
    service.cut_readers.insert(it->fd);
    note_source(service.slow_sources, it->source);
    service.readers.erase(it);
    return true;
  }
  return false;
}

bool is_proved_source(SyncService& service, const std::string& source) {
  std::lock_guard lock(service.readers_mutex);
  return noted_within(service.proved_sources, source, kProvedSourceMs);
}

// One of a limited number of places, held when fewer than `limit` were taken before it.
class Place {
 public:
  Place(std::atomic<unsigned>& count, unsigned limit) : count_(count), held_(count.fetch_add(1) < limit) {}
  ~Place() { count_.fetch_sub(1); }
  Place(const Place&) = delete;
  Place& operator=(const Place&) = delete;
  bool held() const { return held_; }

 private:
  std::atomic<unsigned>& count_;
  bool held_;
};

// A connection's request has been read, or it ends: it is no reader any more. Before the socket closes, so
// the number cannot be another connection's yet. False when the accept loop cut it.
bool forget_reader(SyncService& service, int fd) {
  std::lock_guard lock(service.readers_mutex);
  auto& readers = service.readers;
  readers.erase(std::remove_if(readers.begin(), readers.end(), [fd](const OpenReader& r) { return r.fd == fd; }),
                readers.end());
  return service.cut_readers.erase(fd) == 0;
}

// The request line and headers: the words of the line and the announced length.
struct RequestHead {
  std::string line;
  uint64_t length = 0;
};

std::expected<RequestHead, RequestFault> read_head(RequestReader& reader) {
  const auto unread = [&reader](const char* text) { return std::unexpected(RequestFault{0, text, reader.too_slow()}); };
  RequestHead head;
  auto request_line = reader.line(kMaxRequestLine);
  if (!request_line || !is_valid_utf8(*request_line)) return unread("the request line could not be read");
  head.line = std::move(*request_line);
  size_t header_bytes = 0;
  for (size_t lines = 0;; ++lines) {
    if (lines >= kMaxHeaderLines) return unread("too many header lines");
    const auto header = reader.line(kMaxHeaderBytes - header_bytes);
    if (!header || !is_valid_utf8(*header)) return unread("a header could not be read");
    header_bytes += header->size();
    const std::string_view h = trim_right(*header);
    if (h.empty()) break;
    const size_t colon = h.find(':');
    if (colon == 14 && ascii_lower(h.substr(0, 14)) == "content-length")
      head.length = parse_decimal<uint64_t>(trim_both(h.substr(colon + 1))).value_or(0);
  }
  reader.head_done();
  return head;
}

// A POST with a path and a length within the limit, and its body; the body of a malformed one is not read.
std::expected<SyncRequest, RequestFault> read_request_body(RequestReader& reader, const RequestHead& head) {
  const auto w = words(head.line);
  if (w.size() < 2 || w[0] != "POST" || head.length > kMaxBody)
    return std::unexpected(RequestFault{400, "the request is not a sync request"});
  SyncRequest request{std::string(w[1]), {}};
  if (!reader.exact(request.body, head.length))
    return std::unexpected(RequestFault{0, "the body ended early", reader.too_slow()});
  // Replaced only when it is not UTF-8 already: a large body is never copied for the check.
  if (!is_valid_utf8(request.body)) request.body = to_valid_utf8(request.body);
  return request;
}

constexpr const char* kDayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

}  // namespace

void close_socket(int fd) {
  if (fd >= 0) ::close(fd);
}

bool is_local_network_source(const sockaddr_storage& address) {
  uint32_t a = 0;
  if (address.ss_family == AF_INET) {
    a = ntohl(reinterpret_cast<const sockaddr_in&>(address).sin_addr.s_addr);
  } else if (address.ss_family == AF_INET6) {
    const auto& in6 = reinterpret_cast<const sockaddr_in6&>(address).sin6_addr;
    // Loopback, link-local fe80::/10 and unique-local fc00::/7.
    if (IN6_IS_ADDR_LOOPBACK(&in6) || IN6_IS_ADDR_LINKLOCAL(&in6) || (in6.s6_addr[0] & 0xFE) == 0xFC) return true;
    if (!IN6_IS_ADDR_V4MAPPED(&in6)) return false;
    std::memcpy(&a, in6.s6_addr + 12, 4);
    a = ntohl(a);
  } else {
    return false;
  }
  return in_v4(a, 0x7F000000, 8) || in_v4(a, 0x0A000000, 8) || in_v4(a, 0xAC100000, 12) || in_v4(a, 0xC0A80000, 16) ||
         in_v4(a, 0xA9FE0000, 16) || in_v4(a, 0x64400000, 10);
}

std::expected<Listener, std::string> open_sync_listener(uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::unexpected(std::string(std::strerror(errno)));
  const int one = 1;
  (void)setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_ANY);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 16) != 0) {
    const std::string text = std::strerror(errno);
    ::close(fd);
    return std::unexpected(text);
  }
  socklen_t len = sizeof addr;
  Listener l{fd, 0};
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0) l.port = ntohs(addr.sin_port);
  return l;
}

void accept_sync_connections(const SyncServicePtr& service, int listener, uint64_t generation) {
  const auto current = [&] { return service->running && service->generation == generation && !service->closing; };
  while (true) {
    // A bounded wait, so a stop is seen even if the wake connection never arrives.
    pollfd p{listener, POLLIN, 0};
    const int ready = ::poll(&p, 1, 250);
    if (!current()) break;
    if (ready <= 0) continue;
    sockaddr_storage from{};
    socklen_t len = sizeof from;
    const int fd = ::accept4(listener, reinterpret_cast<sockaddr*>(&from), &len, SOCK_CLOEXEC);
    if (fd < 0) continue;
    if (!current()) {
      ::close(fd);
      break;
    }
    const std::string source = source_key(from);
    if (!claim_source(*service, source)) {
      refuse_busy(fd);
      continue;
    }
    // Only this thread adds to the count; the cut connections are still counted until their threads end.
    const unsigned open = service->active_connections;
    if (open >= kMaxOpenConnections && (open >= 2 * kMaxOpenConnections || !cut_oldest_reader(*service, source))) {
      release_source(*service, source);
      refuse_busy(fd);
      continue;
    }
    service->active_connections.fetch_add(1);
    {
      std::lock_guard lock(service->readers_mutex);
      service->readers.push_back({fd, source});
    }
    const bool local = service->local_source ? service->local_source(from) : is_local_network_source(from);
    if (!start_sync_thread(service, "sync connection", [service, fd, source, local] {
          (void)handle_sync_connection(service, fd, source, local);
          service->active_connections.fetch_sub(1);
        })) {
      (void)forget_reader(*service, fd);
      service->active_connections.fetch_sub(1);
      release_source(*service, source);
      ::close(fd);
    }
  }
  {
    std::lock_guard lock(service->listener_mutex);
    if (service->listener_fd == listener) service->listener_fd = -1;
  }
  ::close(listener);
}

std::expected<SyncRequest, RequestFault> read_sync_request(int socket, const ServerLimits& limits) {
  RequestReader reader(socket, limits);
  auto head = read_head(reader);
  if (!head) return std::unexpected(std::move(head.error()));
  return read_request_body(reader, *head);
}

std::expected<void, std::string> handle_sync_connection(const SyncServicePtr& service, int socket,
                                                        const std::string& source, bool local) {
  TrackedSocket tracked(*service, socket);
  ReleaseOnce reading([&] { (void)forget_reader(*service, socket); });
  ReleaseOnce claim([&] { release_source(*service, source); });
  set_timeout(socket, SO_SNDTIMEO, service->limits.send_timeout_ms);
  RequestReader reader(socket, service->limits);
  const auto unread = [&](const RequestFault& fault) -> std::expected<void, std::string> {
    if (fault.too_slow) note_slow_source(*service, source);
    return std::unexpected(fault.text);
  };
  const auto head = read_head(reader);
  if (!head) return unread(head.error());
  if (!local) {
    // The peer is told why, in an answer it can read; a small body is taken first so it is reading by then.
    std::string ignored;
    if (head->length <= kMaxRefusedBody && !reader.exact(ignored, head->length))
      return unread({0, "the body ended early", reader.too_slow()});
    reading.release();
    claim.release();
    if (!send_reply(socket, 403, kNotLocalReply)) return std::unexpected("the reply could not be sent");
    return {};
  }
  auto request = read_request_body(reader, *head);
  if (!request && request.error().status == 0) return unread(request.error());
  if (!request) {
    reading.release();
    claim.release();
    send_reply(socket, request.error().status, "{}");
    return {};
  }
  const bool sealed = request->path != kHelloPath;
  // Greetings from strangers are answered in places of their own, so however many of them come, sealed
  // requests, and the greetings of addresses that lately proved themselves, are never kept waiting by them.
  // A reader cut to make room for another is not answered at all: what it sent ended where it was cut.
  const bool proved = is_proved_source(*service, source);
  ServedReply reply{409, "{}"};
  // Out of the readers in one step with the check, so the accept loop cannot cut it in between.
  const bool was_cut = !forget_reader(*service, socket);
  reading.release();
  if (was_cut) return std::unexpected("cut to make room for another");
  {
    Place place(sealed || proved ? service->serving : service->greeting, kMaxConnections);
    if (place.held()) reply = serve_sync_request(service, request->path, std::move(request->body));
  }
  if (sealed && reply.status == 200) {
    std::lock_guard lock(service->readers_mutex);
    note_source(service->proved_sources, source);
  }
  claim.release();
  if (!send_reply(socket, reply.status, reply.body)) return std::unexpected("the reply could not be sent");
  return {};
}

void wake_sync_listener(uint16_t port) {
  if (port == 0) return;
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  (void)::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  ::close(fd);
}

std::string http_date(int64_t unix_ms) {
  using std::chrono::seconds;
  const date::sys_seconds at =
      date::floor<seconds>(date::sys_time<std::chrono::milliseconds>(std::chrono::milliseconds(unix_ms)));
  const date::sys_days day = date::floor<date::days>(at);
  const date::year_month_day ymd(day);
  const date::hh_mm_ss<seconds> time(at - day);
  char text[64];
  std::snprintf(text, sizeof text, "%s, %02u %s %04d %02lld:%02lld:%02lld GMT",
                kDayNames[date::weekday(day).c_encoding()], static_cast<unsigned>(ymd.day()),
                kMonthNames[static_cast<unsigned>(ymd.month()) - 1], static_cast<int>(ymd.year()),
                static_cast<long long>(time.hours().count()), static_cast<long long>(time.minutes().count()),
                static_cast<long long>(time.seconds().count()));
  return text;
}

std::optional<int64_t> parse_http_date(std::string_view text) {
  // "Sun, 06 Nov 1994 08:49:37 GMT"; the older forms are not sent by any peer of ours.
  char day[4] = {}, month[4] = {}, zone[4] = {};
  unsigned d = 0, hh = 0, mm = 0, ss = 0;
  int y = 0;
  const std::string copy(text.substr(0, 64));
  if (std::sscanf(copy.c_str(), "%3s, %u %3s %d %u:%u:%u %3s", day, &d, month, &y, &hh, &mm, &ss, zone) != 8)
    return std::nullopt;
  if (std::string_view(zone) != "GMT" || hh > 23 || mm > 59 || ss > 60) return std::nullopt;
  for (unsigned m = 1; m <= 12; ++m) {
    if (std::string_view(month) != kMonthNames[m - 1]) continue;
    const date::year_month_day ymd{date::year{y}, date::month{m}, date::day{d}};
    if (!ymd.ok()) return std::nullopt;
    const auto at = date::sys_days(ymd) + std::chrono::hours(hh) + std::chrono::minutes(mm) + std::chrono::seconds(ss);
    return std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count();
  }
  return std::nullopt;
}

std::string clock_refusal_text(int64_t gap_ms) {
  const int64_t gap = gap_ms < 0 ? -gap_ms : gap_ms;
  // The reply's time has whole seconds only: rounded, not cut.
  const int64_t minutes = (gap + 30'000) / 60'000, hours = (gap + 1'800'000) / 3'600'000, days = gap / 86'400'000;
  const auto count = [](int64_t n, const char* unit) { return std::to_string(n) + " " + unit + (n == 1 ? "" : "s"); };
  const std::string apart = days >= 365  ? count((days + 182) / 365, "year")
                            : days >= 2  ? count(days, "day")
                            : hours >= 2 ? count(hours, "hour")
                                         : count(minutes, "minute");
  return "the other device refused the sync because its clock and this computer's are about " + apart +
         " apart: set the date and time right on the one that is wrong, then sync again.";
}

size_t sealed_plaintext_limit(std::string_view from, const std::vector<std::string>& account_ids) {
  const size_t envelope = write_sealed({std::string(from), account_ids, {}}).size();
  if (envelope >= kMaxBody) return 0;
  // The data is the base64 of the nonce, the text and the tag.
  const size_t sealed = (kMaxBody - envelope) / 4 * 3;
  return sealed > kGcmNonceBytes + kGcmTagBytes ? sealed - kGcmNonceBytes - kGcmTagBytes : 0;
}

std::expected<std::string, std::string> post_json(SyncService& service, const PeerAddress& peer, std::string_view path,
                                                  std::string_view body) {
  http::ClientOptions options;
  options.limits.connect = std::chrono::seconds(4);
  options.limits.total = std::chrono::seconds(20);
  options.limits.max_body = kMaxBody;
  options.limits.max_redirects = 0;
  options.cancelled = [&service] { return service.closing.load(); };
  http::Client client(std::move(options));
  const std::string url = "http://" + peer.host + ":" + std::to_string(peer.port) + std::string(path);
  auto response = client.post(url, body, "application/json");
  using Kind = http::Failure::Kind;
  const Kind failed = response ? Kind::Other : response.error().kind;
  note_unreachable(service, peer, failed == Kind::Connect || failed == Kind::Resolve || failed == Kind::Timeout);
  if (!response) {
    if (failed == Kind::BodyLimit && path == kStatePath) return std::unexpected(std::string(kTooLargeThereText));
    // The peer is no server to the person: the texts name "the other device", which the page names.
    std::string text = response.error().description;
    for (size_t at; (at = text.find("the server")) != std::string::npos;) text.replace(at, 10, "the other device");
    return std::unexpected(std::move(text));
  }
  if (response->status == 200) return std::move(response->body);
  if (response->status == 400 && path == kStatePath && response->body == kTooLargeReply)
    return std::unexpected(std::string(kTooLargeThereText));
  if (response->status == 409) return std::unexpected(std::string("busy"));
  if (response->status == 403 && response->body == kNotLocalReply) return std::unexpected(std::string(kNotLocalText));
  // A peer refuses a request whose time is too far from its own clock; its reply's time shows that case.
  if (response->status == 403) {
    if (auto date = response->header("date")) {
      if (auto there = parse_http_date(*date)) {
        const int64_t gap = *there - now_ms();
        if (gap > kFreshnessMs || gap < -kFreshnessMs) return std::unexpected(clock_refusal_text(gap));
      }
    }
  }
  return std::unexpected("HTTP " + std::to_string(response->status) + " on " + std::string(path));
}

std::expected<std::string, std::string> post_sealed(SyncService& service, const PeerAddress& peer,
                                                    std::string_view path, const std::string& peer_id,
                                                    std::span<const uint8_t> session_key,
                                                    const std::vector<std::string>& account_ids,
                                                    std::string_view plaintext) {
  const std::string request_aad = message_aad(path, service.device_id, peer_id, account_ids, Direction::Request);
  const Sealed sealed{service.device_id, account_ids, seal_message(session_key, plaintext, request_aad)};
  auto reply = post_json(service, peer, path, write_sealed(sealed));
  if (!reply) return std::unexpected(reply.error());
  auto envelope = read_sealed(*reply);
  if (!envelope) return std::unexpected(envelope.error());
  const std::string reply_aad = message_aad(path, service.device_id, peer_id, account_ids, Direction::Reply);
  auto opened = open_message(session_key, envelope->data, reply_aad);
  if (!opened) return std::unexpected(std::string("the reply could not be read"));
  return std::move(*opened);
}

}  // namespace kr::sync
