#pragma once
// The hosted ad service on loopback: the feed with an entity tag (304 to a matching If-None-Match), scripted
// broken answers, the ad pictures, and a report endpoint that records every call and answers as told.

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/http_server.h"

namespace kr::test {

class FakeAdsService {
 public:
  enum class FeedMode { Normal, NotFound, ServerError, Malformed, Oversized };

  FakeAdsService();

  std::string feed_url() const { return server_.url("/storage/v1/object/public/feed/v1/feed.json"); }
  std::string report_url() const { return server_.url("/rest/v1/rpc/report_ad_stats"); }
  std::string picture_url(const std::string& name) const { return server_.url("/pictures/" + name); }
  HttpServer& server() { return server_; }

  // An empty tag sends no ETag header.
  void set_feed(std::string body, std::string etag = "\"v1\"");
  void set_feed_mode(FeedMode mode);
  void set_report_status(int status);
  void add_picture(const std::string& name, std::string bytes, std::string content_type = "image/png");

  size_t feed_requests() const;
  std::vector<HttpRequest> feed_calls() const;
  std::vector<HttpRequest> reports() const;

 private:
  HttpServer server_;
  mutable std::mutex mutex_;
  std::string feed_;
  std::string etag_;
  FeedMode mode_ = FeedMode::Normal;
  int report_status_ = 200;
};

// One ad of the feed that every rule lets through for `placements` in test mode (http pictures and link).
nlohmann::json eligible_ad(const std::string& id, const std::vector<std::string>& placements,
                           const std::string& picture_url);

}  // namespace kr::test
