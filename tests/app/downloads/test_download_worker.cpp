/*
 * Runs a download transfer against a local HTTP server and checks three things: the returned
 * outcome, the file left on disk and, in places, the Range header that was sent. The fixture
 * serves one patterned body, and tests seed a partial file, register a misbehaving reply or set
 * shared flags before calling the transfer. The output path and the atomic cells outlive a single
 * call, so a second run in the same test continues from the state the first one left.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "downloads/download_worker.h"
#include "support/http_server.h"
#include "support/small_disk.h"
#include "support/temp_dir.h"

namespace kr::test {
namespace {

std::string film_bytes(size_t n) {
  std::string s(n, '\0');
  // The pattern repeats every 251 bytes, so offsets such as 400, 500 and 1,000,000 hold different
  // bytes from offset 0, and data written at the wrong place shows up in a comparison.
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7919) % 251);
  return s;
}

std::string read_all(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class DownloadWorkerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    film_ = film_bytes(3'000'000);
    std::ofstream(dir_.file("film.bin"), std::ios::binary) << film_;
    server_.route("/film.mkv", Reply::from_file(dir_.file("film.bin"), "video/x-matroska"));
  }
  DownloadOutcome run(const std::string& path = "/film.mkv") {
    return run_download_transfer(7, server_.url(path), out_, cells_);
  }
  void seed(size_t n) { std::ofstream(out_, std::ios::binary) << film_.substr(0, n); }

  // Must be declared before out_, whose initializer calls dir_.file().
  TempDir dir_;
  HttpServer server_;
  std::string film_;
  std::filesystem::path out_ = dir_.file("out.mkv");
  DownloadCells cells_{std::make_shared<std::atomic<uint64_t>>(0), std::make_shared<std::atomic<uint64_t>>(0),
                       std::make_shared<std::atomic<bool>>(false), std::make_shared<std::atomic<bool>>(false)};
};

TEST_F(DownloadWorkerTest, AFreshDownloadWritesTheWholeBody) {
  const DownloadOutcome o = run();
  // The streamed message is evaluated only when the expectation fails, so the empty optional is
  // not dereferenced on success.
  EXPECT_FALSE(o.error) << *o.error;
  EXPECT_FALSE(o.paused);
  EXPECT_EQ(o.bytes, film_.size());
  EXPECT_EQ(o.total, film_.size());
  EXPECT_EQ(read_all(out_), film_);
  EXPECT_FALSE(server_.last_request()->header("Range"));
}

TEST_F(DownloadWorkerTest, APartialFileIsResumedFromItsSize) {
  seed(1'000'000);
  const DownloadOutcome o = run();
  EXPECT_FALSE(o.error) << *o.error;
  EXPECT_EQ(server_.last_request()->header("Range"), "bytes=1000000-");
  EXPECT_EQ(o.bytes, film_.size());
  EXPECT_EQ(o.total, film_.size());
  EXPECT_EQ(read_all(out_), film_);
}

TEST_F(DownloadWorkerTest, AProviderThatIgnoresTheRangeStartsOver) {
  Reply whole = Reply::from_file(dir_.file("film.bin"));
  // The reply carries the whole body despite the 500 bytes on disk; appending it would give
  // 3,000,500 bytes.
  whole.ranges = false;
  server_.route("/whole", whole);
  seed(500);
  const DownloadOutcome o = run("/whole");
  EXPECT_FALSE(o.error) << *o.error;
  EXPECT_EQ(o.bytes, film_.size());
  EXPECT_EQ(read_all(out_), film_);
}

TEST_F(DownloadWorkerTest, ARefusedRangeFailsAndKeepsTheCounters) {
  // The file is already complete, so resuming asks for offset 3,000,000 while the last valid one
  // is 2,999,999.
  seed(film_.size());
  cells_.bytes->store(film_.size());
  cells_.total->store(film_.size());
  const DownloadOutcome o = run();
  EXPECT_EQ(o.error, "The provider answered 416");
  EXPECT_EQ(o.bytes, film_.size());
  EXPECT_EQ(o.total, film_.size());
  EXPECT_EQ(read_all(out_), film_);
}

TEST_F(DownloadWorkerTest, WithoutALengthTheTotalStaysUnknown) {
  Reply chunked = Reply::text(film_.substr(0, 100'000), "video/mp4");
  chunked.chunked = true;
  server_.route("/chunked", chunked);
  const DownloadOutcome o = run("/chunked");
  EXPECT_FALSE(o.error);
  EXPECT_EQ(o.bytes, 100'000u);
  // Zero stands for an unknown total, since a chunked reply declares no length.
  EXPECT_EQ(o.total, 0u);
}

TEST_F(DownloadWorkerTest, ABodyShorterThanItsLengthIsAFailureThatCanResume) {
  Reply cut = Reply::from_file(dir_.file("film.bin"));
  cut.close_after = 1'200'000;
  server_.route("/cut", cut);
  const DownloadOutcome o = run("/cut");
  ASSERT_TRUE(o.error);
  EXPECT_EQ(o.total, film_.size());
  // Compared with the file's real size, not with 1,200,000, because the count must match what
  // reached the disk for the next run to resume correctly.
  EXPECT_EQ(o.bytes, std::filesystem::file_size(out_));
  EXPECT_EQ(read_all(out_), film_.substr(0, o.bytes));
  const DownloadOutcome again = run();
  EXPECT_FALSE(again.error);
  EXPECT_EQ(read_all(out_), film_);
}

// A download that meets a full disk says so and leaves no part of itself behind to take the room.
TEST_F(DownloadWorkerTest, ADownloadThatMeetsAFullDiskSaysSoAndLeavesNoFile) {
  const auto folder = dir_.file("Downloads");
  std::filesystem::create_directories(folder);
  // 256 KiB is far below the 3,000,000-byte body, so the transfer runs out of room midway.
  SmallDisk disk(folder, 256 * 1024);
  if (!disk.mounted()) GTEST_SKIP() << "a small file system needs root here";
  out_ = folder / "film.mkv";
  const DownloadOutcome o = run();
  EXPECT_EQ(o.error, "The disk is full, so the download stopped; make room, then try again");
  EXPECT_FALSE(o.paused);
  EXPECT_EQ(o.bytes, 0u);
  EXPECT_FALSE(std::filesystem::exists(out_));
}

TEST_F(DownloadWorkerTest, APartThatDoesNotContinueTheFileIsNeverAppended) {
  server_.route("/wrong", [&](const HttpRequest&) {
    Reply r = Reply::text(film_.substr(0, 1000), "video/mp4");
    r.status = 206;
    r.ranges = false;
    // The part starts at 0 while the file already holds 400 bytes; appending it would duplicate
    // the beginning.
    r.headers = {{"Content-Range", "bytes 0-999/3000000"}};
    return r;
  });
  seed(400);
  const DownloadOutcome o = run("/wrong");
  EXPECT_EQ(o.error, "The provider sent a part that does not continue the file; try again later.");
  EXPECT_EQ(read_all(out_), film_.substr(0, 400));
}

TEST_F(DownloadWorkerTest, StopEndsAStalledTransferAsAPauseAndADeleteRemovesTheFile) {
  Reply slow = Reply::from_file(dir_.file("film.bin"));
  slow.drip_bytes = 100'000;
  slow.drip_interval = std::chrono::milliseconds(60'000);
  server_.route("/slow", slow);
  std::thread stopper([&] {
    while (cells_.bytes->load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    cells_.stop->store(true);
  });
  const DownloadOutcome paused = run("/slow");
  stopper.join();
  EXPECT_TRUE(paused.paused);
  EXPECT_FALSE(paused.error);
  EXPECT_EQ(read_all(out_), film_.substr(0, paused.bytes));

  // The stop flag is still set from the first run, so this run sees both flags and still reports a
  // pause, but the partial file goes.
  cells_.deleted->store(true);
  const DownloadOutcome deleted = run("/slow");
  EXPECT_TRUE(deleted.paused);
  EXPECT_FALSE(std::filesystem::exists(out_));
}

}  // namespace
}  // namespace kr::test
