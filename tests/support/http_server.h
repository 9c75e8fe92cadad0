#pragma once

// A small HTTP/1.1 server on 127.0.0.1 (ephemeral port) for tests and benchmarks: canned
// answers and files per path, recorded requests, and the misbehaviour real providers show
// (gzip, chunked bodies, redirects, slow heads, dripping bodies, a close in mid-body).
// Plain sockets, one thread per connection, keep-alive honoured.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace kr::test {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
  std::string method;
  std::string target;  // as sent: path and query
  std::string path;    // before the '?', not decoded
  std::string query;   // after the '?', not decoded
  HeaderList headers;
  std::string body;

  // First header with this name, compared without regard to ASCII case.
  std::optional<std::string> header(std::string_view name) const;
  // A query parameter, percent-decoded ('+' as a space); the first one of that name.
  std::optional<std::string> param(std::string_view name) const;
  // Every query parameter in order, decoded.
  std::vector<std::pair<std::string, std::string>> params() const;
};

// One answer and how to misbehave while sending it.
struct Reply {
  int status = 200;
  std::string content_type = "text/plain; charset=utf-8";  // empty: no Content-Type header
  HeaderList headers;                                      // sent after the standard ones
  std::string body;
  std::optional<std::filesystem::path> file;  // the body is this file's content (read in blocks)

  bool gzip = false;             // compress the body and send Content-Encoding: gzip
  std::string content_encoding;  // sent as is when the body is already encoded (e.g. a .gz file)
  bool chunked = false;          // Transfer-Encoding: chunked
  size_t chunk_size = 4096;      // bytes per chunk when chunked
  bool ranges = true;            // honour Range on a plain 200 answer

  std::chrono::milliseconds head_delay{0};     // wait before sending anything
  bool never_answer = false;                   // read the request, then stay silent until stopped
  size_t drip_bytes = 0;                       // >0: send the body this many bytes at a time ...
  std::chrono::milliseconds drip_interval{0};  // ... with this pause between pieces
  std::optional<uint64_t> close_after;         // close the connection after this many body bytes
  bool close_connection = false;               // send Connection: close and close after the answer

  static Reply text(std::string body, std::string content_type = "text/plain; charset=utf-8");
  static Reply status_only(int status, std::string body = {});
  static Reply redirect(std::string location, int status = 302);
  static Reply from_file(std::filesystem::path file, std::string content_type = "application/octet-stream");
};

using Handler = std::function<Reply(const HttpRequest&)>;

class HttpServer {
 public:
  // Starts listening at once on 127.0.0.1 with a port the system picks.
  HttpServer();
  // The same on a fixed port (0: the system picks); throws when the port is taken.
  explicit HttpServer(uint16_t port);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  uint16_t port() const { return port_; }
  std::string base_url() const;                    // "http://127.0.0.1:PORT"
  std::string url(std::string_view target) const;  // base_url() + target ("/x?y=1")

  // Routes match the path exactly (without the query); a later route for a path replaces the earlier.
  void route(std::string path, Reply reply);
  void route(std::string path, Handler handler);
  // Everything under a path prefix ("/files/") served from a folder; ".." never leaves it.
  void serve_dir(std::string prefix, std::filesystem::path dir);
  // The answer for paths without a route: 404 by default.
  void fallback(Handler handler);

  std::vector<HttpRequest> requests() const;
  size_t request_count() const;
  size_t request_count(std::string_view path) const;
  std::optional<HttpRequest> last_request() const;
  void clear_requests();
  // Connections accepted so far (to check that a client reuses its connection).
  size_t connection_count() const { return connections_accepted_.load(); }

  // Closes the listener and every open connection and waits for their threads.
  void stop();

 private:
  void accept_loop();
  void serve_connection(int fd);
  Reply answer_for(const HttpRequest& request);
  bool send_reply(int fd, const HttpRequest& request, Reply reply);
  // Sleeps, returning false when the server is stopping.
  bool pause_for(std::chrono::milliseconds d);

  int listen_fd_ = -1;
  uint16_t port_ = 0;
  std::thread acceptor_;
  std::atomic<bool> stopping_{false};
  std::atomic<size_t> connections_accepted_{0};

  mutable std::mutex mutex_;
  std::condition_variable stop_cv_;
  std::map<std::string, Handler, std::less<>> routes_;
  std::vector<std::pair<std::string, std::filesystem::path>> dirs_;
  Handler fallback_;
  std::vector<HttpRequest> requests_;
  std::vector<int> open_fds_;
  std::vector<std::thread> workers_;
};

// gzip (RFC 1952) of a text, for fixtures.
std::string gzip_compress(std::string_view data);

}  // namespace kr::test
