// The guide reader's bounds: the caps of its text fields, the unpacked size of a packed guide, and where a
// guide that malformed XML ends early stopped.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/field_caps.h"
#include "base/reader.h"
#include "epg/guide_stream.h"
#include "epg/xmltv.h"

namespace kr {
namespace {

constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr std::string_view kEllipsis = "\xE2\x80\xA6";
constexpr const char* kStart = "20240101010000 +0000";
constexpr const char* kStop = "20240101020000 +0000";

std::string prog(const std::string& channel, const std::string& inner) {
  return std::string("<programme start=\"") + kStart + "\" stop=\"" + kStop + "\" channel=\"" + channel + "\">" +
         inner + "</programme>";
}

// Keeps what the reader hands on.
class KeepingSink final : public GuideSink {
 public:
  Status channel(std::string_view id, std::span<const std::string> names) override {
    ids.emplace_back(id);
    this->names.insert(this->names.end(), names.begin(), names.end());
    return {};
  }
  Status programme(const Programme& p) override {
    programmes.push_back(p);
    return {};
  }
  std::vector<std::string> ids;
  std::vector<std::string> names;
  std::vector<Programme> programmes;
};

bool is_utf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    const size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}

// Each text field the reader hands on, a value of `size` bytes in it.
struct FieldCase {
  const char* field;
  size_t cap;
  std::function<std::string(const std::string& value)> doc;
  std::function<std::string(const KeepingSink&)> stored;  // the field as the sink got it
};

std::vector<FieldCase> field_cases() {
  const auto only = [](const KeepingSink& s, auto pick) {
    return s.programmes.size() == 1 ? pick(s.programmes[0]) : std::string("(no programme)");
  };
  return {
      {"title", kMaxTitleBytes,
       [](const std::string& v) { return "<tv>" + prog("a", "<title>" + v + "</title>") + "</tv>"; },
       [=](const KeepingSink& s) { return only(s, [](const Programme& p) { return p.title; }); }},
      {"CDATA title", kMaxTitleBytes,
       [](const std::string& v) { return "<tv>" + prog("a", "<title><![CDATA[" + v + "]]></title>") + "</tv>"; },
       [=](const KeepingSink& s) { return only(s, [](const Programme& p) { return p.title; }); }},
      {"sub-title", kMaxTitleBytes,
       [](const std::string& v) {
         return "<tv>" + prog("a", "<title>T</title><sub-title>" + v + "</sub-title>") + "</tv>";
       },
       [=](const KeepingSink& s) { return only(s, [](const Programme& p) { return p.sub_title.value_or(""); }); }},
      {"description", kMaxPlotBytes,
       [](const std::string& v) { return "<tv>" + prog("a", "<title>T</title><desc>" + v + "</desc>") + "</tv>"; },
       [=](const KeepingSink& s) { return only(s, [](const Programme& p) { return p.description.value_or(""); }); }},
      {"category", kMaxTitleBytes,
       [](const std::string& v) {
         return "<tv>" + prog("a", "<title>T</title><category>" + v + "</category>") + "</tv>";
       },
       [=](const KeepingSink& s) { return only(s, [](const Programme& p) { return p.category.value_or(""); }); }},
      {"display name", kMaxTitleBytes,
       [](const std::string& v) {
         return "<tv><channel id=\"a\"><display-name>" + v + "</display-name></channel></tv>";
       },
       [](const KeepingSink& s) { return s.names.size() == 1 ? s.names[0] : std::string("(no name)"); }},
  };
}

// A text past its cap is cut at a character with an ellipsis and counted; one at its cap, or one whose
// white space alone runs past it, is kept whole. An element's text is never held past its cap.
TEST(GuideCaps, TextsPastTheirCapsAreCutAtACharacterAndCounted) {
  for (const FieldCase& f : field_cases()) {
    SCOPED_TRACE(f.field);
    struct Size {
      std::string value;
      std::string want;
      uint64_t cut;
    };
    const std::string at_cap(f.cap, 'x');
    // Two-byte characters from the second byte on: the cap falls inside one, and so does the cut.
    std::string accents = "x";
    while (accents.size() <= f.cap) accents += "\xC3\xA9";
    const size_t cut_at = f.cap - kEllipsis.size();
    const Size sizes[] = {
        {at_cap, at_cap, 0},
        {at_cap + "y", std::string(cut_at, 'x') + std::string(kEllipsis), 1},
        {accents, accents.substr(0, cut_at % 2 == 1 ? cut_at : cut_at - 1) + std::string(kEllipsis), 1},
        {std::string(3 << 20, '\n') + "News" + std::string(3 << 20, ' '), "News", 0},
        {at_cap + std::string(3 << 20, ' '), at_cap, 0},
        // What is past the cap is never joined to what came before the white space that was left out.
        {"Tom " + std::string(f.cap, ' ') + "Jerry", "Tom" + std::string(kEllipsis), 1},
    };
    for (const Size& s : sizes) {
      SCOPED_TRACE(&s - sizes);
      const std::string doc = f.doc(s.value);
      MemoryReader source(doc);
      KeepingSink sink;
      auto read = read_xmltv(source, kMin, kMax, sink);
      ASSERT_TRUE(read) << display_core_error(read.error());
      const std::string stored = f.stored(sink);
      EXPECT_LE(stored.size(), f.cap);
      EXPECT_TRUE(is_utf8(stored));
      EXPECT_EQ(stored, s.want) << stored.substr(0, 40);
      EXPECT_EQ(read->cuts, (TextCuts{s.cut, 0}));
    }
  }
}

// Only what is handed on counts: a second title, or a dropped programme, cuts nothing anyone sees.
TEST(GuideCaps, OnlyTextsThatAreKeptCountAsCut) {
  const std::string big(kMaxTitleBytes * 2, 'x');
  const std::string doc = "<tv>" + prog("a", "<title>A</title><title>" + big + "</title>") +
                          prog("a", "<title>" + big + "</title><title>B</title>") +
                          "<programme start=\"x\" stop=\"y\" channel=\"a\"><title>" + big + "</title></programme></tv>";
  MemoryReader source(doc);
  KeepingSink sink;
  auto read = read_xmltv(source, kMin, kMax, sink);
  ASSERT_TRUE(read);
  ASSERT_EQ(sink.programmes.size(), 2u);
  EXPECT_EQ(sink.programmes[0].title, "A");
  EXPECT_TRUE(sink.programmes[1].title.ends_with(kEllipsis));
  EXPECT_EQ(read->cuts, (TextCuts{1, 0}));
}

// A guide id past its cap names another channel once cut: its channel or programme is left out and counted, and
// so are the display names past the channel's count.
TEST(GuideCaps, IdsPastTheirCapLeaveTheirEntryOut) {
  const std::string long_id(kMaxGuideIdBytes + 1, 'i');
  std::string names;
  for (size_t i = 0; i < kMaxDisplayNames + 3; ++i) names += "<display-name>N" + std::to_string(i) + "</display-name>";
  const std::string doc = "<tv><channel id=\"" + long_id + "\"><display-name>L</display-name></channel>" +
                          "<channel id=\"" + std::string(kMaxGuideIdBytes, 'k') + "\">" + names + "</channel>" +
                          prog(long_id, "<title>gone</title>") + prog("a", "<title>kept</title>") + "</tv>";
  MemoryReader source(doc);
  KeepingSink sink;
  auto read = read_xmltv(source, kMin, kMax, sink);
  ASSERT_TRUE(read);
  EXPECT_EQ(sink.ids, std::vector<std::string>{std::string(kMaxGuideIdBytes, 'k')});
  EXPECT_EQ(sink.names.size(), kMaxDisplayNames);
  EXPECT_EQ(sink.names.back(), "N" + std::to_string(kMaxDisplayNames - 1));
  ASSERT_EQ(sink.programmes.size(), 1u);
  EXPECT_EQ(sink.programmes[0].title, "kept");
  EXPECT_EQ(read->cuts, (TextCuts{.dropped = 2, .too_many = 3}));
  EXPECT_EQ(read->channels, 1u);
  EXPECT_EQ(read->programmes, 1u);
}

// Gives a guide whose one description is `body_bytes` long without holding it.
class LongDescriptionGuide final : public ByteReader {
 public:
  explicit LongDescriptionGuide(uint64_t body_bytes)
      : head_("<tv>" + std::string("<programme start=\"") + kStart + "\" stop=\"" + kStop +
              "\" channel=\"a\"><title>T</title><desc>"),
        tail_("</desc></programme></tv>"),
        body_(body_bytes) {}
  Result<size_t> read(std::span<char> out) override {
    size_t n = 0;
    while (n < out.size()) {
      if (pos_ < head_.size()) {
        out[n++] = head_[pos_++];
      } else if (pos_ < head_.size() + body_) {
        const size_t k = static_cast<size_t>(std::min<uint64_t>(out.size() - n, head_.size() + body_ - pos_));
        std::memset(out.data() + n, 'd', k);
        n += k;
        pos_ += k;
      } else if (pos_ < head_.size() + body_ + tail_.size()) {
        out[n++] = tail_[pos_++ - head_.size() - body_];
      } else {
        break;
      }
    }
    return n;
  }

