/*
 * Loads pictures by URL on worker threads and keeps the results for the UI thread. ImageCache::get
 * queues an unknown URL, a loader takes it from the shared queue, and load_one reads it from disk
 * or fetches, scales and saves it. The result travels back through the HandBack to
 * deliver_loaded_image, which finds the cache by number and stores it there. The queue is the only
 * part of the cache the loaders touch, and its mutex guards it.
 */
#include "images/logos.h"

#include <QFile>
#include <cmath>

#include "http/http.h"
#include "spine/handback.h"
#include "spine/slots.h"

namespace kr {

ImageFetch http_image_fetch() {
  return [](const std::string& url) -> std::optional<std::string> {
    // One client per call keeps the loader threads independent of each other.
    http::ClientOptions options;
    options.limits.total = std::chrono::seconds(15);
    options.limits.max_body = kImageBodyLimit;
    http::Client client(options);
    auto response = client.get(url);
    if (!response || response->body.size() > kImageBodyLimit) return std::nullopt;
    return std::move(response->body);
  };
}

std::string image_cache_file_name(std::string_view url) {
  uint64_t hash = 0xcbf29ce484222325ULL;
  for (unsigned char c : url) {
    // The unsigned char keeps bytes above 0x7F from being sign-extended into the hash, and the
    // multiplication wraps at 64 bits. A changed step would give other names, and files already on
    // disk would no longer be found.
    hash ^= c;
    hash *= 0x100000001b3ULL;
  }
  char name[32];
  std::snprintf(name, sizeof name, "%016llx.png", static_cast<unsigned long long>(hash));
  return name;
}

QImage scale_into_box(const QImage& image, int box_width, int box_height) {
  const int w = image.width(), h = image.height();
  if (w <= box_width && h <= box_height) return image;
  // The smaller ratio makes both sides fit: 400x100 in a 100x50 box has ratios 0.25 and 0.5 and
  // becomes 100x25.
  const double factor = std::min(static_cast<double>(box_width) / w, static_cast<double>(box_height) / h);
  // A very flat or narrow picture could round to zero pixels on one side, so each side is at least
  // 1.
  const int nw = std::max(1, static_cast<int>(std::lround(w * factor)));
  const int nh = std::max(1, static_cast<int>(std::lround(h * factor)));
  return image.scaled(nw, nh, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

bool ImageCache::Queue::push(std::string url) {
  std::lock_guard lock(mutex);
  if (closed) return false;
  urls.push_back(std::move(url));
  ready.notify_one();
  return true;
}

std::optional<std::string> ImageCache::Queue::pop() {
  std::unique_lock lock(mutex);
  ready.wait(lock, [this] { return closed || !urls.empty(); });
  // Closing wins over waiting work: URLs still in the queue are dropped.
  if (closed) return std::nullopt;
  std::string url = std::move(urls.front());
  urls.pop_front();
  return url;
}

void ImageCache::Queue::close() {
  std::lock_guard lock(mutex);
  closed = true;
  // Each waiting loader has to wake and see the flag, so one notification would not be enough.
  ready.notify_all();
}

// Lets the loaders leave pop. They share ownership of the queue, so it outlives the cache while
// they finish.
ImageCache::~ImageCache() { close(); }

std::optional<QImage> ImageCache::get(const std::string& url) {
  // An entry without a picture is a finished load that failed. Its URL also stays in requested_,
  // so it is not queued again during the life of this cache.
  if (auto it = loaded_.find(url); it != loaded_.end()) return it->second;
  if (requested_.insert(url).second) queue_->push(url);
  return std::nullopt;
}

void ImageCache::on_image_loaded(std::function<void(const std::string&)> listener) {
  listeners_.push_back(std::move(listener));
}

void ImageCache::store_loaded_image(const std::string& url, std::optional<QImage> picture) {
  const bool arrived = picture.has_value();
  // Failures are recorded as well, but listeners hear only of pictures that arrived.
  loaded_[url] = std::move(picture);
  if (!arrived) return;
  // A copy, so that a listener may look pictures up while the list is walked.
  const auto listeners = listeners_;
  for (const auto& l : listeners) l(url);
}

namespace {

std::optional<QImage> load_one(const std::filesystem::path& folder, int width, int height, const ImageFetch& fetch,
                               const std::string& url) {
  const QString path = QString::fromStdString((folder / image_cache_file_name(url)).string());
  QImage from_disk;
  // The file on disk was saved after scaling, so it is returned without scaling again. The box
  // size is not part of the file name, so caches of different sizes need different folders.
  if (from_disk.load(path)) return from_disk.convertToFormat(QImage::Format_RGBA8888);
  if (!url.starts_with("http://") && !url.starts_with("https://")) return std::nullopt;
  auto body = fetch(url);
  if (!body || body->size() > kImageBodyLimit) return std::nullopt;
  QImage decoded = QImage::fromData(reinterpret_cast<const uchar*>(body->data()), static_cast<int>(body->size()));
  if (decoded.isNull()) return std::nullopt;
  QImage scaled = scale_into_box(decoded, width, height);
  scaled.save(path, "PNG");  // a failed write only means the next run downloads it again
  return scaled.convertToFormat(QImage::Format_RGBA8888);
}

}  // namespace

std::shared_ptr<ImageCache> start_image_cache(const std::filesystem::path& folder, int width, int height,
                                              ImageFetch fetch, std::shared_ptr<HandBack> handback,
                                              WorkerRegistry& workers) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);  // ignored: pictures still arrive, only uncached
  const size_t number = image_cache_count();
  auto queue = std::make_shared<ImageCache::Queue>();
  for (int i = 0; i < 3; ++i) {
    // The loaders capture the queue and the cache's number, not the cache itself, so a running
    // thread does not keep the cache alive.
    workers.start("image loader " + folder.filename().string(), [=] {
      while (auto url = queue->pop()) {
        auto picture = load_one(folder, width, height, fetch, *url);
        handback->post(
            [number, url = *url, picture = std::move(picture)] { deliver_loaded_image(number, url, picture); });
      }
    });
  }
  auto cache = std::make_shared<ImageCache>(number, queue);
  register_image_cache(cache);
  return cache;
}

void deliver_loaded_image(size_t cache_number, const std::string& url, std::optional<QImage> picture) {
  // A result whose number no longer leads to a cache is dropped.
  if (auto cache = registered_image_cache(cache_number)) cache->store_loaded_image(url, std::move(picture));
}

}  // namespace kr
