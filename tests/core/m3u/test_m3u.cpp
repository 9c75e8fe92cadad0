/*
 * Takes M3U text through its stages: the attribute text of one line, whole playlists and single
 * fed lines, then catch-up settings, channel rows and the film-link test. Several tests walk a
 * table of cases and name the failing one, so a new rule is often one more row. Order matters
 * where a parser is fed line by line: an #EXTINF is held until the address line that completes it,
 * and the header stays in the parser for later lookups. Two helpers keep the checks short, one
 * reading an attribute with a marker for absence, the other building an entry without parsing.
 */
#include <gtest/gtest.h>

#include "m3u/parser.h"

namespace kr {
namespace {

// The marker keeps a missing key apart from a key whose value is empty, and spares the callers a
// null check.
std::string attr(const M3uEntry& e, std::string_view key) {
  const std::string* v = e.attributes.find(key);
  return v ? *v : std::string("<none>");
}

// The texts stand for what follows the duration. The first comma outside quotes starts the title,
// which is taken as it stands: in the third case it is " Title , more", blanks and second comma
// included. A quote that never closes takes the rest of the line, its comma too, so no title is
// left.
TEST(M3uAttributes, ReadsKeysQuotesAndTitle) {
  struct Case {
    std::string text;
    std::vector<std::pair<std::string, std::string>> attrs;
    std::string title;
  };
  const Case cases[] = {
      {R"( tvg-id="bbc1.uk" tvg-logo=http://l/x.png group-title="UK, News",BBC One)",
       {{"tvg-id", "bbc1.uk"}, {"tvg-logo", "http://l/x.png"}, {"group-title", "UK, News"}},
       "BBC One"},
      {R"( TVG-ID='a b' tvg-id=c,T)", {{"tvg-id", "c"}}, "T"},                    // lower-cased, last value wins
      {R"( lonely tvg-id=x, Title , more)", {{"tvg-id", "x"}}, " Title , more"},  // a key without '=' is dropped
      {R"( key=,rest)", {{"key", ""}}, "rest"},                                   // an empty unquoted value
      {R"( tvg-name="never closed, still value)", {{"tvg-name", "never closed, still value"}}, ""},
      {" a=1\u00A0b=2\u3000,T", {{"a", "1"}, {"b", "2"}}, "T"},  // Unicode white space separates
      {" =x novalue", {}, ""},
      {"", {}, ""},
  };
  for (const auto& c : cases) {
    const ParsedAttributes p = parse_m3u_attributes(c.text);
    EXPECT_EQ(p.title, c.title) << c.text;
    // Equal sizes together with a lookup of each expected key prove that no extra pair was kept,
    // such as one for `lonely`.
    ASSERT_EQ(p.attributes.size(), c.attrs.size()) << c.text;
    for (const auto& [k, v] : c.attrs) {
      // A missing key gives a null pointer, so the test has to stop here before the next line
      // dereferences it.
      ASSERT_TRUE(p.attributes.find(k)) << c.text << " " << k;
      EXPECT_EQ(*p.attributes.find(k), v) << c.text;
    }
  }
}

TEST(M3uAttributes, KeepsLongValuesWhole) {
  // The comma after base64 lies inside the quotes once the line is built, so it must not start the
  // title.
  const std::string logo = "data:image/png;base64," + std::string(100000, 'x');
  const ParsedAttributes p = parse_m3u_attributes(" tvg-logo=\"" + logo + "\" group-title=G,T");
  ASSERT_TRUE(p.attributes.find("tvg-logo"));
  EXPECT_EQ(*p.attributes.find("tvg-logo"), logo);
  EXPECT_EQ(p.title, "T");
}

// A line dense with attributes (many keys, repeated keys) is read in one pass; it once cost
// a scan of every earlier pair per pair.
TEST(M3uAttributes, DenseLinesKeepEveryPairAndTheLastValue) {
  constexpr int kKeys = 200'000;
  std::string text;
  for (int i = 0; i < kKeys; ++i) text += " K" + std::to_string(i) + "=" + std::to_string(i);
  // Writes 200 of the keys a second time, in lower case. K0 and k0 are one key, so the size stays
  // at 200,000 while k0, k1000 and so on end as "again". The indexes checked below for their first
  // value are not multiples of 1000.
  for (int i = 0; i < kKeys; i += 1000) text += " k" + std::to_string(i) + "=again";
  text += ",Title";
  const ParsedAttributes p = parse_m3u_attributes(text);
  EXPECT_EQ(p.title, "Title");
  EXPECT_EQ(p.attributes.size(), static_cast<size_t>(kKeys));
  for (int i : {1, 999, 15, 16, 17, kKeys - 1}) {
    ASSERT_TRUE(p.attributes.find("k" + std::to_string(i))) << i;
    EXPECT_EQ(*p.attributes.find("k" + std::to_string(i)), std::to_string(i));
  }
  EXPECT_EQ(*p.attributes.find("k0"), "again");
  EXPECT_EQ(*p.attributes.find("k1000"), "again");
  EXPECT_FALSE(p.attributes.find("k" + std::to_string(kKeys)));

  // The same attributes object serves the next, plain line.
  M3uAttributes reused = p.attributes;
  // The object arrives with 200,000 pairs, among them k1 with the value 1 and k2. Just this line's
  // two pairs may remain, so the old ones have to go before the new ones count.
  EXPECT_EQ(parse_m3u_attributes_into(" tvg-id=a k1=b,T", reused), "T");
  EXPECT_EQ(reused.size(), 2u);
  EXPECT_EQ(*reused.find("k1"), "b");
  EXPECT_FALSE(reused.find("k2"));
}

TEST(M3uParser, BuildsEntriesFromLines) {
  const M3uPlaylist p = parse_m3u(
      "\xEF\xBB\xBF#EXTM3U url-tvg=\"http://g/1.xml, http://g/2.xml\"\r\n"
      "#EXTINF:-1 tvg-id=\"bbc1.uk\" tvg-logo=http://l/b.png group-title=\"UK, News\",BBC One\r\n"
      "http://s/1\r\n"
      "#EXTINF:-1,\n"
      "http://s/no-title\n"
      "#EXTINF:-1 tvg-name=\"Named\",\n"
      "http://s/named\n"
      "http://s/orphan\n"
      "#EXTINF:-1,First\n"
      "#EXTINF:-1,Second\n"
      "#EXTVLCOPT:http-user-agent=x\n"
      "http://s/second\n"
      "#EXTGRP:Sports\n"
      "#EXTINF:-1,Match\n"
      "http://s/match\n"
      "#EXTINF:-1 group-title=\"Movies\",Film\n"
      "http://s/film\n"
      "#EXTINF:-1 group-title=\"  \",Blank group\n"
      "http://s/blank\n"
      "#EXTGRP:\n"
      "#EXTINF:-1,After\n"
      "http://s/after\n"
      "#EXTINF:-1,Dangling\n");
  ASSERT_EQ(p.entries.size(), 8u);
  const auto& bbc = p.entries[0];
  EXPECT_EQ(bbc.title, "BBC One");
  EXPECT_EQ(bbc.url, "http://s/1");
  EXPECT_EQ(bbc.group, "UK, News");
  EXPECT_EQ(attr(bbc, "tvg-id"), "bbc1.uk");
  EXPECT_EQ(attr(bbc, "tvg-logo"), "http://l/b.png");
  // A title is looked for in three places: the text after the comma, then tvg-name, then the
  // address itself. This entry has neither of the first two; the next one stops at tvg-name.
  EXPECT_EQ(p.entries[1].title, "http://s/no-title");
  EXPECT_EQ(p.entries[1].group, std::nullopt);
  EXPECT_EQ(p.entries[2].title, "Named");
  EXPECT_EQ(p.entries[3].title, "Second");  // the first #EXTINF never got its URL
  EXPECT_EQ(p.entries[3].url, "http://s/second");
  // The #EXTGRP value outlives the entry it was written for. It is still in force two entries
  // later, although Film in between has a group of its own, and it ends at the empty "#EXTGRP:"
  // line, so After has no group.
  EXPECT_EQ(p.entries[4].group, "Sports");
  EXPECT_EQ(p.entries[5].group, "Movies");
  EXPECT_EQ(p.entries[6].group, "Sports");  // a blank group-title gives way to #EXTGRP
  EXPECT_EQ(p.entries[7].group, std::nullopt);
  EXPECT_EQ(m3u_guide_urls(p.header), (std::vector<std::string>{"http://g/1.xml", "http://g/2.xml"}));
}

// Whatever stands between the colon and the first comma or space is skipped as the duration,
// without a check that it is a number. In "-1\ttvg-id=a tvg-name=n,T" that is "-1\ttvg-id=a", so
// tvg-id is gone while the title is still found. With no title and no tvg-name, the address
// becomes the title.
TEST(M3uParser, DurationEndsOnlyAtCommaOrSpace) {
  struct Case {
    std::string line;
    std::string title;
    std::string tvg_id;
  };
  const Case cases[] = {
      {"#EXTINF:-1 tvg-id=a,T", "T", "a"},
      {"#EXTINF:0,T", "T", "<none>"},
      {"#EXTINF:123.5 tvg-id=a tvg-name=n,T", "T", "a"},
      {"#EXTINF:-1\ttvg-id=a tvg-name=n,T", "T", "<none>"},  // the tab belongs to the duration
      {"#EXTINF:tvg-id=a tvg-name=n,T", "T", "<none>"},      // no duration: the first attribute is lost
      {"#EXTINF:", "http://u", "<none>"},
      {"#EXTINF:-1", "http://u", "<none>"},
  };
  for (const auto& c : cases) {
    // A new parser for each case, so that no pending entry or group carries over from the line
    // before.
    M3uParser parser;
    EXPECT_FALSE(feed_m3u_line(parser, c.line));
    auto e = feed_m3u_line(parser, "http://u");
    ASSERT_TRUE(e) << c.line;
    EXPECT_EQ(e->title, c.title) << c.line;
    EXPECT_EQ(attr(*e, "tvg-id"), c.tvg_id) << c.line;
  }
}

TEST(M3uParser, DirectivesAreCaseSensitiveAndHeaderIsReplaced) {
  M3uParser parser;
  feed_m3u_line(parser, "#EXTM3U catchup=xc tvg-url=http://a");
  // The second header replaces the first as a whole and is not merged into it: catchup disappears
  // although this line does not mention it.
  feed_m3u_line(parser, "#EXTM3U x-tvg-url=http://b");
  EXPECT_EQ(parser.header.find("catchup"), nullptr);
  EXPECT_EQ(m3u_guide_urls(parser.header), std::vector<std::string>{"http://b"});
  feed_m3u_line(parser, "#extinf:-1,lower");  // a comment: no pending entry
  EXPECT_FALSE(feed_m3u_line(parser, "http://u"));
  // Blanks and the line ending are trimmed from both ends before the directive is recognised, and
  // the same holds for the address line.
  feed_m3u_line(parser, "  #EXTINF:-1,Spaced  \r\n");
  auto e = feed_m3u_line(parser, "  http://u  \r\n");
  ASSERT_TRUE(e);
  EXPECT_EQ(e->title, "Spaced");
  EXPECT_EQ(e->url, "http://u");
}

TEST(M3uParser, GuideUrlsFromAllThreeNames) {
  M3uAttributes h;
  h.set("tvg-url", "http://c");
  h.set("x-tvg-url", " http://a ,, http://b");
  h.set("url-tvg", "http://a");
  EXPECT_EQ(m3u_guide_urls(h), (std::vector<std::string>{"http://a", "http://b", "http://a", "http://c"}));
}

M3uEntry entry_with(std::vector<std::pair<std::string, std::string>> attrs, std::string url = "http://s/live") {
  M3uEntry e;
  e.title = "T";
  e.url = std::move(url);
  for (auto& [k, v] : attrs) e.attributes.set(k, v);
  return e;
}

// A mode that needs a source gives nothing without one: append and default both do, while shift,
// xc and fs stand alone. A source with no mode means Default, but a source does not rescue an
// unknown mode. Days fall back to 1 when absent or unreadable, as with "x", and "+3" reads as 3.
TEST(M3uCatchup, ModeDaysAndSource) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> entry;
    std::vector<std::pair<std::string, std::string>> header;
    std::optional<Catchup> expected;
  };
  const std::string src = "?utc={utc}";
  const Case cases[] = {
      {{}, {}, std::nullopt},
      {{{"catchup", "append"}}, {}, std::nullopt},
      {{{"catchup", "append"}, {"catchup-source", src}}, {}, Catchup{CatchupMode::Append, 1, src}},
      {{{"catchup", "xc"}}, {}, Catchup{CatchupMode::Xtream, 1, std::nullopt}},
      {{{"catchup-days", "7"}, {"catchup-source", src}}, {}, Catchup{CatchupMode::Default, 7, src}},
      {{{"catchup", "default"}}, {}, std::nullopt},
      {{{"catchup", " Shift "}, {"timeshift", "+3"}}, {}, Catchup{CatchupMode::Shift, 3, std::nullopt}},
      {{{"catchup-type", "fs"}, {"tvg-rec", "2"}}, {}, Catchup{CatchupMode::Flussonic, 2, std::nullopt}},
      {{{"catchup", "flussonic-hls"}, {"catchup-days", "x"}}, {}, Catchup{CatchupMode::Flussonic, 1, std::nullopt}},
      {{{"catchup", "unknown"}, {"catchup-source", src}}, {}, std::nullopt},
      {{}, {{"catchup", "shift"}, {"catchup-days", "5"}}, Catchup{CatchupMode::Shift, 5, std::nullopt}},
      // the entry's blank value gives way to the header; the entry wins over the header
      {{{"catchup", " "}}, {{"catchup", "xc"}}, Catchup{CatchupMode::Xtream, 1, std::nullopt}},
      {{{"catchup", "shift"}}, {{"catchup", "xc"}}, Catchup{CatchupMode::Shift, 1, std::nullopt}},
      // names are tried in order, each in the entry and then the header
      {{{"catchup-type", "xc"}}, {{"catchup", "shift"}}, Catchup{CatchupMode::Shift, 1, std::nullopt}},
  };
  // The cases carry no label, so the index is what identifies a failing row.
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    M3uAttributes header;
    for (auto& [k, v] : c.header) header.set(k, v);
    EXPECT_EQ(m3u_catchup_attributes(entry_with(c.entry), header), c.expected) << "case " << i;
  }
}