 private:
  std::string head_, tail_;
  uint64_t body_;
  uint64_t pos_ = 0;
};

// A description of 200 MiB is read in the memory of a short one: in a child, so that the peak is its own.
TEST(GuideCaps, ALongTextIsReadInBoundedMemory) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    rusage before{};
    ::getrusage(RUSAGE_SELF, &before);
    LongDescriptionGuide source(uint64_t{200} << 20);
    KeepingSink sink;
    auto read = read_xmltv(source, kMin, kMax, sink);
    rusage after{};
    ::getrusage(RUSAGE_SELF, &after);
    const long grew_kib = after.ru_maxrss - before.ru_maxrss;
    const bool cut = read && sink.programmes.size() == 1 && sink.programmes[0].description &&
                     sink.programmes[0].description->size() <= kMaxPlotBytes && read->cuts.cut == 1;
    ::_exit(cut ? (grew_kib < 32 * 1024 ? 0 : 2) : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_NE(WEXITSTATUS(status), 1) << "the description was not cut at its cap";
  EXPECT_NE(WEXITSTATUS(status), 2) << "reading it took more than 32 MiB";
}

// Malformed XML after some content ends the reading there: what came before it is handed on, and the
// reading says at which byte and why.
TEST(GuideCut, MalformedXmlAfterContentSaysWhereAndWhy) {
  const std::string head =
      "<tv><channel id=\"a\"><display-name>A</display-name></channel>" + prog("a", "<title>kept</title>");
  struct Case {
    std::string rest;
    std::string marker;  // where the reading stops
    std::string cause;
  };
  const Case cases[] = {
      {prog("a", "<title>Tom & Jerry</title>"), "&", "an ampersand that does not begin a reference"},
      {prog("a", "<title>Caf\xE9</title>"), "\xE9", "a byte that is not UTF-8"},
      {prog("a", "<title>x</desc>"), "</desc>", "the closing tag </desc> does not match <title>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cause);
    const std::string doc = head + c.rest + prog("a", "<title>never</title>") + "</tv>";
    MemoryReader source(doc);
    KeepingSink sink;
    auto read = read_xmltv(source, kMin, kMax, sink);
    ASSERT_TRUE(read) << display_core_error(read.error());
    EXPECT_EQ(read->channels, 1u);
    EXPECT_EQ(read->programmes, 1u);
    ASSERT_TRUE(read->cut);
    EXPECT_EQ(*read->cut, (GuideCut{head.size() + c.rest.find(c.marker), c.cause}));
  }
  const std::string whole = head + "</tv>";
  MemoryReader source(whole);
  KeepingSink sink;
  auto read = read_xmltv(source, kMin, kMax, sink);
  ASSERT_TRUE(read);
  EXPECT_FALSE(read->cut);
}

// One gzip member of `bytes` bytes of `fill`.
std::string gzip_member(const std::string& head, uint64_t bytes, char fill) {
  std::string out;
  z_stream zs{};
  EXPECT_EQ(deflateInit2(&zs, 9, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY), Z_OK);
  const std::string block(1 << 20, fill);
  char buf[65'536];
  uint64_t left = bytes;
  std::string first = head;
  for (;;) {
    const bool last = left == 0 && first.empty();
    std::string_view in = !first.empty() ? std::string_view(first)
                                         : std::string_view(block).substr(0, std::min<uint64_t>(left, block.size()));
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    zs.avail_in = static_cast<uInt>(in.size());
    int rc = Z_OK;
    do {
      zs.next_out = reinterpret_cast<Bytef*>(buf);
      zs.avail_out = sizeof buf;
      rc = deflate(&zs, last ? Z_FINISH : Z_NO_FLUSH);
      out.append(buf, sizeof buf - zs.avail_out);
    } while (zs.avail_out == 0 || (last && rc != Z_STREAM_END));
    if (last) break;
    if (!first.empty())
      first.clear();
    else
      left -= in.size();
  }
  deflateEnd(&zs);
  return out;
}

// A packed guide unpacks no further than its cap, counted over all its members; one at the cap reads whole.
TEST(GuideCaps, APackedGuideUnpacksNoFurtherThanItsCap) {
  constexpr uint64_t kCap = 8 << 20;
  struct Case {
    std::string body;
    bool over;
  };
  std::string five;
  for (int m = 0; m < 5; ++m) five += gzip_member(m == 0 ? "<tv>" : "", 3 << 20, ' ');
  const Case cases[] = {
      {five, true},
      {gzip_member("<tv>", 64 << 20, ' '), true},
      {gzip_member("<tv>", kCap - 4, ' '), false},
      {gzip_member("<tv>", 2 << 20, ' ') + gzip_member("", kCap - (2 << 20) - 4, ' '), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(&c - cases);
    MemoryReader body(c.body);
    auto xml = open_guide_stream(body, kCap);
    std::vector<char> buf(1 << 20);
    uint64_t total = 0;
    Result<size_t> got = size_t{0};
    for (;;) {
      got = xml->read(std::span<char>(buf.data(), buf.size()));
      if (!got || *got == 0) break;
      total += *got;
    }
    EXPECT_EQ(total, kCap) << (got ? std::string("end") : display_core_error(got.error()));
    if (c.over) {
      ASSERT_FALSE(got);
      EXPECT_EQ(got.error(), CoreError::message(std::string(kGuideTooLarge) + "8 MB once unpacked"));
    } else {
      EXPECT_TRUE(got) << display_core_error(got.error());
    }
  }
}

}  // namespace
}  // namespace kr
