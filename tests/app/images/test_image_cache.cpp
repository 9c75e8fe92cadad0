// Image caches: names on disk, the scaling rule, one queueing per URL, and the loader threads end to end
// with a fetch the test controls.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <atomic>
#include <map>
#include <mutex>

#include "images/logos.h"
#include "spine/handback.h"
#include "spine/slots.h"
#include "support/temp_dir.h"

namespace kr {
namespace {

// Exercises the image cache from pure functions up to real loader threads. File naming and scaling
// are checked directly; the fixture then starts a cache over a temporary directory with a fetch
// that answers from a map and records each URL it is asked for. A `get` that finds nothing returns
// empty, and the picture arrives later while the test pumps Qt events. Tests therefore ask, wait,
// and then compare the picture, the listener calls and the recorded fetches.
TEST(ImageCacheNames, Fnv1aHex) {
  EXPECT_EQ(image_cache_file_name("abc"), "e71fa2190541574b.png");
  // With no bytes to mix in, the 64-bit hash keeps its starting value, so even empty text gives a
  // full 16-digit name.
  EXPECT_EQ(image_cache_file_name(""), "cbf29ce484222325.png");
}

// One factor serves both sides, the smallest of bw/w, bh/h and 1. For 1000x500 in 300x450 that is
// 0.3, giving 300x150. For 1x10000 in 112x84 it is 0.0084, which would shrink the width to
// nothing, so a side is kept at 1 pixel or more.
TEST(ImageCacheScaling, FitsTheBoxWithoutEnlarging) {
  struct Case {
    int w, h, bw, bh, ew, eh;
  };
  const std::vector<Case> cases = {{600, 900, 300, 450, 300, 450},
                                   {1000, 500, 300, 450, 300, 150},
                                   {200, 100, 300, 450, 200, 100},
                                   {1, 10000, 112, 84, 1, 84},
                                   {10000, 1, 112, 84, 112, 1}};
  for (const auto& c : cases) {
    QImage in(c.w, c.h, QImage::Format_RGBA8888);
    in.fill(Qt::blue);
    const QImage out = scale_into_box(in, c.bw, c.bh);
    EXPECT_EQ(out.size(), QSize(c.ew, c.eh)) << c.w << "x" << c.h;
  }
}

std::string png_bytes(int w, int h) {
  QImage img(w, h, QImage::Format_RGBA8888);
  img.fill(QColor(200, 10, 10));
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  img.save(&buffer, "PNG");
  return data.toStdString();
}

class ImageCacheRun : public testing::Test {
 protected:
  // The fetch lambda uses this fixture's `mutex_` and `fetched_`, so the loaders are closed and
  // joined here, before the members are destroyed. `cache_` is null if a test never reached
  // `start`.
  void TearDown() override {
    handback_->switch_off();
    if (cache_) cache_->close();
    workers_.join_all(std::chrono::seconds(5));
    clear_ui_slots();
  }
  void start(std::map<std::string, std::string> bodies) {
    // Holds its own copy of the map, and records the URL before looking it up, so failed fetches
    // are counted too.
    auto fetch = [this, bodies](const std::string& url) -> std::optional<std::string> {
      std::lock_guard lock(mutex_);
      fetched_.push_back(url);
      auto it = bodies.find(url);
      return it == bodies.end() ? std::nullopt : std::optional(it->second);
    };
    cache_ = start_image_cache(dir_.path() / "posters", 300, 450, fetch, handback_, workers_);
  }
  // Gives up after five seconds without failing the test, so callers must check the result
  // themselves. It pumps events instead of sleeping because `context_`, which the hand-back is
  // built on, belongs to this thread.
  void wait_for(const std::function<bool()>& done) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  std::vector<std::string> fetched() {
    std::lock_guard lock(mutex_);
    return fetched_;
  }

