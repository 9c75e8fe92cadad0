/*
 * Runs a small HTTP/1.1 server on the loopback address, with one thread accepting connections and
 * one thread per connection. Each connection thread parses a request, logs it, gets a Reply from
 * answer_for and writes it with send_reply, whose result decides whether the connection stays
 * open. Routes, directories, the request log, open descriptors and worker threads are shared under
 * mutex_, while stopping_ and stop_cv_ end every wait. stop() must finish before the state used by
 * handlers goes away, because it joins the threads that call them.
 */
#include "support/http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace kr::test {

namespace {

bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // std::tolower is undefined for negative values, so bytes above 127 must become unsigned
    // first.
    const auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (std::tolower(x) != std::tolower(y)) return false;
  }
  return true;
}

// Returns a copy, so the result outlives the receive buffer the view may point into. A carriage
// return is dropped only at the end.
std::string trim_ascii(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return std::string(s);
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A plus sign becomes a space, and an incomplete or non-hex escape stays as it is: "a+b%2Fc%zz"
// gives "a b/c%zz".
std::string percent_decode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+') {
      out += ' ';
    } else if (s[i] == '%' && i + 2 < s.size() && hex_value(s[i + 1]) >= 0 && hex_value(s[i + 2]) >= 0) {
      out += static_cast<char>(hex_value(s[i + 1]) * 16 + hex_value(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

const char* reason_phrase(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 206:
      return "Partial Content";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 303:
      return "See Other";
    case 307:
      return "Temporary Redirect";
    case 308:
      return "Permanent Redirect";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 416:
      return "Range Not Satisfiable";
    case 500:
      return "Internal Server Error";
    case 502:
      return "Bad Gateway";
    case 503:
      return "Service Unavailable";
    default:
      return "Status";
  }
}

// A send may take only part of the data, so the loop goes on with the rest. MSG_NOSIGNAL turns a
// connection closed by the client into a false result instead of a SIGPIPE that would end the
// whole process.
bool send_all(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// "bytes=a-b", "bytes=a-" or "bytes=-n" against a body of `size` bytes; one range only.
enum class RangeResult { None, Ok, Unsatisfiable };
// Sets first and last, both inclusive, and they are meaningful only with Ok. None makes the caller
// ignore the header and send the whole body. For 1000 bytes, "bytes=-200" gives 800 to 999,
// "bytes=500-" gives 500 to 999, and "bytes=900-2000" is cut to 900 to 999.
RangeResult parse_range(std::string_view value, uint64_t size, uint64_t& first, uint64_t& last) {
  if (value.substr(0, 6) != "bytes=") return RangeResult::None;
  value.remove_prefix(6);
  if (value.find(',') != std::string_view::npos) return RangeResult::None;
  const size_t dash = value.find('-');
  if (dash == std::string_view::npos) return RangeResult::None;
  const std::string a = trim_ascii(value.substr(0, dash)), b = trim_ascii(value.substr(dash + 1));
  auto digits = [](const std::string& s) {
    return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
  };
  if (a.empty()) {
    if (!digits(b)) return RangeResult::None;
    const uint64_t n = std::stoull(b);
    if (n == 0 || size == 0) return RangeResult::Unsatisfiable;
    // A suffix longer than the body means all of it; without this test the subtraction would wrap.
    first = n >= size ? 0 : size - n;
    last = size - 1;
    return RangeResult::Ok;
  }
  if (!digits(a) || (!b.empty() && !digits(b))) return RangeResult::None;
  first = std::stoull(a);
  last = b.empty() ? size - 1 : std::min<uint64_t>(std::stoull(b), size - 1);
  // For an empty body, size - 1 above has wrapped, but first >= 0 holds here, so that last value
  // is never used.
  if (first >= size || (!b.empty() && std::stoull(b) < first)) return RangeResult::Unsatisfiable;
  return RangeResult::Ok;
}

}  // namespace

// Names compare without regard to case, and the first of several equal headers wins.
std::optional<std::string> HttpRequest::header(std::string_view name) const {
  for (const auto& [k, v] : headers)
    if (iequals(k, name)) return v;
  return std::nullopt;
}

// Keeps order and duplicates, so a test can check how the client arranged its query. Splitting
// comes before decoding, so an encoded "%26" inside a value does not start a new parameter.
// "a=1&&b" gives a with "1" and b with an empty text.
std::vector<std::pair<std::string, std::string>> HttpRequest::params() const {
  std::vector<std::pair<std::string, std::string>> out;
  std::string_view q = query;
  while (!q.empty()) {
    const size_t amp = q.find('&');
    const std::string_view piece = q.substr(0, amp);
    if (!piece.empty()) {
      const size_t eq = piece.find('=');
      if (eq == std::string_view::npos)
        out.emplace_back(percent_decode(piece), std::string());
      else
        out.emplace_back(percent_decode(piece.substr(0, eq)), percent_decode(piece.substr(eq + 1)));
    }
    if (amp == std::string_view::npos) break;
    q.remove_prefix(amp + 1);
  }
  return out;
}

std::optional<std::string> HttpRequest::param(std::string_view name) const {
  for (auto& [k, v] : params())
    if (k == name) return v;
  return std::nullopt;
}

Reply Reply::text(std::string body, std::string content_type) {
  Reply r;
  r.body = std::move(body);
  r.content_type = std::move(content_type);
  return r;
}

Reply Reply::status_only(int status, std::string body) {
  Reply r;
  r.status = status;
  r.body = std::move(body);
  return r;
}

Reply Reply::redirect(std::string location, int status) {
  Reply r;
  r.status = status;
  r.headers.emplace_back("Location", std::move(location));
  // An empty content type makes send_reply leave out the Content-Type header.
  r.content_type.clear();
  return r;
}

Reply Reply::from_file(std::filesystem::path file, std::string content_type) {
  Reply r;
  r.file = std::move(file);
  r.content_type = std::move(content_type);
  return r;
}

std::string gzip_compress(std::string_view data) {
  z_stream zs{};
  // Adding 16 to the window bits makes zlib write a gzip wrapper instead of its own format.
  if (deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflateInit2 failed");
  std::string out;
  // deflateBound gives the worst-case size, so one deflate call with Z_FINISH has room for
  // everything and no output loop is needed.
  out.resize(deflateBound(&zs, data.size()) + 64);
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  zs.avail_in = static_cast<uInt>(data.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  if (rc != Z_STREAM_END) throw std::runtime_error("deflate failed");
  return out;
}

HttpServer::HttpServer() : HttpServer(0) {}

HttpServer::HttpServer(uint16_t port) {
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listen_fd_ < 0) throw std::runtime_error("socket failed");
  const int one = 1;
  ::setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(port);
  if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listen_fd_, 64) != 0) {
    ::close(listen_fd_);
    throw std::runtime_error("bind/listen on 127.0.0.1 failed");
  }
  // With port 0 the system has picked a port at bind, so the real number is read back for
  // base_url().
  socklen_t len = sizeof addr;
  ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  // The thread starts last, once the socket listens and port_ is set.
  acceptor_ = std::thread([this] { accept_loop(); });
}

HttpServer::~HttpServer() { stop(); }

std::string HttpServer::base_url() const { return "http://127.0.0.1:" + std::to_string(port_); }

std::string HttpServer::url(std::string_view target) const { return base_url() + std::string(target); }

void HttpServer::route(std::string path, Reply reply) {
  // The stored reply is copied for each request, so send_reply can move from its copy without
  // emptying the route.
  route(std::move(path), [reply = std::move(reply)](const HttpRequest&) { return reply; });
}

void HttpServer::route(std::string path, Handler handler) {
  std::lock_guard lock(mutex_);
  // Setting a path again replaces its handler; requests already being answered go on with the copy
  // they took.
  routes_[std::move(path)] = std::move(handler);
}

void HttpServer::serve_dir(std::string prefix, std::filesystem::path dir) {
  std::lock_guard lock(mutex_);
  dirs_.emplace_back(std::move(prefix), std::move(dir));
}

void HttpServer::fallback(Handler handler) {
  std::lock_guard lock(mutex_);
  fallback_ = std::move(handler);
}

std::vector<HttpRequest> HttpServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

size_t HttpServer::request_count() const {
  std::lock_guard lock(mutex_);
  return requests_.size();
}

size_t HttpServer::request_count(std::string_view path) const {
  std::lock_guard lock(mutex_);
  return static_cast<size_t>(
      std::count_if(requests_.begin(), requests_.end(), [&](const HttpRequest& r) { return r.path == path; }));
}

std::optional<HttpRequest> HttpServer::last_request() const {
  std::lock_guard lock(mutex_);
  if (requests_.empty()) return std::nullopt;
  return requests_.back();
}

void HttpServer::clear_requests() {
  std::lock_guard lock(mutex_);
  requests_.clear();
}

void HttpServer::stop() {
  // Only the first call does the work, so the destructor may follow an explicit stop().
  if (stopping_.exchange(true)) return;
  stop_cv_.notify_all();
  ::shutdown(listen_fd_, SHUT_RDWR);
  ::close(listen_fd_);
  // Once the acceptor has ended, no worker or descriptor can be added, so the lists taken below
  // are complete.
  if (acceptor_.joinable()) acceptor_.join();
  std::vector<std::thread> workers;
  {
    std::lock_guard lock(mutex_);
    // Shutting down wakes workers blocked in recv or send; each worker still closes its own
    // descriptor.
    for (int fd : open_fds_) ::shutdown(fd, SHUT_RDWR);
    workers.swap(workers_);
  }
  // stopping_ was set without the mutex, so a worker could have tested it just before and missed
  // the first notification. Having held the mutex since, this second one reaches any such waiter.
  stop_cv_.notify_all();
  // Joined without the mutex, because a worker needs it to remove its descriptor before it ends.
  for (auto& t : workers) t.join();
}

// Returns true when the full time has passed and false when the server is stopping. The wait
// releases mutex_, so other connections go on meanwhile.
bool HttpServer::pause_for(std::chrono::milliseconds d) {
  std::unique_lock lock(mutex_);
  return !stop_cv_.wait_for(lock, d, [this] { return stopping_.load(); });
}

void HttpServer::accept_loop() {
  while (!stopping_) {
    pollfd p{listen_fd_, POLLIN, 0};
    // The 100 ms limit makes the loop look at stopping_ again even when nobody connects.
    const int rc = ::poll(&p, 1, 100);
    if (stopping_) break;
    if (rc <= 0) continue;
    const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    ++connections_accepted_;
    std::lock_guard lock(mutex_);
    if (stopping_) {
      ::close(fd);
      break;
    }
    // Registered before its thread starts, so stop() can wake the worker from its first recv on.
    open_fds_.push_back(fd);
    workers_.emplace_back([this, fd] { serve_connection(fd); });
  }
}

// Serves requests one after another until the client leaves, a reply asks for the close or the
// server stops. Bytes received beyond one request stay in buffer, so pipelined requests are
// answered in order.
void HttpServer::serve_connection(int fd) {
  std::string buffer;
  char block[16384];
  bool keep_open = true;
  while (keep_open && !stopping_) {
    size_t head_end;
    while ((head_end = buffer.find("\r\n\r\n")) == std::string::npos) {
      const ssize_t n = ::recv(fd, block, sizeof block, 0);
      // A head that has not ended after about 1 MiB closes the connection, which bounds the
      // buffer.
      if (n <= 0 || buffer.size() > 1 << 20) {
        keep_open = false;
        break;
      }
      buffer.append(block, static_cast<size_t>(n));
    }
    if (!keep_open) break;

    HttpRequest req;
    std::string_view head(buffer.data(), head_end);
    const size_t line_end = head.find("\r\n");
    const std::string_view request_line = head.substr(0, line_end);
    const size_t sp1 = request_line.find(' ');
    // The target lies between the first and the last space, so an unencoded space sent by a client
    // stays visible in it. A line with fewer than two spaces closes the connection without an
    // answer.
    const size_t sp2 = request_line.rfind(' ');
    if (sp1 == std::string_view::npos || sp2 <= sp1) break;
    req.method = std::string(request_line.substr(0, sp1));
    req.target = std::string(request_line.substr(sp1 + 1, sp2 - sp1 - 1));
    const size_t q = req.target.find('?');
    req.path = req.target.substr(0, q);
    if (q != std::string::npos) req.query = req.target.substr(q + 1);
    if (line_end != std::string_view::npos) {
      std::string_view rest = head.substr(line_end + 2);
      while (!rest.empty()) {
        const size_t e = rest.find("\r\n");
        const std::string_view line = rest.substr(0, e);
        const size_t colon = line.find(':');
        if (colon != std::string_view::npos)
          req.headers.emplace_back(trim_ascii(line.substr(0, colon)), trim_ascii(line.substr(colon + 1)));
        if (e == std::string_view::npos) break;
        rest.remove_prefix(e + 2);
      }
    }
    buffer.erase(0, head_end + 4);
    if (auto cl = req.header("Content-Length")) {
      const size_t want = static_cast<size_t>(std::strtoull(cl->c_str(), nullptr, 10));
      while (buffer.size() < want) {
        const ssize_t n = ::recv(fd, block, sizeof block, 0);
        if (n <= 0) break;
        buffer.append(block, static_cast<size_t>(n));
      }
      // If the client stops sending early, the body holds just what arrived, and the request is
      // still logged and answered.
      req.body = buffer.substr(0, std::min(want, buffer.size()));
      buffer.erase(0, req.body.size());
    }
    {
      std::lock_guard lock(mutex_);
      // Logged before the answer is made, so a test can see a request whose reply is delayed or
      // never comes.
      requests_.push_back(req);
    }
    Reply reply = answer_for(req);
    const auto conn = req.header("Connection");
    const bool client_close = conn && iequals(*conn, "close");
    if (client_close) reply.close_connection = true;
    keep_open = send_reply(fd, req, std::move(reply));
  }
  {
    std::lock_guard lock(mutex_);
    // Removed before the close: the system may reuse the number at once, and stop() would then
    // shut down someone else's descriptor.
    open_fds_.erase(std::remove(open_fds_.begin(), open_fds_.end(), fd), open_fds_.end());
  }
  ::close(fd);
}

// An exact path wins, then the first directory whose prefix matches, then the fallback. A matching
// directory settles the answer, so a file it lacks gives 404 without asking the fallback.
Reply HttpServer::answer_for(const HttpRequest& request) {
  Handler handler;
  {
    std::lock_guard lock(mutex_);
    if (auto it = routes_.find(request.path); it != routes_.end()) {
      handler = it->second;
    } else {
      for (const auto& [prefix, dir] : dirs_) {
        if (request.path.compare(0, prefix.size(), prefix) != 0) continue;
        const std::filesystem::path rel = std::filesystem::path(request.path.substr(prefix.size())).lexically_normal();
        // The path is normalised first, so "a/../b.ts" is served as "b.ts" while "a/../../b.ts"
        // becomes "../b.ts" and gets 403. A prefix without its final slash leaves an absolute
        // rest, which is also refused.
        if (rel.empty() || rel.is_absolute() || *rel.begin() == "..") return Reply::status_only(403, "forbidden");
        const auto file = dir / rel;
        if (!std::filesystem::is_regular_file(file)) return Reply::status_only(404, "not found");
        return Reply::from_file(file);
      }
      handler = fallback_;
    }
  }
  if (!handler) return Reply::status_only(404, "not found");
  // Called on a copy and without the mutex, so a handler may be slow or use the server itself
  // without blocking other connections.
  return handler(request);
}

// Returns true only if the connection can take another request; false makes serve_connection close
// it. A reply cut short must return false, since the client could not tell where the next one
// begins.
bool HttpServer::send_reply(int fd, const HttpRequest& request, Reply reply) {
  if (reply.head_delay.count() > 0 && !pause_for(reply.head_delay)) return false;
  if (reply.never_answer) {
    std::unique_lock lock(mutex_);
    // Holds the connection open and silent until stop(), even if the client has given up.
    stop_cv_.wait(lock, [this] { return stopping_.load(); });
    return false;
  }

  // The body to send: a string, or a span of a file.
  std::string body;
  bool from_file = false;
  uint64_t total = 0;
  if (reply.file) {
    std::error_code ec;
    total = std::filesystem::file_size(*reply.file, ec);
    if (ec) {
      // The replacement has no file, so its text is picked up as an ordinary body below, and its
      // status is read after that.
      reply = Reply::status_only(404, "not found");
    } else if (reply.gzip) {
      std::ifstream in(*reply.file, std::ios::binary);
      body.assign(std::istreambuf_iterator<char>(in), {});
      total = body.size();
    } else {
      from_file = true;
    }
  }
  if (!from_file) {
    if (!reply.file) body = std::move(reply.body);
    // Compressed before ranges are worked out, so total, offsets and Content-Range count
    // compressed bytes.
    if (reply.gzip) body = gzip_compress(body);
    total = body.size();
  }

  uint64_t first = 0, length = total;
  int status = reply.status;
  std::string extra;
  if (status == 200 && reply.ranges && !reply.chunked) {
    extra += "Accept-Ranges: bytes\r\n";
    if (auto range = request.header("Range")) {
      uint64_t a = 0, b = 0;
      switch (parse_range(*range, total, a, b)) {
        case RangeResult::Ok:
          status = 206;
          first = a;
          // Both ends are inclusive: bytes 800 to 999 make a length of 200.
          length = b - a + 1;
          extra += "Content-Range: bytes " + std::to_string(a) + "-" + std::to_string(b) + "/" + std::to_string(total) +
                   "\r\n";
          break;
        case RangeResult::Unsatisfiable:
          status = 416;
          first = 0;
          length = 0;
          extra += "Content-Range: bytes */" + std::to_string(total) + "\r\n";
          break;
        case RangeResult::None:
          break;
      }
    }
  }

  std::string head = "HTTP/1.1 " + std::to_string(status) + " " + reason_phrase(status) + "\r\n";
  if (!reply.content_type.empty() && status != 416) head += "Content-Type: " + reply.content_type + "\r\n";
  if (reply.gzip)
    head += "Content-Encoding: gzip\r\n";
  else if (!reply.content_encoding.empty())
    head += "Content-Encoding: " + reply.content_encoding + "\r\n";
  if (reply.chunked)
    head += "Transfer-Encoding: chunked\r\n";
  else
    head += "Content-Length: " + std::to_string(length) + "\r\n";
  head += extra;
  if (reply.close_connection) head += "Connection: close\r\n";
  for (const auto& [k, v] : reply.headers) head += k + ": " + v + "\r\n";
  head += "\r\n";
  if (!send_all(fd, head)) return false;
  // HEAD gets the same headers, including the length a GET would have, but no body.
  if (request.method == "HEAD") return !reply.close_connection;

  std::ifstream file_in;
  if (from_file) {
    file_in.open(*reply.file, std::ios::binary);
    file_in.seekg(static_cast<std::streamoff>(first));
  }
  // Dripping sets the piece size even for chunked replies, so each dripped piece is then one
  // chunk.
  const size_t piece = reply.drip_bytes > 0 ? reply.drip_bytes : (reply.chunked ? reply.chunk_size : 65536);
  std::string block;
  uint64_t sent = 0;
  while (sent < length) {
    if (stopping_) return false;
    size_t n = static_cast<size_t>(std::min<uint64_t>(piece, length - sent));
    // The limit counts body bytes sent, not chunk framing or the offset of a range. With a limit
    // of 100 and a body of 1000, the head announces 1000 and the connection closes after 100.
    if (reply.close_after && sent + n > *reply.close_after) n = static_cast<size_t>(*reply.close_after - sent);
    if (n == 0) return false;  // the close in mid-body
    if (from_file) {
      block.resize(n);
      file_in.read(block.data(), static_cast<std::streamsize>(n));
      if (static_cast<size_t>(file_in.gcount()) != n) return false;
    } else {
      block.assign(body, static_cast<size_t>(first + sent), n);
    }
    if (reply.chunked) {
      char size_line[32];
      // The chunk size is written in hexadecimal: 4096 bytes are announced as "1000".
      std::snprintf(size_line, sizeof size_line, "%zx\r\n", n);
      block.insert(0, size_line);
      block += "\r\n";
    }
    if (!send_all(fd, block)) return false;
    sent += n;
    if (reply.close_after && sent >= *reply.close_after) return false;
    // No pause follows the last piece, so the reply ends as soon as its data is out.
    if (reply.drip_bytes > 0 && sent < length && !pause_for(reply.drip_interval)) return false;
  }
  // Matters for an empty body with a limit of 0, where the loop never ran: the close comes before
  // the final chunk.
  if (reply.close_after && sent >= *reply.close_after) return false;
  if (reply.chunked && !send_all(fd, "0\r\n\r\n")) return false;
  return !reply.close_connection;
}

}  // namespace kr::test
