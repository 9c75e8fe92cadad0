/*
 * Serves the ad feed, the ad pictures and the report address from a local HTTP server, with
 * answers that a test can change while it runs. The setters write the scripted state and the feed
 * and report handlers read it, under one mutex. Calls are not recorded here: the counts and lists
 * are picked out of the server's own record by path.
 */
#include "support/fake_ads.h"

namespace kr::test {

FakeAdsService::FakeAdsService() {
  server_.route("/storage/v1/object/public/feed/v1/feed.json", [this](const HttpRequest& request) {
    std::lock_guard lock(mutex_);
    // The mode is looked at before the tag, so a scripted failure also answers a request whose tag
    // matches.
    switch (mode_) {
      case FeedMode::NotFound:
        return Reply::status_only(404);
      case FeedMode::ServerError:
        return Reply::status_only(500);
      case FeedMode::Malformed:
        return Reply::text("{\"ads\": [", "application/json");
      // The filler alone is 16 bytes more than 10 MiB, and the JSON is well formed, so only its
      // size can be the reason to refuse it.
      case FeedMode::Oversized:
        return Reply::text("{\"x\":\"" + std::string(10 * 1024 * 1024 + 16, 'a') + "\"}", "application/json");
      case FeedMode::Normal:
        break;
    }
    // Without a tag there is no 304, whatever the request brings along.
    if (!etag_.empty() && request.header("If-None-Match") == etag_) return Reply::status_only(304);
    Reply reply = Reply::text(feed_, "application/json");
    if (!etag_.empty()) reply.headers.emplace_back("ETag", etag_);
    return reply;
  });
  // The body of a report is not looked at; a test reads it through reports().
  server_.route("/rest/v1/rpc/report_ad_stats", [this](const HttpRequest&) {
    std::lock_guard lock(mutex_);
    return Reply::status_only(report_status_);
  });
}

void FakeAdsService::set_feed(std::string body, std::string etag) {
  // Feed and tag change under one lock, so no request gets the new feed with the old tag.
  std::lock_guard lock(mutex_);
  feed_ = std::move(body);
  etag_ = std::move(etag);
}

void FakeAdsService::set_feed_mode(FeedMode mode) {
  std::lock_guard lock(mutex_);
  mode_ = mode;
}

void FakeAdsService::set_report_status(int status) {
  std::lock_guard lock(mutex_);
  report_status_ = status;
}

void FakeAdsService::add_picture(const std::string& name, std::string bytes, std::string content_type) {
  Reply reply;
  reply.content_type = std::move(content_type);
  reply.body = std::move(bytes);
  server_.route("/pictures/" + name, reply);
}

size_t FakeAdsService::feed_requests() const {
  return server_.request_count("/storage/v1/object/public/feed/v1/feed.json");
}

std::vector<HttpRequest> FakeAdsService::feed_calls() const {
  std::vector<HttpRequest> out;
  for (HttpRequest& r : server_.requests())
    if (r.path == "/storage/v1/object/public/feed/v1/feed.json") out.push_back(std::move(r));
  return out;
}

std::vector<HttpRequest> FakeAdsService::reports() const {
  std::vector<HttpRequest> out;
  for (HttpRequest& r : server_.requests())
    if (r.path == "/rest/v1/rpc/report_ad_stats") out.push_back(std::move(r));
  return out;
}

nlohmann::json eligible_ad(const std::string& id, const std::vector<std::string>& placements,
                           const std::string& picture_url) {
  // The id runs through the texts and the link, so a test can tell which ad it sees: id "a" gives
  // "Headline a".
  return nlohmann::json{{"id", id},
                        {"placements", placements},
                        {"platforms", {"desktop"}},
                        {"stores", {"web"}},
                        {"advertiser", "Maker " + id},
                        {"headline", "Headline " + id},
                        {"body", "Body " + id},
                        {"image", picture_url},
                        {"poster", picture_url},
                        {"linkUrl", "https://www.example.org/" + id + "/"},
                        {"seconds", 8}};
}

}  // namespace kr::test