  test::TempDir dir_;
  QObject context_;
  // Takes the address of `context_`, which must stay declared above it.
  std::shared_ptr<HandBack> handback_ = HandBack::create(&context_);
  WorkerRegistry workers_;
  std::shared_ptr<ImageCache> cache_;
  std::mutex mutex_;
  std::vector<std::string> fetched_;
};

TEST_F(ImageCacheRun, LoadsOnceScalesStoresAndTellsListeners) {
  const std::string url = "http://127.0.0.1/poster.png";
  start({{url, png_bytes(600, 900)}});
  std::vector<std::string> told;
  cache_->on_image_loaded([&](const std::string& u) { told.push_back(u); });
  EXPECT_EQ(cache_->get(url), std::nullopt);
  // Asked again while the first load is pending; the single entry in `fetched()` below shows it
  // was not queued twice.
  EXPECT_EQ(cache_->get(url), std::nullopt);
  wait_for([&] { return !told.empty(); });
  ASSERT_EQ(told, std::vector<std::string>{url});
  auto picture = cache_->get(url);
  ASSERT_TRUE(picture.has_value());
  EXPECT_EQ(picture->size(), QSize(300, 450));
  EXPECT_EQ(fetched(), std::vector<std::string>{url});
  // The scaled copy is on disk for the next run.
  QImage on_disk;
  EXPECT_TRUE(on_disk.load(QString::fromStdString((dir_.path() / "posters" / image_cache_file_name(url)).string())));
  EXPECT_EQ(on_disk.size(), QSize(300, 450));
}

TEST_F(ImageCacheRun, FailuresAreNotRetriedAndCallNoListener) {
  start({{"http://127.0.0.1/not-a-picture", "<html>nope</html>"}});
  int told = 0;
  cache_->on_image_loaded([&](const std::string&) { ++told; });
  // Only the first two reach the fetch. The upper-case scheme is refused like `ftp` and the empty
  // text, so the scheme check is case-sensitive.
  for (const std::string url : {"http://127.0.0.1/missing", "http://127.0.0.1/not-a-picture", "HTTP://127.0.0.1/caps",
                                "ftp://host/x.png", ""}) {
    EXPECT_EQ(cache_->get(url), std::nullopt);
  }
  // A fetch is recorded when it begins, before its failure is known, hence the further pumping
  // below.
  wait_for([&] { return fetched().size() >= 2; });
  // Let the failures be stored, then ask again.
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_EQ(cache_->get("http://127.0.0.1/missing"), std::nullopt);
  while (t.elapsed() < 500) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_EQ(told, 0);
  // Only the two http addresses went to the network, once each.
  auto f = fetched();
  // The loader threads may fetch the two in either order.
  std::sort(f.begin(), f.end());
  EXPECT_EQ(f, (std::vector<std::string>{"http://127.0.0.1/missing", "http://127.0.0.1/not-a-picture"}));
}

TEST_F(ImageCacheRun, DiskFileIsServedAsStoredWithoutTheNetwork) {
  const std::string url = "http://127.0.0.1/big.png";
  // `QImage::save` does not create directories, and the cache that would use this one has not
  // started yet.
  std::filesystem::create_directories(dir_.path() / "posters");
  QImage stored(500, 500, QImage::Format_RGBA8888);  // larger than the box: a disk hit is not scaled again
  stored.fill(Qt::green);
  ASSERT_TRUE(stored.save(QString::fromStdString((dir_.path() / "posters" / image_cache_file_name(url)).string())));
  // With no bodies every fetch fails, so a picture can only come from the disk.
  start({});
  cache_->get(url);
  std::optional<QImage> picture;
  wait_for([&] { return (picture = cache_->get(url)).has_value(); });
  ASSERT_TRUE(picture.has_value());
  EXPECT_EQ(picture->size(), QSize(500, 500));
  EXPECT_TRUE(fetched().empty());
}

TEST_F(ImageCacheRun, CachesAreNumberedInStartOrder) {
  start({});
  auto second = start_image_cache(
      dir_.path() / "backdrops", 960, 540, [](const std::string&) { return std::nullopt; }, handback_, workers_);
  EXPECT_EQ(cache_->number(), 0u);
  EXPECT_EQ(second->number(), 1u);
  EXPECT_EQ(image_cache_count(), 2u);
  // `TearDown` closes only `cache_`, so this one must be closed here before the workers are
  // joined.
  second->close();
}

}  // namespace
}  // namespace kr
