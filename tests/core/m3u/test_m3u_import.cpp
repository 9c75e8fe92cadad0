#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "base/field_caps.h"
#include "base/text.h"
#include "db/channels.h"
#include "db/playlists.h"
#include "db/vod.h"
#include "http/fetch.h"
#include "m3u/diagnosis.h"
#include "m3u/import.h"
#include "m3u/parser.h"
#include "m3u/store.h"
#include "m3u/vod_entries.h"
#include "support/db_fixture.h"
#include "support/http_server.h"

namespace kr {
namespace {

// Hands out a text in pieces of a fixed size, then optionally fails.
class PieceReader final : public ByteReader {
 public:
  PieceReader(std::string text, size_t piece, bool fail_at_end = false)
      : text_(std::move(text)), piece_(piece), fail_(fail_at_end) {}
  Result<size_t> read(std::span<char> out) override {
    if (pos_ == text_.size()) {
      if (fail_) return fail(CoreError::network("connection lost while receiving"));
      return size_t{0};
    }
    const size_t n = std::min({out.size(), piece_, text_.size() - pos_});
    std::memcpy(out.data(), text_.data() + pos_, n);
    pos_ += n;
    return n;
  }

 private:
  std::string text_;
  size_t piece_, pos_ = 0;
  bool fail_;
};

std::string live_entries(int n) {
  std::string s = "#EXTM3U x-tvg-url=\"http://g/guide.xml\"\n";
  for (int i = 1; i <= n; ++i)
    s += "#EXTINF:-1 tvg-id=\"c" + std::to_string(i) + "\" group-title=\"G\",Channel " + std::to_string(i) +
         "\nhttp://s/live/" + std::to_string(i) + ".ts\n";
  return s;
}

struct ImportRun {
  Result<M3uAttributes> header;
  ChannelBatch channels;
  M3uVodBatch vod;
  uint64_t entries = 0;
  std::vector<std::string> progress;
  M3uCuts cuts;
};

ImportRun import_text(std::string text, size_t piece = 1 << 20, bool fail_at_end = false) {
  PieceReader reader(std::move(text), piece, fail_at_end);
  ImportRun r{M3uAttributes{}, {}, {}, 0, {}, {}};
  r.header = import_m3u_stream(
      reader, r.channels, r.vod, r.entries, [&](const std::string& p) { r.progress.push_back(p); }, {}, &r.cuts);
  return r;
}

TEST(M3uImport, EmptyStreamTouchesNothing) {
  ImportRun r = import_text("");
  ASSERT_TRUE(r.header);
  EXPECT_TRUE(r.header->empty());
  EXPECT_EQ(r.entries, 0u);
  EXPECT_TRUE(r.channels.channels.empty());
  EXPECT_TRUE(r.vod.films.empty());
}

TEST(M3uImport, SameResultWhateverTheReadSizes) {
  const std::string text =
      "\xEF\xBB\xBF#EXTM3U url-tvg=\"http://g/a.xml\" catchup=shift\r\n"
      "#EXTINF:-1 tvg-id=a group-title=\"News\",A\r\nhttp://s/a\r\n"
      "#EXTINF:-1 tvg-type=movie,Film (2001)\r\nhttp://s/movie/f.mkv\r\n"
      "#EXTINF:-1,Show S01E02\r\nhttp://s/series/e.mp4\r\n"
      "#EXTINF:-1,Last\r\nhttp://s/last";  // no final line feed
  const ImportRun whole = import_text(text);
  ASSERT_TRUE(whole.header);
  EXPECT_EQ(whole.entries, 4u);
  EXPECT_EQ(m3u_guide_urls(*whole.header), std::vector<std::string>{"http://g/a.xml"});
  ASSERT_EQ(whole.channels.channels.size(), 2u);
  EXPECT_EQ(whole.channels.channels[0].name, "A");
  EXPECT_EQ(whole.channels.channels[0].catchup, (Catchup{CatchupMode::Shift, 1, std::nullopt}));
  EXPECT_EQ(whole.channels.channels[1].stream_url, "http://s/last");
  EXPECT_EQ(whole.channels.channels[1].playlist_id, 0);
  ASSERT_EQ(whole.vod.films.size(), 1u);
  EXPECT_EQ(whole.vod.films[0].year, 2001u);
  EXPECT_EQ(whole.vod.episodes.size(), 1u);
  for (size_t piece : {1, 2, 3, 7, 64}) {
    const ImportRun r = import_text(text, piece);
    ASSERT_TRUE(r.header) << piece;
    EXPECT_EQ(*r.header, *whole.header) << piece;
    EXPECT_EQ(r.channels.channels, whole.channels.channels) << piece;
    EXPECT_EQ(r.vod.films, whole.vod.films) << piece;
    EXPECT_EQ(r.vod.episodes, whole.vod.episodes) << piece;
  }
}

TEST(M3uImport, InvalidBytesNeverFail) {
  const std::string text = "#EXTINF:-1,Caf\xE9\n" + std::string("http://s/1\n") + "#EXTINF:-1,After\nhttp://s/2\n";
  const ImportRun r = import_text(text, 7);
  ASSERT_TRUE(r.header);
  ASSERT_EQ(r.channels.channels.size(), 2u);
  EXPECT_EQ(r.channels.channels[0].name, "Caf\xEF\xBF\xBD");
  EXPECT_EQ(r.channels.channels[1].name, "After");
}

// Bytes in runs shorter than the import shortens: a blank after every 64 KiB.
std::string spaced(size_t bytes, char c) {
  std::string out(bytes, c);
  for (size_t at = 65'536; at < bytes; at += 65'536) out[at] = ' ';
  return out;
}

// A line that holds more than the cap once its long runs are shortened would lose what follows its cut (a title, a
// group, the address itself): the playlist is refused with a sentence. A line of exactly the cap is read whole.
TEST(M3uImport, ALineLongerThanTheCapRefusesThePlaylist) {
  const std::string attrs = "#EXTINF:-1 tvg-logo=\"data:image/png;base64,";
  const auto extinf = [&](size_t bytes) {
    return attrs + spaced(bytes - attrs.size() - 26, 'Q') + "\" group-title=\"News\",Huge\n";
  };
  // Nine values, each past the runs' bound.
  std::string many = "#EXTINF:-1";
  for (int i = 0; i < 9; ++i) many += " k" + std::to_string(i) + "=\"" + std::string(kM3uRunKeptBytes + 9, 'K') + "\"";
  many += ",Huge\nhttp://s/2\n";
  for (const size_t piece : {size_t{100'000}, size_t{1} << 20, size_t{16} << 20}) {
    SCOPED_TRACE(piece);
    const ImportRun fits =
        import_text("#EXTINF:-1,Before\nhttp://s/1\n" + extinf(kMaxM3uLineBytes + 1) + "http://s/2\n", piece);
    ASSERT_TRUE(fits.header);
    ASSERT_EQ(fits.channels.channels.size(), 2u);
    EXPECT_EQ(fits.channels.channels[1].name, "Huge");
    EXPECT_EQ(fits.channels.channels[1].group_name, "News");
    EXPECT_EQ(fits.channels.channels[1].stream_url, "http://s/2");
    // Past 1 MiB, the logo is left out.
    EXPECT_EQ(fits.channels.channels[1].logo, std::nullopt);
    for (const std::string& tail : {extinf(kMaxM3uLineBytes + 2) + "http://s/2\n",
                                    "#EXTINF:-1,Huge\n" + spaced(kMaxM3uLineBytes + 1, 'u'), many}) {
      const ImportRun over =
          import_text("#EXTINF:-1,Before\nhttp://s/1\n" + tail + "\n#EXTINF:-1,After\nhttp://s/3\n", piece);
      ASSERT_FALSE(over.header);
      EXPECT_EQ(over.header.error(), CoreError::message(std::string(kM3uLineTooLong)));
    }
  }
}

// What the parser makes of a text held whole, its lines made valid UTF-8 as the import makes them.
struct WholeParse {
  M3uPlaylist playlist;
  std::vector<Channel> channels;
  M3uVodBatch vod;
};
WholeParse parse_whole(const std::string& text) {
  WholeParse out;
  out.playlist = parse_m3u(to_valid_utf8(text));
  out.channels = m3u_channels(out.playlist, 0);
  for (const M3uEntry& e : out.playlist.entries) collect_m3u_vod_entry(out.vod, e, 0);
  return out;
}

// One field of megabytes is read however the reads split it, with only its first MiB held: it is cut or left out by
// its cap, as the parser does with the whole line in hand, and the rest of the line and the playlist are whole.
TEST(M3uImport, AFieldOfMegabytesIsReadWithinItsCapWithoutHoldingIt) {
  // Past the line's bound: only the shortened runs fit it.
  constexpr size_t kBytes = kMaxM3uLineBytes + (4u << 20);
  const std::string v(kBytes, 'v'), past(kM3uRunKeptBytes + 5, 'p');
  std::string cyrillic;
  while (cyrillic.size() < kBytes) cyrillic += "\xD0\x96";
  std::string boms;
  for (int i = 0; i < 400'000; ++i) boms += "\xEF\xBB\xBF";
  const std::string tail = "#EXTINF:-1 tvg-id=t group-title=\"After\",After\nhttp://s/after\n";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"title", "#EXTINF:-1 group-title=\"G\",T" + v + "\nhttp://s/1\n"},
      {"title in letters of two bytes", "#EXTINF:-1," + cyrillic + "\nhttp://s/1\n"},
      {"logo before the group", "#EXTINF:-1 tvg-logo=\"" + v + "\" group-title=\"News\" tvg-id=n,News\nhttp://s/1\n"},
      // U+00A0, U+3000 and U+2000 end the values.
      {"values ended by white space past ASCII", "#EXTINF:-1 tvg-id=" + past + "\xC2\xA0group-title=" + past +
                                                     "\xE3\x80\x80tvg-logo=" + past +
                                                     "\xE2\x80\x80tvg-name=N,\nhttp://s/1\n"},
      {"quoted value with white space past ASCII",
       "#EXTINF:-1 tvg-logo=\"" + past + "\xC2\xA0" + past + "\" tvg-id=x,X\nhttp://s/1\n"},
      {"unquoted value", "#EXTINF:-1 tvg-id=" + v + " group-title=G,X\nhttp://s/1\n"},
      {"unclosed quote", "#EXTINF:-1 tvg-logo=\"" + v + "\nhttp://s/1\n"},
      {"key", "#EXTINF:-1 " + v + "=1 group-title=G,X\nhttp://s/1\n"},
      {"film name", "#EXTINF:-1 tvg-type=movie," + v + " (1999)\nhttp://s/movie/1.mkv\n"},
      {"stream address", "#EXTINF:-1,X\nhttp://s/" + v + "\n"},
      {"#EXTGRP group", "#EXTGRP:" + v + "\n#EXTINF:-1,X\nhttp://s/1\n"},
      {"header", "#EXTM3U x-tvg-url=\"" + v + "\" catchup=default catchup-source=\"" + v + "\"\n"},
      {"channel number", "#EXTINF:-1 tvg-chno=" + std::string(kBytes, '0') + "7,X\nhttp://s/1\n"},
      {"byte-order marks before the line", boms + "#EXTINF:-1,X" + v + "\nhttp://s/1\n"},
      {"invalid bytes", "#EXTINF:-1," + std::string(4u << 20, '\xFF') + "\nhttp://s/1\n"},
  };
  for (const auto& [field, line] : cases) {
    SCOPED_TRACE(field);
    const std::string text = "#EXTM3U\n" + line + tail;
    const WholeParse want = parse_whole(text);
    ASSERT_FALSE(want.channels.empty());
    EXPECT_EQ(want.channels.back().name, "After");
    EXPECT_EQ(want.channels.back().tvg_id, "t");
    for (const size_t piece : {size_t{100'000}, size_t{1} << 20, size_t{48} << 20}) {
      SCOPED_TRACE(piece);
      const ImportRun r = import_text(text, piece);
      ASSERT_TRUE(r.header);
      EXPECT_EQ(*r.header, want.playlist.header);
      EXPECT_EQ(r.channels.channels, want.channels);
      EXPECT_EQ(r.vod.films, want.vod.films);
      EXPECT_EQ(r.cuts.text.cut, want.playlist.cuts.cut);
      EXPECT_EQ(r.cuts.text.dropped, want.playlist.cuts.dropped);
      EXPECT_GE(r.cuts.text.cut + r.cuts.text.dropped, field == "channel number" || field == "key" ? 0u : 1u);
      for (const Channel& c : r.channels.channels) {
        EXPECT_LE(c.name.size(), kMaxTitleBytes);
        EXPECT_LE(c.group_name.value_or("").size(), kMaxTitleBytes);
        EXPECT_LE(c.logo.value_or("").size(), kMaxAddressBytes);
        EXPECT_LE(c.tvg_id.value_or("").size(), kMaxAddressBytes);
      }
    }
  }
}

// The rows of an entry are handed over before they hold kM3uChunkBytes of text, however few the entries.
TEST(M3uImport, RowsAreHandedOverBeforeTheyHoldTheChunkBound) {
  const std::string logo = "data:image/png;base64," + std::string(kMaxAddressBytes - 100, 'Q');
  std::string text = "#EXTM3U\n";
  for (int i = 0; i < 80; ++i)
    text += "#EXTINF:-1 tvg-logo=\"" + logo + "\",C" + std::to_string(i) + "\nhttp://s/" + std::to_string(i) + "\n";
  PieceReader reader(std::move(text), 1 << 20);
  ChannelBatch channels;
  M3uVodBatch vod;
  uint64_t entries = 0, taken = 0, most_held = 0;
  int chunks = 0;
  ASSERT_TRUE(import_m3u_stream(reader, channels, vod, entries, {}, [&](ChannelBatch& c, M3uVodBatch&) {
    uint64_t held = 0;
    for (const Channel& row : c.channels) held += row_text_bytes(row);
    most_held = std::max(most_held, held);
    taken += c.channels.size();
    c.taken += static_cast<uint32_t>(c.channels.size());
    c.channels.clear();
    ++chunks;
    return true;
  }));
  EXPECT_EQ(taken + channels.channels.size(), 80u);
  EXPECT_GE(chunks, 2);
  EXPECT_LE(most_held, kM3uChunkBytes + kMaxAddressBytes);
}

// Real playlists write logos inline as data: URLs of tens of KiB; such a line keeps its title,
// group and the whole logo, wherever the reads split it.
TEST(M3uImport, LongLinesWithInlineLogosAreKeptWhole) {
  const std::string logo = "data:image/png;base64," + std::string(70'000, 'Q');
  const std::string text = "#EXTM3U\n#EXTINF:-1 tvg-logo=\"" + logo +
                           "\" group-title=\"News\",Big Logo\nhttp://s/big\n#EXTINF:-1,Next\nhttp://s/next\n";
  for (size_t piece : {size_t{1} << 20, size_t{4096}}) {
    const ImportRun r = import_text(text, piece);
    ASSERT_TRUE(r.header);
    ASSERT_EQ(r.channels.channels.size(), 2u) << piece;
    const Channel& c = r.channels.channels[0];
    EXPECT_EQ(c.name, "Big Logo") << piece;
    EXPECT_EQ(c.group_name, "News") << piece;
    EXPECT_EQ(c.stream_url, "http://s/big") << piece;
    EXPECT_EQ(c.logo, logo) << piece;
    EXPECT_EQ(r.channels.channels[1].name, "Next") << piece;
  }
}

TEST(M3uImport, ReportsProgressEvery25000Entries) {
  const ImportRun below = import_text(live_entries(24999));
  EXPECT_TRUE(below.progress.empty());
  const ImportRun r = import_text(live_entries(25001), 4096);
  EXPECT_EQ(r.entries, 25001u);
  EXPECT_EQ(r.progress, std::vector<std::string>{"Downloading the playlist\xE2\x80\xA6 25000 entries so far"});
}

TEST(M3uImport, ReadErrorEndsTheLoopKeepingWhatWasBuilt) {
  const ImportRun r = import_text(live_entries(30000), 65536, /*fail_at_end=*/true);
  ASSERT_FALSE(r.header);
  EXPECT_EQ(display_core_error(r.header.error()), "network: connection lost while receiving");
  EXPECT_EQ(r.entries, 30000u);
  EXPECT_EQ(r.channels.channels.size(), 30000u);
}

class M3uImportEndToEnd : public test::DbTest {};

TEST_F(M3uImportEndToEnd, LinkOnLoopbackIsStored) {
  test::HttpServer server;
  std::string text = live_entries(300);
  text += "#EXTINF:-1 tvg-logo=\"http://l/p.jpg\" group-title=\"Films\",Heat (1995)\nhttp://s/movie/heat.mkv\n";
  text += "#EXTINF:-1 group-title=\"Drama\",Show S01E01\nhttp://s/series/1.mkv\n";
  text += "#EXTINF:-1 group-title=\"Drama\",Show S01E02\nhttp://s/series/2.mkv\n";
  test::Reply reply = test::Reply::text(text, "audio/x-mpegurl");
  reply.gzip = true;
  reply.chunked = true;
  server.route("/get.php", reply);
  const std::string url = server.url("/get.php?username=bob&password=secret&type=m3u_plus");

  auto id = add_playlist(db_, "Provider", PlaylistKind::M3U, url, std::nullopt);
  ASSERT_TRUE(id);
  auto stream = fetch_stream(url);
  ASSERT_TRUE(stream) << display_core_error(stream.error());
  AnswerRecorder recorder(*stream->reader);
  ChannelBatch channels;
  M3uVodBatch vod;
  uint64_t entries = 0;
  auto header = import_m3u_stream(recorder, channels, vod, entries, {});
  ASSERT_TRUE(header) << display_core_error(header.error());
  EXPECT_EQ(entries, 303u);
  EXPECT_EQ(recorder.total(), text.size());
  EXPECT_EQ(recorder.head(), text.substr(0, 1024));
  EXPECT_EQ(m3u_guide_urls(*header), std::vector<std::string>{"http://g/guide.xml"});

  ASSERT_OK(replace_channels(db_, *id, channels.channels));
  ASSERT_OK(replace_vod_titles(db_, *id, vod.films, vod.series, vod.episodes));
  EXPECT_EQ(count_channels(db_, *id).value_or(0), 300u);
  EXPECT_EQ(count_playlist_vod_titles(db_, *id).value_or(std::pair<uint32_t, uint32_t>{}),
            (std::pair<uint32_t, uint32_t>{1, 1}));
  auto found = find_channel_by_ref(db_, std::to_string(*id) + ":Channel 7|G");
  ASSERT_TRUE(found);
  ASSERT_TRUE(*found);
  EXPECT_EQ((*found)->stream_url, "http://s/live/7.ts");
  EXPECT_EQ((*found)->playlist_id, *id);
  auto episodes = list_episodes(db_, *id, "series|Show|Drama");
  ASSERT_TRUE(episodes);
  EXPECT_EQ(episodes->size(), 2u);
}

// A provider-style mix: four live channels, four films and two episodes in ten, with repeated
// names so that some keys get their "#n" only in a later chunk.
std::string mixed_entries(int n) {
  std::string s = "#EXTM3U catchup=shift\n";
  for (int i = 0; i < n; ++i) {
    const std::string k = std::to_string(i % 20'000);
    if (i % 10 < 4)
      s += "#EXTINF:-1 tvg-id=\"c" + k + "\" tvg-chno=\"" + std::to_string(i) + "\" group-title=\"G" +
           std::to_string(i % 7) + "\",Channel " + k + "\nhttp://s/live/" + std::to_string(i) + ".ts\n";
    else if (i % 10 < 8)
      s += "#EXTINF:-1 tvg-logo=\"http://l/" + k + ".jpg\" group-title=\"Films\",Film " + k +
           " (1999)\nhttp://s/movie/" + std::to_string(i) + ".mkv\n";
    else
      s += "#EXTINF:-1 group-title=\"Drama\",Show " + std::to_string(i % 300) + " S01E0" + std::to_string(i % 9) +
           "\nhttp://s/series/" + std::to_string(i) + ".mp4\n";
  }
  return s;
}

class M3uStoreTest : public test::DbTest {
 protected:
  int64_t new_playlist() {
    auto id = add_playlist(db_, "P", PlaylistKind::M3U, "http://s/p.m3u", std::nullopt);
    EXPECT_TRUE(id);
    return id.value_or(0);
  }

  // Reads `text` into the playlist through the store; the read's error, or the finish's.
  Status store(int64_t id, std::string text, bool fail_at_end = false) {
    PieceReader reader(std::move(text), 4096, fail_at_end);
    M3uStore s(
        db_,
        [&]() -> Result<int64_t> {
          ++id_asked_;
          return id;
        },
        as_update_ ? std::optional<int64_t>(id) : std::nullopt);
    uint64_t entries = 0;
    auto header = s.read(reader, entries, {});
    failed_writing_ = s.failed_writing();
    if (!header) return fail(header.error());
    KR_TRY_VOID(s.finish_channels());
    return s.finish_vod();
  }

  // Rows of `table` that playlist a has and b has not, either way, over every column but the playlist.
  int64_t differing_rows(const std::string& table, const std::string& columns, int64_t a, int64_t b) {
    auto side = [&](int64_t x) {
      return "SELECT " + columns + " FROM " + table + " WHERE playlist_id = " + std::to_string(x);
    };
    return query_int("SELECT (SELECT COUNT(*) FROM (" + side(a) + " EXCEPT " + side(b) +
                     ")) + (SELECT COUNT(*) FROM (" + side(b) + " EXCEPT " + side(a) + "))");
  }

  int64_t rows_of(int64_t id) {
    int64_t n = 0;
    for (const char* t : {"channels", "movies", "series", "episodes"})
      n += query_int(std::string("SELECT COUNT(*) FROM ") + t + " WHERE playlist_id = " + std::to_string(id));
    return n;
  }

  // The store is told the playlist it updates, as the program's update of a listed playlist tells it.
  bool as_update_ = false;
  int id_asked_ = 0;
  bool failed_writing_ = false;
};

// Both kinds pass the paced size, so both are written while the stream is read: as the first
// fill of the playlist and as a refresh of one it has (whose old rows are all gone after).
TEST_F(M3uStoreTest, StreamedFirstFillStoresWhatTheWholeBatchesStore) {
  const std::string text = mixed_entries(60'000);
  const int64_t batch_id = new_playlist();
  ImportRun r = import_text(text);
  ASSERT_TRUE(r.header);
  ASSERT_OK(replace_channels(db_, batch_id, r.channels.channels));
  ASSERT_OK(replace_vod_titles(db_, batch_id, r.vod.films, r.vod.series, r.vod.episodes));

  for (const bool refresh : {false, true}) {
    SCOPED_TRACE(refresh ? "refresh" : "first fill");
    const int64_t streamed_id = new_playlist();
    if (refresh) {
      std::string old = mixed_entries(45'000);
      for (size_t at = old.find("Channel "); at != std::string::npos; at = old.find("Channel ", at + 4))
        old.replace(at, 8, "Old ");
      ASSERT_OK(store(streamed_id, old));
      id_asked_ = 0;
    }
    ASSERT_OK(store(streamed_id, text));
    EXPECT_EQ(id_asked_, 1);
    EXPECT_EQ(rows_of(streamed_id), rows_of(batch_id));
    EXPECT_EQ(query_int("SELECT COUNT(*) FROM channels WHERE playlist_id = " + std::to_string(streamed_id)), 24'000);
    EXPECT_EQ(differing_rows("channels",
                             "source_key, name, number, group_name, logo, stream_url, tvg_id, position, epg_id, "
                             "catchup_mode, catchup_days, catchup_source",
                             batch_id, streamed_id),
              0);
    EXPECT_EQ(differing_rows("movies", "source_key, name, category, poster, year, stream_url, position", batch_id,
                             streamed_id),
              0);
    EXPECT_EQ(differing_rows("series", "source_key, name, category, poster, position", batch_id, streamed_id), 0);
    EXPECT_EQ(differing_rows("episodes", "series_key, source_key, season, number, title, image, stream_url", batch_id,
                             streamed_id),
              0);
    EXPECT_EQ(query_int("SELECT last_updated IS NOT NULL FROM playlists WHERE id = " + std::to_string(streamed_id)), 1);
    auto shown = list_channels(db_, ChannelView::all(), std::nullopt, 1);
    ASSERT_OK(shown);
    EXPECT_EQ(std::count_if(shown->begin(), shown->end(), [](const Channel& c) { return c.name.starts_with("Old"); }),
              0);
  }
}

// An update of a listed playlist prepares the refresh of each list it holds as the reading starts, and takes the
// preparation up once the list passes the paced size: whatever the lists were and become, the rows are the ones the
// whole batches store, and only the shown generation is left.
TEST_F(M3uStoreTest, AnUpdatePreparedAsItsReadingStartsStoresWhatTheBatchesStore) {
  as_update_ = true;
  std::string renamed = mixed_entries(45'000);
  for (size_t at = renamed.find("Channel "); at != std::string::npos; at = renamed.find("Channel ", at + 4))
    renamed.replace(at, 8, "Old ");
  struct Case {
    const char* name;
    std::string old_text;
    std::string new_text;
    bool stopped_refresh;  // the rows a refresh stopped before its switch wrote are there too
  };
  const Case cases[] = {
      {"large lists, renamed channels", renamed, mixed_entries(60'000), false},
      {"lists that become small", mixed_entries(60'000), mixed_entries(3'000), false},
      {"channels only, then films too", live_entries(30'000), mixed_entries(60'000), false},
      {"a stopped refresh's rows", mixed_entries(60'000), mixed_entries(60'000), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int64_t batch_id = new_playlist();
    ImportRun r = import_text(c.new_text);
    ASSERT_TRUE(r.header);
    ASSERT_OK(replace_channels(db_, batch_id, r.channels.channels));
    ASSERT_OK(replace_vod_titles(db_, batch_id, r.vod.films, r.vod.series, r.vod.episodes));

    const int64_t id = new_playlist();
    const std::string of_id = std::to_string(id);
    ASSERT_OK(store(id, c.old_text));
    if (c.stopped_refresh) {
      exec(
          "INSERT INTO channels(playlist_id, source_key, name, stream_url, position, generation) SELECT playlist_id, "
          "'stale' || source_key, 'Stale', stream_url, position, 1 + (SELECT channel_generation FROM playlists WHERE "
          "id = " +
          of_id + ") FROM channels WHERE playlist_id = " + of_id);
      exec(
          "INSERT INTO movies(playlist_id, source_key, name, stream_url, position, generation) SELECT playlist_id, "
          "'stale' || source_key, 'Stale', stream_url, position, 1 + (SELECT film_generation FROM playlists WHERE id "
          "= " +
          of_id + ") FROM movies WHERE playlist_id = " + of_id);
    }
    ASSERT_OK(store(id, c.new_text));
    EXPECT_EQ(rows_of(id), rows_of(batch_id));
    EXPECT_EQ(differing_rows("channels",
                             "source_key, name, number, group_name, logo, stream_url, tvg_id, position, epg_id, "
                             "catchup_mode, catchup_days, catchup_source",
                             batch_id, id),
              0);
    EXPECT_EQ(differing_rows("movies", "source_key, name, category, poster, year, stream_url, position", batch_id, id),
              0);
    EXPECT_EQ(differing_rows("series", "source_key, name, category, poster, position", batch_id, id), 0);
    EXPECT_EQ(
        differing_rows("episodes", "series_key, source_key, season, number, title, image, stream_url", batch_id, id),
        0);
    EXPECT_EQ(query_int("SELECT COUNT(*) FROM channels c JOIN playlists p ON p.id = c.playlist_id WHERE p.id = " +
                        of_id + " AND c.generation NOT IN (-1, p.channel_generation)"),
              0);
    EXPECT_EQ(query_int("SELECT COUNT(*) FROM movies v JOIN playlists p ON p.id = v.playlist_id WHERE p.id = " + of_id +
                        " AND v.generation NOT IN (-1, p.film_generation)"),
              0);
  }
}

// A refresh's channels are shown as soon as they are in, but their old rows go only after the films:
// on a panel the films download meanwhile and wait in memory for as long as the channels' step
// runs. The old rows go as well when the store is dropped before the films land.
TEST_F(M3uStoreTest, ARefreshRemovesItsOldChannelsAfterTheFilms) {
  for (const bool films_land : {true, false}) {
    SCOPED_TRACE(films_land ? "films land" : "store dropped");
    const int64_t id = new_playlist();
    std::string old = mixed_entries(60'000);
    for (size_t at = old.find("Channel "); at != std::string::npos; at = old.find("Channel ", at + 4))
      old.replace(at, 8, "Old ");
    ASSERT_OK(store(id, old));
    const std::string channels_of = "SELECT COUNT(*) FROM channels WHERE playlist_id = " + std::to_string(id);
    ASSERT_EQ(query_int(channels_of), 24'000);
    {
      PieceReader reader(mixed_entries(60'000), 4096);
      M3uStore s(db_, [&]() -> Result<int64_t> { return id; });
      uint64_t entries = 0;
      ASSERT_OK(s.read(reader, entries, {}));
      ASSERT_OK(s.finish_channels());
      auto shown = list_channels(db_, ChannelView::all(), std::nullopt, 1);
      ASSERT_OK(shown);
      EXPECT_EQ(std::count_if(shown->begin(), shown->end(), [&](const Channel& c) { return c.playlist_id == id; }),
                24'000);
      EXPECT_EQ(std::count_if(shown->begin(), shown->end(), [](const Channel& c) { return c.name.starts_with("Old"); }),
                0);
      EXPECT_EQ(query_int(channels_of), 48'000);  // the old rows wait for the films
      if (films_land) {
        ASSERT_OK(s.finish_vod());
        EXPECT_EQ(query_int(channels_of), 24'000);
      }
    }
    EXPECT_EQ(query_int(channels_of), 24'000);
    EXPECT_EQ(query_int("SELECT COUNT(*) FROM channels WHERE name LIKE 'Old %'"), 0);
  }
}

// Past its bound, each key count of a read moves its digests to the temporary file, so that what a
// playlist of millions of distinct keys holds in memory stays at that bound.
TEST_F(M3uStoreTest, KeyCountsOfAReadStayWithinTheirBound) {
  constexpr size_t kEntries = M3uStore::kKeysInMemory + 40'000;
  std::string text = "#EXTM3U\n";
  text.reserve(kEntries * 48);
  for (size_t i = 0; i < kEntries; ++i)
    text += "#EXTINF:-1,C" + std::to_string(i) + "\nhttp://s/" + std::to_string(i) + ".ts\n";
  const int64_t id = new_playlist();
  PieceReader reader(std::move(text), 1 << 20);
  M3uStore s(db_, [&]() -> Result<int64_t> { return id; });
  uint64_t entries = 0;
  ASSERT_OK(s.read(reader, entries, {}));
  ASSERT_OK(s.finish_channels());
  EXPECT_EQ(entries, kEntries);
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM channels WHERE playlist_id = " + std::to_string(id)), int64_t{kEntries});
  EXPECT_GT(s.peak_keys_in_memory(), M3uStore::kKeysInMemory / 2);  // it did count them
  EXPECT_LE(s.peak_keys_in_memory(), M3uStore::kKeysInMemory);
}

// A list of few rows that hold megabytes each is written as it is read once they pass the store's bound, so that
// the store never keeps much more than that bound in memory; every row lands.
TEST_F(M3uStoreTest, RowsOfMegabytesAreWrittenOnceTheyPassTheKeptBound) {
  const std::string logo = "data:image/png;base64," + std::string(kMaxAddressBytes - 100, 'Q');
  constexpr int kEntries = 120;
  std::string text = "#EXTM3U\n";
  for (int i = 0; i < kEntries; ++i)
    text += "#EXTINF:-1 tvg-logo=\"" + logo + "\",C" + std::to_string(i) + "\nhttp://s/" + std::to_string(i) + "\n";
  const int64_t id = new_playlist();
  PieceReader reader(std::move(text), 1 << 20);
  M3uStore s(db_, [&]() -> Result<int64_t> { return id; });
  uint64_t entries = 0;
  ASSERT_OK(s.read(reader, entries, {}));
  ASSERT_OK(s.finish_channels());
  ASSERT_OK(s.finish_vod());
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM channels WHERE playlist_id = " + std::to_string(id)), kEntries);
  EXPECT_EQ(query_int("SELECT MIN(LENGTH(logo)) FROM channels"), static_cast<int64_t>(logo.size()));
  EXPECT_GT(s.peak_kept_bytes(), M3uStore::kKeptBytes / 2);  // it did keep them
  EXPECT_LE(s.peak_kept_bytes(), M3uStore::kKeptBytes + kM3uChunkBytes + kMaxAddressBytes);
}

// A playlist without rows loses what was streamed before the failure; one with rows keeps them.
TEST_F(M3uStoreTest, ReadFailureLeavesThePlaylistAsItWas) {
  // A refresh both as an update of a listed playlist and not.
  for (const auto& [refresh, update] : {std::pair{false, false}, std::pair{true, false}, std::pair{true, true}}) {
    as_update_ = update;
    const int64_t id = new_playlist();
    if (refresh) ASSERT_OK(store(id, mixed_entries(50'000)));
    const int64_t before = rows_of(id);
    const Status st = store(id, mixed_entries(60'000), /*fail_at_end=*/true);
    ASSERT_FALSE(st) << refresh;
    EXPECT_FALSE(failed_writing_);
    EXPECT_EQ(display_core_error(st.error()), "network: connection lost while receiving");
    EXPECT_EQ(rows_of(id), before) << refresh;
    EXPECT_EQ(before == 0, !refresh);
  }
}

// Serves `first`, then, before the rest, runs `stalled` as a download that waits would.
class StallingReader final : public ByteReader {
 public:
  StallingReader(std::string first, std::string rest, std::function<void()> stalled)
      : first_(std::move(first)), rest_(std::move(rest)), stalled_(std::move(stalled)) {}
  Result<size_t> read(std::span<char> out) override {
    if (pos_ == first_.size() && stalled_) std::exchange(stalled_, nullptr)();
    const std::string& text = pos_ < first_.size() ? first_ : rest_;
    const size_t at = pos_ < first_.size() ? pos_ : pos_ - first_.size();
    const size_t n = std::min(out.size(), text.size() - at);
    std::memcpy(out.data(), text.data() + at, n);
    pos_ += n;
    return n;
  }

 private:
  std::string first_, rest_;
  std::function<void()> stalled_;
  size_t pos_ = 0;
};

// While the download stalls, the first fill's short transaction is not left open: everything
// parsed so far (seven whole chunks) becomes visible to another connection.
TEST_F(M3uStoreTest, RowsAreCommittedWhileTheDownloadStalls) {
  const int64_t id = new_playlist();
  constexpr int64_t kParsed = 7 * static_cast<int64_t>(kM3uChunkEntries);
  int64_t seen = -1;
  StallingReader reader(live_entries(static_cast<int>(kParsed)), "#EXTINF:-1,Last\nhttp://s/last\n", [&] {
    auto other = open_database(dir_.file("library.db"));
    if (!other) return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (seen != kParsed && std::chrono::steady_clock::now() < deadline) {
      auto st = other->prepare("SELECT COUNT(*) FROM channels");
      if (!st) return;
      seen = sql::scalar<int64_t>(*st).value_or(-1);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  M3uStore s(db_, [&]() -> Result<int64_t> { return id; });
  uint64_t entries = 0;
  ASSERT_TRUE(s.read(reader, entries, {}));
  EXPECT_EQ(seen, kParsed);
  ASSERT_OK(s.finish_channels());
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM channels"), kParsed + 1);
}

// A store failure mid-stream fails the read and takes back what was written.
TEST_F(M3uStoreTest, WriteFailureStopsTheReadAndTakesBackTheRows) {
  const int64_t id = new_playlist();
  exec(
      "CREATE TRIGGER full BEFORE INSERT ON movies WHEN (SELECT COUNT(*) FROM movies) >= 25000 BEGIN SELECT "
      "RAISE(ABORT, 'disk is full'); END");
  const Status st = store(id, mixed_entries(200'000));
  ASSERT_FALSE(st);
  EXPECT_TRUE(failed_writing_);
  EXPECT_EQ(display_core_error(st.error()), "database: disk is full");
  EXPECT_EQ(rows_of(id), 0);
}

TEST(M3uImportDiagnosis, WebPageInsteadOfPlaylistIsExplainedWithoutTheAccount) {
  test::HttpServer server;
  server.route("/get.php", test::Reply::text("<html><head><title>Account bob blocked</title></head></html>",
                                             "text/html; charset=UTF-8"));
  const std::string url = server.url("/get.php?username=bob&password=secret");
  auto stream = fetch_stream(url);
  ASSERT_TRUE(stream);
  AnswerRecorder recorder(*stream->reader);
  ChannelBatch channels;
  M3uVodBatch vod;
  uint64_t entries = 0;
  ASSERT_TRUE(import_m3u_stream(recorder, channels, vod, entries, {}));
  EXPECT_EQ(entries, 0u);
  EXPECT_EQ(check_playlist_answer(stream->content_type, recorder.head(), recorder.total(), url_secret_values(url)),
            "The provider sent a web page instead of the playlist (\xE2\x80\x9C"
            "Account \xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2 "
            "blocked\xE2\x80\x9D). If it is a warning or block page, a security program or network filter on this "
            "computer may be stopping it.");
}

}  // namespace
}  // namespace kr
