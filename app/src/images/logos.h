#pragma once
// Image caches: a URL becomes a picture scaled to the size the UI shows it at, fetched at most once per run,
// kept on disk for later runs, and handed to the UI thread without ever blocking it.

#include <QImage>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kr {

class HandBack;
class WorkerRegistry;

inline constexpr uint64_t kImageBodyLimit = 3 * 1024 * 1024;

// The body of a GET of `url`, or none on any failure (status, time, more than kImageBodyLimit bytes).
using ImageFetch = std::function<std::optional<std::string>(const std::string& url)>;
ImageFetch http_image_fetch();

// 64-bit FNV-1a of the URL's bytes as 16 hex digits and ".png".
std::string image_cache_file_name(std::string_view url);
// Fits the picture into the box, never enlarging it; the aspect ratio is kept.
QImage scale_into_box(const QImage& image, int box_width, int box_height);

class ImageCache {
 public:
  // A closable first-in first-out queue of URLs shared by the cache and its loader threads.
  struct Queue {
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<std::string> urls;
    bool closed = false;
    bool push(std::string url);
    std::optional<std::string> pop();
    void close();
  };

  // UI thread only. `number` is the cache's place in the UI thread's registry.
  ImageCache(size_t number, std::shared_ptr<Queue> queue) : number_(number), queue_(std::move(queue)) {}
  ~ImageCache();

  size_t number() const { return number_; }
  // The picture when it has arrived, else none; queues the URL the first time it is asked for.
  std::optional<QImage> get(const std::string& url);
  void on_image_loaded(std::function<void(const std::string& url)> listener);
  void store_loaded_image(const std::string& url, std::optional<QImage> picture);
  // Ends the loader threads once they finish what they hold.
  void close() { queue_->close(); }

 private:
  size_t number_;
  std::shared_ptr<Queue> queue_;
  std::map<std::string, std::optional<QImage>> loaded_;
  std::set<std::string> requested_;
  std::vector<std::function<void(const std::string&)>> listeners_;
};

// Starts a cache with its three loader threads (kept in `workers`) and registers it on the UI thread.
std::shared_ptr<ImageCache> start_image_cache(const std::filesystem::path& folder, int width, int height,
                                              ImageFetch fetch, std::shared_ptr<HandBack> handback,
                                              WorkerRegistry& workers);

// The posted end of a loader: hands the result to the registered cache with that number.
void deliver_loaded_image(size_t cache_number, const std::string& url, std::optional<QImage> picture);

}  // namespace kr