TEST(M3uChannels, KeysNumbersAndFields) {
  const M3uPlaylist p = parse_m3u(
      "#EXTM3U catchup=shift\n"
      "#EXTINF:-1 tvg-chno=\"+12\" tvg-id=a.uk tvg-logo=http://l/a.png group-title=G,A\nhttp://s/a1\n"
      "#EXTINF:-1 tvg-chno=12a channel-number=12 group-title=G,A\nhttp://s/a2\n"
      "#EXTINF:-1 tvg-chno=\" \" channel-number=7 group-title=G1,A\nhttp://s/a3\n"
      "#EXTINF:-1 channel-number=4294967296 group-title=G2,A\nhttp://s/a4\n"
      "#EXTINF:-1,A\nhttp://s/a5\n"
      "#EXTINF:-1 group-title=G,A\nhttp://s/a6\n"
      "#EXTINF:-1,Film\nhttp://s/x/film.MKV?t=1\n"
      "#EXTINF:-1,Film2\nhttp://s/movie/u/p/2.ts\n"
      "#EXTINF:-1,Clip\nhttp://s/clip.flv\n");
  const std::vector<Channel> ch = m3u_channels(p, 9);
  // Nine entries give seven channels: film.MKV is left out for its extension and 2.ts for its
  // /movie/ path.
  ASSERT_EQ(ch.size(), 7u);
  struct Want {
    std::string key;
    std::optional<uint32_t> number;
  };
  // A key is the title, a bar and the group, and repeats get a suffix in playlist order: a1, a2
  // and a6 become A|G, A|G#2 and A|G#3. A blank tvg-chno gives way to channel-number, but "12a"
  // does not, so a2 has no number. 4294967296 is one more than a uint32_t can hold and also gives
  // none.
  const Want want[] = {{"A|G", 12},
                       {"A|G#2", std::nullopt},
                       {"A|G1", 7},
                       {"A|G2", std::nullopt},
                       {"A|", std::nullopt},
                       {"A|G#3", std::nullopt},
                       {"Clip|", std::nullopt}};
  for (size_t i = 0; i < ch.size(); ++i) {
    EXPECT_EQ(ch[i].source_key, want[i].key) << i;
    EXPECT_EQ(ch[i].number, want[i].number) << i;
    // Positions count the channels that were kept, without gaps for the films: Clip is the ninth
    // entry but has position 6.
    EXPECT_EQ(ch[i].position, i);
    EXPECT_EQ(ch[i].playlist_id, 9);
  }
  EXPECT_EQ(ch[0].name, "A");
  EXPECT_EQ(ch[0].tvg_id, "a.uk");
  EXPECT_EQ(ch[0].logo, "http://l/a.png");
  EXPECT_EQ(ch[0].group_name, "G");
  EXPECT_EQ(ch[0].stream_url, "http://s/a1");
  EXPECT_EQ(ch[0].epg_id, std::nullopt);
  EXPECT_EQ(ch[0].catchup, (Catchup{CatchupMode::Shift, 1, std::nullopt}));  // from the header
  EXPECT_EQ(ch[4].group_name, std::nullopt);
}

TEST(M3uChannels, VodLinkTest) {
  struct Case {
    const char* url;
    bool vod;
  };
  // Only the path decides, in either letter case: a whole movie or series segment, or one of the
  // film extensions. The query and fragment are cut off first, so "?x=/movie/" does not make a
  // live link a film, and "/movies/" is a different segment.
  const Case cases[] = {
      {"http://h/movie/u/p/1.ts", true},
      {"http://h/SERIES/u/p/1.ts", true},
      {"http://h/a.mp4", true},
      {"http://h/a.M4V?x=/movie/", true},
      {"http://h/live/1.ts?x=/movie/", false},
      {"http://h/a.mkv#frag", true},
      {"http://h/a.webm", false},
      {"http://h/a.flv", false},
      {"http://h/movies/1.ts", false},
  };
  for (const auto& c : cases) EXPECT_EQ(looks_like_vod_url(entry_with({}, c.url)), c.vod) << c.url;
}

}  // namespace
}  // namespace kr
