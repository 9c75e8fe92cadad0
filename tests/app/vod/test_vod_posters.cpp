/*
 * Makes pictures and false pictures in memory, serves them from a local HTTP server and checks
 * which one a poster download settles on, then drives a window's view and save actions over the
 * same routes. PosterServer owns the routes, and PosterViewer adds a stored list with two films
 * and opens the first. Handlers return before the download or write is done, so a test reads the
 * in-progress text first, calls settle(), and only then looks at the result. The server's request
 * counts show whether bytes already held were used again.
 */
#include <zlib.h>

#include <QBuffer>
#include <QImage>
#include <cstdlib>
#include <fstream>

#include "support/http_server.h"
#include "support/media_clips.h"
#include "vod/vod_fixture.h"
#include "vod/vod_posters.h"

namespace kr::test {
namespace {

// The checks here are EXPECT because a function that returns a value can't use ASSERT. If Qt can't
// write the format, the test fails under the format's name and goes on with whatever bytes were
// written.
std::string encoded(int width, int height, const char* format) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(QColor(200, 40, 40));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  EXPECT_TRUE(image.save(&buffer, format)) << format;
  return bytes.toStdString();
}

// Builds one PNG chunk: the data length in four bytes, high byte first, then type, data and
// checksum. A 13-byte body starts 00 00 00 0D; the length counts the data alone, not the type.
std::string chunk(const std::string& type, const std::string& data) {
  std::string out;
  for (int shift : {24, 16, 8, 0}) out.push_back(static_cast<char>((data.size() >> shift) & 0xFF));
  const std::string body = type + data;
  // The checksum covers type and data but not the length, as PNG requires; a mismatch would get
  // the chunk refused for damage rather than for the size it claims.
  const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
  out += body;
  for (int shift : {24, 16, 8, 0}) out.push_back(static_cast<char>((crc >> shift) & 0xFF));
  return out;
}

// A PNG whose header says `side` × `side` and whose pixels are a few bytes: decoding it would take gigabytes.
std::string png_claiming(uint32_t side) {
  std::string ihdr;
  for (uint32_t v : {side, side})
    for (int shift : {24, 16, 8, 0}) ihdr.push_back(static_cast<char>((v >> shift) & 0xFF));
  // The explicit length keeps the zero bytes. Without it the string would end at the first zero,
  // leaving a header of 10 bytes instead of 13.
  ihdr += std::string("\x08\x02\x00\x00\x00", 5);
  const std::string zeros(64, '\0');
  std::string packed(128, '\0');
  // Goes in as the room available and comes out as the bytes written. The resize below cuts the
  // unused tail, so the chunk's length matches the compressed data.
  uLongf packed_size = packed.size();
  compress(reinterpret_cast<Bytef*>(packed.data()), &packed_size, reinterpret_cast<const Bytef*>(zeros.data()),
           zeros.size());
  packed.resize(packed_size);
  return "\x89PNG\r\n\x1a\n" + chunk("IHDR", ihdr) + chunk("IDAT", packed) + chunk("IEND", "");
}

// Qt writes no GIF: ffmpeg turns a PNG into one.
std::string gif_of(const std::filesystem::path& dir, int width, int height) {
  const auto png = dir / "in.png";
  const auto gif = dir / "out.gif";
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before ffmpeg opens it.
  std::ofstream(png, std::ios::binary) << encoded(width, height, "PNG");
  EXPECT_TRUE(run_ffmpeg({"-i", png.string(), gif.string()}));
  std::ifstream in(gif, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class PosterServer : public VodTest {
 protected:
  void SetUp() override {
    VodTest::SetUp();
    server_.route("/upright.png", Reply::text(encoded(500, 750, "PNG"), "image/png"));
    server_.route("/wide.jpg", Reply::text(encoded(1280, 720, "JPEG"), "image/jpeg"));
    server_.route("/wide2.jpg", Reply::text(encoded(1920, 1080, "JPEG"), "image/jpeg"));
    server_.route("/anim.gif", Reply::text(gif_of(dir_.path(), 300, 450), "image/gif"));
    server_.route("/poster.webp", Reply::text(encoded(300, 450, "WEBP"), "image/webp"));
    // Labelled image/png but holding HTML: it has to be turned down for its bytes, since the
    // declared type says picture.
    server_.route("/page.html", Reply::text("<!DOCTYPE html><html>Sign in</html>", "image/png"));
    server_.route("/giant.png", Reply::text(png_claiming(9000), "image/png"));
    server_.route("/broken.png", Reply::text("\x89PNG and then nothing a decoder can read", "image/png"));
    // Starts with the bytes that mark a JPEG and is one byte over the limit. An undecodable
    // picture can still be accepted, as /broken.png is, so the length is what rules this one out.
    std::string big = "\xFF\xD8\xFF";
    big.resize(kPosterBodyLimit + 1, 'x');
    server_.route("/huge.jpg", Reply::text(std::move(big), "image/jpeg"));
  }
  std::string u(const char* path) const { return server_.url(path); }
  HttpServer server_;
};

TEST_F(PosterServer, TheFirstUprightPictureWinsAndOtherBodiesAreSkipped) {
  struct Case {
    std::vector<const char*> paths;
    std::optional<std::string> extension;
    std::optional<std::pair<uint32_t, uint32_t>> size;
  };
  // A wide picture is held as a fallback: 1280 × 720 gives way to a later 500 × 750, but of two
  // wide ones the first is returned. One whose size can't be read ends the search: /broken.png
  // wins with no size although an upright picture follows. /missing has no route, and one bad
  // answer doesn't stop the candidates after it.
  const Case cases[] = {
      {{"/wide.jpg", "/upright.png"}, "png", std::pair(500u, 750u)},
      {{"/wide.jpg", "/wide2.jpg"}, "jpg", std::pair(1280u, 720u)},
      {{"/page.html", "/missing", "/huge.jpg", "/giant.png", "/anim.gif"}, "gif", std::pair(300u, 450u)},
      {{"/poster.webp"}, "webp", std::pair(300u, 450u)},
      {{"/broken.png", "/upright.png"}, "png", std::nullopt},
      {{"/page.html", "/giant.png"}, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    std::vector<std::string> urls;
    for (const char* p : c.paths) urls.push_back(u(p));
    const auto poster = download_poster(urls);
    // Must stop the test on a mismatch: past this point both sides are known to be set or unset
    // together, which the dereferences below rely on.
    ASSERT_EQ(poster.has_value(), c.extension.has_value()) << c.paths.front();
    if (!poster) continue;
    EXPECT_EQ(poster->extension, *c.extension) << c.paths.front();
    EXPECT_EQ(poster->size, c.size) << c.paths.front();
  }
}

TEST_F(PosterServer, CandidatesPreferTheFullSizeVariantAndNeverRepeat) {
  VodItem item;
  item.title.playlist_id = 3;
  item.title.source_key = "7";
  item.title.poster = "https://image.tmdb.org/t/p/w300/abc.jpg";
  EXPECT_EQ(poster_candidate_urls(item), (std::vector<std::string>{"https://image.tmdb.org/t/p/original/abc.jpg",
                                                                   "https://image.tmdb.org/t/p/w300/abc.jpg"}));
  item.title.poster = "http://x/p.jpg";
  VodInfo info;
  info.image = "http://x/p.jpg";
  // The key is the playlist id and the source key set above, joined by a colon. With any other key
  // the info's image wouldn't be found, and the check for duplicates would prove nothing.
  store_vod_info("3:7", info);
  EXPECT_EQ(poster_candidate_urls(item), std::vector<std::string>{"http://x/p.jpg"});
  item.title.poster.reset();
  // Clears the stored image as well; otherwise it would remain a candidate after the title's own
  // poster is gone.
  store_vod_info("3:7", std::nullopt);
  EXPECT_TRUE(poster_candidate_urls(item).empty());
}

class PosterViewer : public PosterServer {
 protected:
  // Film 1 carries the poster under test, and its name has a colon and a question mark to exercise
  // file naming. Film 2, at row 0 column 1, has /wide.jpg, so a test can move to a title whose
  // picture has a different size.
  void select(const std::string& poster) {
    const int64_t id = add_list(PlaylistKind::M3U, "http://127.0.0.1:9/list.m3u");
    VodTitle t = film("1", "Amélie: The Return?");
    t.poster = poster;
    VodTitle other = film("2", "Other");
    other.poster = u("/wide.jpg");
    store(id, {t, other});
    window_.invoke_show_page("films");
    window_.invoke_vod_category_clicked(3);
    window_.invoke_select_poster(0, 0);
  }
  // The variable belongs to the whole process and would steer saves in later tests. The asker may
  // hold references to locals of a test body that has already ended, so it is dropped before the
  // base class shuts down.
  void TearDown() override {
    unsetenv("KR_POSTER_PATH");
    vod_->save_path_asker = nullptr;
    PosterServer::TearDown();
  }
};

TEST_F(PosterViewer, ViewingThenSavingWritesTheBytesShownWithoutASecondDownload) {
  select(u("/upright.png"));
  window_.invoke_poster_view_clicked();
  EXPECT_TRUE(window_.get_poster_viewer_open());
  EXPECT_EQ(text(window_.get_poster_status_text()), "Getting the full-size poster…");
  settle();
  EXPECT_EQ(text(window_.get_poster_status_text()), "500 × 750 · full size");
  EXPECT_EQ(window_.get_poster_image().size(), QSize(500, 750));

  // The proposed name goes to the dialog, which answers later.
  std::string proposed;
  std::function<void(std::optional<std::filesystem::path>)> answer;
  // Keeps the callback instead of calling it, so the test can look at the window while the dialog
  // is still open: saving must not show until a path has been given.
  vod_->save_path_asker = [&](WindowScreen&, const std::string& name, const std::optional<std::filesystem::path>&,
                              std::function<void(std::optional<std::filesystem::path>)> done) {
    proposed = name;
    answer = std::move(done);
  };
  window_.invoke_save_poster_clicked();
  EXPECT_EQ(proposed, "Amélie_ The Return_ poster.jpg");
  EXPECT_FALSE(window_.get_poster_saving());
  answer(dir_.file(proposed));
  EXPECT_TRUE(window_.get_poster_saving());
  settle();
  EXPECT_FALSE(window_.get_poster_saving());
  EXPECT_TRUE(window_.get_poster_saved());
  // The name typed keeps its format: the PNG is written as the JPEG the name asks for.
  EXPECT_EQ(text(window_.get_poster_status_text()), "Poster saved: Amélie_ The Return_ poster.jpg (500 × 750)");
  EXPECT_FALSE(std::filesystem::exists(dir_.file("Amélie_ The Return_ poster.png")));
  const QImage saved(QString::fromStdString(dir_.file("Amélie_ The Return_ poster.jpg").string()), "JPG");
  EXPECT_EQ(saved.size(), QSize(500, 750));
  // One request for both actions: the save converted the bytes that viewing had fetched.
  EXPECT_EQ(server_.request_count("/upright.png"), 1u);
}

TEST_F(PosterViewer, APictureForAnotherTitleIsDroppedAndALateOneIsStillKept) {
  select(u("/upright.png"));
  window_.invoke_poster_view_clicked();
  // Moves on while the first film's 500 × 750 picture is still awaited. Whichever answer comes
  // last, the viewer must end with the second film's 1280 × 720.
  window_.invoke_select_poster(0, 1);
  window_.invoke_poster_view_clicked();
  settle();
  EXPECT_EQ(window_.get_poster_image().size(), QSize(1280, 720));
  EXPECT_EQ(text(window_.get_poster_status_text()), "1280 × 720 · full size");

  // Closed before the picture arrives: kept for a save all the same.
  window_.invoke_poster_view_clicked();
  window_.set_poster_viewer_open(false);
  settle();
  // Supplies the target path without a dialog; this test installs no asker. The upper-case ending
  // also has to survive into the saved name.
  setenv("KR_POSTER_PATH", dir_.file("p.JPEG").c_str(), 1);
  const size_t before = server_.request_count("/wide.jpg");
  window_.invoke_save_poster_clicked();
  // With the viewer closed, progress and result go to the toast rather than to the viewer's status
  // text.
  EXPECT_EQ(text(window_.get_toast_text()), "Saving the poster…");
  settle();
  EXPECT_EQ(text(window_.get_toast_text()), "Poster saved: p.JPEG (1280 × 720)");
  EXPECT_EQ(server_.request_count("/wide.jpg"), before);
}

// The save dialog may answer after its window has gone: nothing is fetched or written then.
TEST_F(PosterViewer, APathChosenAfterItsWindowHasGoneSavesNothing) {
  select(u("/upright.png"));
  std::function<void(std::optional<std::filesystem::path>)> answer;
  vod_->save_path_asker = [&](WindowScreen&, const std::string&, const std::optional<std::filesystem::path>&,
                              std::function<void(std::optional<std::filesystem::path>)> done) {
    answer = std::move(done);
  };
  // A second window, so that it can be destroyed while the fixture's own window, state and workers
  // live on to handle the late answer.
  auto other = std::make_unique<MainWindow>(nullptr);
  save_poster(*other, *other, *other, state_, *vod_);
  ASSERT_TRUE(answer);
  other.reset();
  const size_t before = server_.request_count("/upright.png");
  answer(dir_.file("late.png"));
  settle();
  EXPECT_FALSE(std::filesystem::exists(dir_.file("late.png")));
  EXPECT_EQ(server_.request_count("/upright.png"), before);
}

// The only candidate is an HTML page, so viewing fails and the save, having no bytes to reuse,
// asks again and fails before writing. The viewer stays open, which is why both messages appear in
// its status text.
TEST_F(PosterViewer, NoPictureAndUnwritableTargetsSaySo) {
  select(u("/page.html"));
  window_.invoke_poster_view_clicked();
  settle();
  EXPECT_EQ(text(window_.get_poster_status_text()), "The full-size poster did not arrive: Download tries again");
  setenv("KR_POSTER_PATH", dir_.file("p.jpg").c_str(), 1);
  window_.invoke_save_poster_clicked();
  settle();
  EXPECT_EQ(text(window_.get_poster_status_text()), "The provider did not send the poster");
  EXPECT_FALSE(window_.get_poster_saved());
}

TEST_F(PosterViewer, AnUnwritableTargetGivesTheSystemsReason) {
  select(u("/upright.png"));
  // The picture itself can be fetched; the parent folder doesn't exist, so it is the write that
  // fails, and the system's error text ends up in the toast.
  setenv("KR_POSTER_PATH", (dir_.path() / "no-such-folder" / "p.png").c_str(), 1);
  window_.invoke_save_poster_clicked();
  settle();
  EXPECT_EQ(text(window_.get_toast_text()), "Could not save the poster (No such file or directory)");
}

}  // namespace
}  // namespace kr::test
