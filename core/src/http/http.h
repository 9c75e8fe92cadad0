#pragma once

// The one HTTP client of the library layer (libcurl underneath). One client holds one
// connection that later requests to the same host reuse.

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"
#include "base/reader.h"

namespace kr::http {

using Headers = std::vector<std::pair<std::string, std::string>>;

inline constexpr std::string_view kUserAgent = "KORVANTE Desktop";

// Too little progress for too long, over the time a transfer spends waiting on the network (time its reader
// spends elsewhere is not counted): fewer than `bytes_per_second` on average over any `window`; or, over the
// whole body, more time than `floor` and a second for each `average_bytes_per_second` that arrived, so that a
// provider just above the window's rate still ends in a time a person can wait for. Zero is off.
struct LowSpeed {
  uint64_t bytes_per_second = 0;
  std::chrono::milliseconds window{0};
  uint64_t average_bytes_per_second = 0;
  std::chrono::milliseconds floor{0};
};

// A LowSpeed rule's measure of one body, told the time it has waited on the network and the bytes it brought.
class LowSpeedMeter {
 public:
  explicit LowSpeedMeter(LowSpeed rule) : rule_(rule) {}
  // How the body breaks the rule now, in words, or none while it keeps it.
  std::optional<std::string> too_slow(std::chrono::milliseconds waited, uint64_t bytes);

 private:
  LowSpeed rule_;
  std::chrono::milliseconds window_from_{0};
  uint64_t window_bytes_ = 0;
};

// The rule of every fetch of a list, a guide or a feed: a provider that trickles its answer is given up.
inline constexpr LowSpeed kListLowSpeed{1024, std::chrono::milliseconds(60'000), 8192,
                                        std::chrono::milliseconds(120'000)};
// kListLowSpeed, or what a test set in its place.
LowSpeed list_low_speed();
void set_list_low_speed_for_tests(std::optional<LowSpeed> rule);

// How the description of a transfer given up under its LowSpeed rule begins.
inline constexpr std::string_view kTooSlow = "too slow: ";
// How the description of an answer whose head holds a line too long to read, or is too long as a whole, begins.
inline constexpr std::string_view kHeadTooLarge = "header too large: ";
// The heads of one exchange (its redirects' too), below libcurl's own 300 KiB so that the cause is ours to say.
inline constexpr uint64_t kMaxHeadBytes = 256 * 1024;

// Every limit of a client; zero means no limit.
struct Limits {
  std::chrono::milliseconds total{0};    // the whole exchange, body included
  std::chrono::milliseconds connect{0};  // establishing the connection
  std::chrono::milliseconds head{0};     // from the request until the status line and headers
  std::chrono::milliseconds stall{0};    // no body byte for this long
  uint64_t max_body = 0;                 // bytes of a body read whole
  int max_redirects = 10;
  LowSpeed low_speed{};  // of the body
};

struct ClientOptions {
  std::string user_agent = std::string(kUserAgent);
  Limits limits;
  Headers headers;  // sent with every request
  // Asked while a request waits on the network (at least every 200 ms); true ends it as a failure. Lets a
  // stop request end a stalled transfer.
  std::function<bool()> cancelled;
};

// Why a request failed. `description` is the one-line text shown after "network: ".
struct Failure {
  enum class Kind {
    Status,
    Timeout,
    TooSlow,
    Connect,
    Resolve,
    Tls,
    Redirects,
    BodyLimit,
    HeadTooLarge,
    BadUrl,
    Malformed,
    Cancelled,
    Other
  };
  Kind kind = Kind::Other;
  uint16_t status = 0;  // for Kind::Status
  std::string description;
};

template <class T>
using HttpResult = std::expected<T, Failure>;

struct Response {
  uint16_t status = 0;
  Headers headers;  // of the final response, names as sent
  std::string body;
  std::string final_url;
  // First header with this name, compared without regard to ASCII case.
  std::optional<std::string> header(std::string_view name) const;
};

// A response whose body is read at the caller's pace.
class BodyStream : public ByteReader {
 public:
  virtual uint16_t status() const = 0;
  virtual const Headers& headers() const = 0;
  // The address of the final answer, after redirects.
  virtual std::string final_url() const = 0;
  std::optional<std::string> header(std::string_view name) const;
};

class Client {
 public:
  explicit Client(ClientOptions options = {});
  ~Client();
  Client(Client&&) noexcept;
  Client& operator=(Client&&) noexcept;

  // GET with the body read whole. A final status of 400 or above is a Status failure.
  HttpResult<Response> get(std::string_view url, const Headers& extra = {});
  // GET returning once the head has arrived; the body is pulled through the stream.
  HttpResult<std::unique_ptr<BodyStream>> open(std::string_view url, const Headers& extra = {});
  // POST of `body` with the body of the answer read whole. Every final status comes back as a response for
  // the caller to judge; only a transport failure (or a body over the limit) is a failure.
  HttpResult<Response> post(std::string_view url, std::string_view body, std::string_view content_type,
                            const Headers& extra = {});

  const ClientOptions& options() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// 401 and 403 are LoginRefused; every other failure is Network with its description.
CoreError map_fetch_error(const Failure& failure);

// A body read whole as its Content-Encoding (gzip, every member of it, or deflate) unpacks it, within
// `max_body` bytes once unpacked (0: no cap); one without an encoding as it is.
HttpResult<std::string> unpack_body(const Headers& headers, std::string body, uint64_t max_body);

// Replaces the user name and password of an account wherever they appear in a URL or text
// (plain and percent-encoded), and any userinfo part of a URL, before it is printed or shown.
std::string mask_credentials(std::string_view text, const std::vector<std::string>& secrets = {});

}  // namespace kr::http
