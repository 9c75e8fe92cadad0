/*
 * Feeds small documents through the XML pull reader, the attribute lookup and the guide stream,
 * and compares what comes out with exact strings. Input comes from an in-memory byte source whose
 * read size is chosen per test, so results can be checked against awkward split points and
 * failures at the end of the data. For the reader, the event sequence is flattened into one string
 * by a helper, which lets a table row hold a document and its expected events side by side. Stream
 * tests drain the opened stream into a string and look separately at whether an error ended it.
 * Tables drive the reader rules and the attribute rules; single tests cover long input, limits and
 * error reporting.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "epg/guide_stream.h"
#include "epg/xml_reader.h"
#include "support/http_server.h"

namespace kr {
namespace {

// Hands out at most `step` bytes a read, then optionally fails.
class TrickleReader final : public ByteReader {
 public:
  // The step must be at least 1: with 0 a read would return 0 bytes, which callers take as the end
  // of the data.
  TrickleReader(std::string data, size_t step, bool fail_at_end = false)
      : data_(std::move(data)), step_(step), fail_at_end_(fail_at_end) {}
  Result<size_t> read(std::span<char> out) override {
    // The end is tested before copying and the position stays put, so a further read gives the
    // same answer again: 0 bytes, or the same failure. The data itself is always delivered in full
    // before the failure shows.
    if (pos_ == data_.size()) {
      if (fail_at_end_) return fail(CoreError::network("connection reset"));
      return size_t{0};
    }
    // The smallest of three limits wins. With 12 bytes of data, a step of 5 and a large buffer,
    // the reads return 5, 5, 2 and then the end.
    const size_t n = std::min({out.size(), step_, data_.size() - pos_});
    std::memcpy(out.data(), data_.data() + pos_, n);
    pos_ += n;
    return n;
  }

 private:
  std::string data_;
  size_t step_;
  bool fail_at_end_;
  // Offset of the next byte to hand out. It never passes the size of the data because each read is
  // capped by what remains, so the test for equality is enough to detect the end.
  size_t pos_ = 0;
};

// The events of a document in a compact form; pieces of one text are joined.
std::string transcript(xml::PullReader& reader, std::string* error = nullptr) {
  std::string out;
  std::string text;
  // Writes the collected text as one entry and empties it. Empty text leaves no entry, so a
  // transcript cannot show how many pieces a text came in.
  auto flush = [&] {
    if (!text.empty()) out += "T:" + text + "|";
    text.clear();
  };
  for (;;) {
    const xml::Event e = reader.next();
    // This runs before the switch so that text lands ahead of the tag or error that ended it. For
    // example, "<a>1 < 2</a>" must give "T:1 |" and then "ERR".
    if (e != xml::Event::Text) flush();
    switch (e) {
      case xml::Event::StartTag:
        out += "<" + std::string(reader.name()) + ">|";
        break;
      case xml::Event::EmptyTag:
        out += "<" + std::string(reader.name()) + "/>|";
        break;
      case xml::Event::EndTag:
        out += "</" + std::string(reader.name()) + ">|";
        break;
      case xml::Event::Text:
        text += reader.text();
        break;
      case xml::Event::End:
        return out + "END";
      case xml::Event::Error:
        // The description is stored on an Error event only; after a normal end the caller's string
        // keeps its old value.
        if (error) *error = reader.error();
        return out + "ERR";
    }
  }
}

struct ReaderCase {
  const char* label;
  std::string doc;
  std::string events;
  std::string error_part = {};  // expected in the error description
};

class XmlReaderRules : public ::testing::TestWithParam<ReaderCase> {};

// Every case is read whole, one byte per read, and through a tiny buffer, so that no rule
// depends on where the reads happen to split the document.
TEST_P(XmlReaderRules, EventsAndErrors) {
  const ReaderCase& c = GetParam();
  // Step is the most bytes per read of the source, buffer the size handed to the reader.
  struct Way {
    size_t step;
    size_t buffer;
  };
  // The first way leaves only the reader's buffer to limit a read. The last one combines short
  // reads with a 16-byte buffer: the 9 bytes of "<![CDATA[" need at least three reads, and many
  // tags in the table are longer than the buffer.
  for (const Way way : {Way{1 << 20, xml::PullReader::kBufferSize}, Way{1, xml::PullReader::kBufferSize}, Way{3, 16}}) {
    TrickleReader source(c.doc, way.step);
    xml::PullReader reader(source, way.buffer);
    std::string error;
    EXPECT_EQ(transcript(reader, &error), c.events) << c.label << " (step " << way.step << ")";
    // An empty part means the row does not check the wording; that an error occurred is already
    // fixed by "ERR" in the events.
    if (!c.error_part.empty()) {
      EXPECT_NE(error.find(c.error_part), std::string::npos) << c.label << ": " << error;
    }
  }
}

// Expected events include what is delivered before an error, so "caf" followed by a bad byte gives
// "T:caf|ERR". References fall into two groups: well-formed ones without a usable value vanish
// ("x&nbsp;y" gives "xy"), while malformed ones end the reading ("&amp" without its semicolon).
// Leading zeros do not count towards the range, so a long run of zeros before 65 is still "A". In
// the last row a name of 5000 letters is expected whole in the event but cut to 40 letters and an
// ellipsis in the error text.
INSTANTIATE_TEST_SUITE_P(
    Cases, XmlReaderRules,
    ::testing::Values(
        ReaderCase{"nested elements", "<tv><a>x</a></tv>", "<tv>|<a>|T:x|</a>|</tv>|END"},
        ReaderCase{"closing tag must match", "<tv><a></tv>", "<tv>|<a>|ERR", "does not match <a>"},
        ReaderCase{"closing tag without opening", "<tv></tv></a>", "<tv>|</tv>|ERR"},
        ReaderCase{"self-closing is one event", "<tv><icon src=\"x\"/><a/></tv>", "<tv>|<icon/>|<a/>|</tv>|END"},
        ReaderCase{"text untrimmed", "<a>  x \n </a>", "<a>|T:  x \n |</a>|END"},
        ReaderCase{"predefined entities", "<a>&lt;&gt;&amp;&quot;&apos;</a>", "<a>|T:<>&\"'|</a>|END"},
        ReaderCase{"undefined entity gives nothing", "<a>x&nbsp;y</a>", "<a>|T:xy|</a>|END"},
        ReaderCase{"character references", "<a>&#33;&#x41;&#x6a;&#x6A;&#233;</a>", "<a>|T:!Ajj\xC3\xA9|</a>|END"},
        ReaderCase{"forbidden characters give nothing", "<a>x&#0;&#xD800;&#x110000;&#99999999999;y</a>",
                   "<a>|T:xy|</a>|END"},
        ReaderCase{"stray ampersand", "<a>& Jerry</a>", "<a>|ERR", "ampersand"},
        ReaderCase{"upper-case X is no reference", "<a>&#X41;</a>", "<a>|ERR"},
        ReaderCase{"reference without semicolon", "<a>&amp</a>", "<a>|ERR"},
        ReaderCase{"CDATA unchanged", "<a><![CDATA[A<B & ]]]></a>", "<a>|T:A<B & ]|</a>|END"},
        ReaderCase{"empty CDATA", "<a>x<![CDATA[]]>y</a>", "<a>|T:xy|</a>|END"},
        ReaderCase{"line ends normalised", "<a>x\r\ny\rz\n</a>", "<a>|T:x\ny\nz\n|</a>|END"},
        ReaderCase{"declaration, DTD, comment and PI skipped",
                   "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<!DOCTYPE tv SYSTEM \"xmltv.dtd\" [\n"
                   "<!ENTITY e \"boom\">\n]>\n<!-- a > comment -->\n<tv><?pi x?>&e;<!---->x</tv>\n",
                   "<tv>|T:x|</tv>|END"},
        ReaderCase{"byte order mark", "\xEF\xBB\xBF<a/>", "<a/>|END"},
        ReaderCase{"multi-byte UTF-8", "<a>\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80</a>",
                   "<a>|T:\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80|</a>|END"},
        ReaderCase{"ISO-8859-1 byte", "<tv><a>caf\xE9</a></tv>", "<tv>|<a>|T:caf|ERR", "not UTF-8"},
        ReaderCase{"overlong encoding", "<a>\xC0\xAF</a>", "<a>|ERR", "not UTF-8"},
        ReaderCase{"encoded surrogate", "<a>\xED\xA0\x80</a>", "<a>|ERR", "not UTF-8"},
        ReaderCase{"cut inside a character", "<a>\xE2\x82", "<a>|ERR", "not UTF-8"},
        ReaderCase{"empty document", "", "END"}, ReaderCase{"only white space", " \n\t ", "END"},
        ReaderCase{"plain text", "Not Found", "ERR", "outside the root"},
        ReaderCase{"web page",
                   "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Error</title></head></html>",
                   "<html>|<head>|<meta>|<title>|T:Error|</title>|ERR", "</head> does not match <meta>"},
        ReaderCase{"cut off inside an element", "<tv><a>x", "<tv>|<a>|T:x|ERR", "inside <a>"},
        ReaderCase{"cut off inside a tag", "<tv><programme start=\"1", "<tv>|ERR"},
        ReaderCase{"cut off inside a comment", "<a/><!-- x", "<a/>|ERR", "comment"},
        ReaderCase{"cut off inside CDATA", "<a><![CDATA[xy", "<a>|ERR", "CDATA"},
        ReaderCase{"second root", "<a/><b/>", "<a/>|ERR", "second root"},
        ReaderCase{"quoted > inside a tag", "<a t=\"x>y\" u='>'>z</a>", "<a>|T:z|</a>|END"},
        ReaderCase{"space in closing tag", "<a>x</a >", "<a>|T:x|</a>|END"},
        ReaderCase{"junk in closing tag", "<a>x</a b>", "<a>|T:x|ERR"},
        ReaderCase{"lone less-than", "<a>1 < 2</a>", "<a>|T:1 |ERR"},
        ReaderCase{"unknown declaration", "<a><!ELEMENT a></a>", "<a>|ERR"},
        ReaderCase{"overlong entity gives nothing", "<a>x&" + std::string(40, 'e') + ";y</a>", "<a>|T:xy|</a>|END"},
        ReaderCase{"leading zeros of a character reference", "<a>x&#" + std::string(40, '0') + "65;</a>",
                   "<a>|T:xA|</a>|END"},
        ReaderCase{"character reference longer than a text piece",
                   "<tv><a>x&#" + std::string(1000, '0') + "65;&#x" + std::string(700, '0') + "42;y</a></tv>",
                   "<tv>|<a>|T:xABy|</a>|</tv>|END"},
        ReaderCase{"long numbers beyond the range give nothing",
                   "<tv><a>x&#" + std::string(600, '1') + ";&#" + std::string(600, '0') + ";y</a></tv>",
                   "<tv>|<a>|T:xy|</a>|</tv>|END"},
        ReaderCase{"long number with a stray letter", "<tv><a>&#" + std::string(600, '0') + "6g;</a></tv>",
                   "<tv>|<a>|ERR", "ampersand"},
        ReaderCase{"entity longer than a text piece", "<tv><a>x&" + std::string(1000, 'e') + ";y</a></tv>",
                   "<tv>|<a>|T:xy|</a>|</tv>|END"},
        ReaderCase{"long name without semicolon", "<a>&" + std::string(100, 'e') + " x</a>", "<a>|ERR", "ampersand"},
        ReaderCase{"long name ended by a tag", "<a>&" + std::string(1000, 'e') + "<b/></a>", "<a>|ERR", "ampersand"},
        ReaderCase{"long names are cut in error texts", "<tv><" + std::string(5000, 'n') + "></tv>",
                   "<tv>|<" + std::string(5000, 'n') + ">|ERR",
                   "</tv> does not match <" + std::string(40, 'n') + "\xE2\x80\xA6> at byte"}),
    [](const auto& info) {
      // GoogleTest accepts only letters, digits and underscores in these names and needs them
      // unique, so labels must still differ after the replacement. "closing tag must match"
      // becomes "closing_tag_must_match". The cast matters because isalnum is undefined for
      // negative char values.
      std::string name;
      for (char c : std::string(info.param.label)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

// One unit of the body is 9 bytes and a read gives at most 7, so read boundaries drift through the
// unit and fall inside "&amp;" as well as between the carriage return and the line feed. A
// reference or line end handled in halves would show up as a difference in the joined text.
TEST(XmlReader, LongTextComesInPiecesWithoutSplittingReferencesOrLineEnds) {
  std::string body;
  for (int i = 0; i < 2000; ++i) body += "ab&amp;\r\n";
  TrickleReader source("<a>" + body + "</a>", 7);
  xml::PullReader reader(source, 64);
  std::string text;
  int pieces = 0;
  xml::Event e;
  // Both final events stop the loop, so a failure ends the test instead of hanging it; the check
  // after the loop tells the two apart.
  while ((e = reader.next()) != xml::Event::End && e != xml::Event::Error) {
    if (e == xml::Event::Text) {
      text += reader.text();
      ++pieces;
    }
  }
  EXPECT_EQ(e, xml::Event::End);
  std::string want;
  for (int i = 0; i < 2000; ++i) want += "ab&\n";
  EXPECT_EQ(text, want);
  EXPECT_GT(pieces, 10);  // held a piece at a time, not the whole text
}

// A reference that spans several of the reader's text pieces gives nothing and reading goes on.
TEST(XmlReader, ReferenceOfMegabytesIsSkipped) {
  const std::string name(1 << 20, 'e');
  // The first ending closes the name with a semicolon, so the reference drops out and "y" follows
  // "x". The second has a space there, so the same long name is malformed and only "x" arrives
  // before the error.
  for (const std::string& end : {std::string(";y</a></tv>"), std::string(" y</a></tv>")}) {
    TrickleReader source("<tv><a>x&" + name + end, 4096);
    xml::PullReader reader(source);
    std::string error;
    const std::string events = transcript(reader, &error);
    if (end[0] == ';') {
      EXPECT_EQ(events, "<tv>|<a>|T:xy|</a>|</tv>|END");
    } else {
      EXPECT_EQ(events, "<tv>|<a>|T:x|ERR");
      EXPECT_NE(error.find("ampersand"), std::string::npos) << error;
    }
  }
}

// Closed or not, a tag past the limit is an error of its own: the reader cannot hold it whole.
TEST(XmlReader, TagsLongerThanTheLimitAreRefused) {
  const std::string big(xml::PullReader::kMaxTagBytes + 10, 'x');
  // The limit is exceeded by a finished opening tag, by one the data ends inside, and by a closing
  // tag.
  for (const std::string& doc : {"<a b=\"" + big + "\">", "<a b=\"" + big, "<a></a" + big + ">"}) {
    TrickleReader source(doc, 1 << 20);
    xml::PullReader reader(source);
    // Steps over the valid "<a>" of the third document; for the other two the first call already
    // returns the error.
    while (reader.next() == xml::Event::StartTag) {
    }
    EXPECT_TRUE(reader.over_tag_cap());
    EXPECT_NE(reader.error().find("a tag longer than 1 MiB at byte"), std::string::npos) << reader.error();
  }
  // The counterpart just under the limit: 6 bytes before the value and 3 after it bring the whole
  // tag to kMaxTagBytes - 1.
  TrickleReader source("<a b=\"" + std::string(xml::PullReader::kMaxTagBytes - 10, 'x') + "\"/>", 1 << 20);
  xml::PullReader reader(source);
  EXPECT_EQ(reader.next(), xml::Event::EmptyTag);
  EXPECT_FALSE(reader.over_tag_cap());
}

// The source fails while <tv> is still open, which would otherwise be an error about the document.
// The source's own error must win, with its kind and message intact, and the events before it must
// still arrive.
TEST(XmlReader, SourceFailureIsReportedAsSuch) {
  TrickleReader source("<tv><a>x</a>", 5, /*fail_at_end=*/true);
  xml::PullReader reader(source);
  std::string error;
  EXPECT_EQ(transcript(reader, &error), "<tv>|<a>|T:x|</a>|ERR");
  ASSERT_TRUE(reader.source_error());
  EXPECT_EQ(reader.source_error()->kind(), CoreError::Kind::Network);
  EXPECT_EQ(error, "connection reset");
}

TEST(XmlReader, ErrorDescriptionNamesTheByte) {
  TrickleReader source("<a>\n<b></a>", 100);
  xml::PullReader reader(source);
  std::string error;
  transcript(reader, &error);
  // Offsets count from 0 and point at the start of the offending tag: "<a>" takes 0 to 2, the line
  // feed 3, "<b>" 4 to 6, so "</a>" begins at 7.
  EXPECT_EQ(error, "the closing tag </a> does not match <b> at byte 7");
}

// The tag is given without its angle brackets. No value means the attribute is missing or
// unusable, which differs from an empty string: a value of blanks only gives "".
struct AttributeCase {
  std::string tag;
  std::string name;
  std::optional<std::string> value;
};

class XmlAttribute : public ::testing::TestWithParam<AttributeCase> {};

TEST_P(XmlAttribute, Value) {
  const AttributeCase& c = GetParam();
  EXPECT_EQ(xml::xml_attribute(c.tag, c.name), c.value) << c.tag << " / " << c.name;
}

// Names match whole and by case, so "ida" and "ID" do not answer for "id", and the first of two
// equal names wins. An unquoted attribute has no value but does not hide the ones after it. Unlike
// in text, an undefined entity voids the whole value instead of vanishing from it. White space
// inside becomes blanks, with a carriage return and line feed counting as one, and the ends are
// trimmed, including the em space.
INSTANTIATE_TEST_SUITE_P(
    Cases, XmlAttribute,
    ::testing::Values(AttributeCase{"programme start=\"1\" stop=\"2\"", "stop", "2"},
                      AttributeCase{"programme start=\"1\"", "channel", std::nullopt},
                      AttributeCase{"channel id='bbc1.uk'", "id", "bbc1.uk"}, AttributeCase{"p a = \"1\"", "a", "1"},
                      AttributeCase{"p a=1 b=\"2\"", "a", std::nullopt}, AttributeCase{"p a=1 b=\"2\"", "b", "2"},
                      AttributeCase{"p a b=\"2\"", "b", "2"}, AttributeCase{"p a=\"1\" a=\"2\"", "a", "1"},
                      AttributeCase{"p ida=\"1\" id=\"2\"", "id", "2"}, AttributeCase{"p ID=\"1\"", "id", std::nullopt},
                      AttributeCase{"p a=\"x\ty\r\nz\nw\"", "a", "x y z w"},
                      AttributeCase{"p a=\"&amp;&lt;&gt;&quot;&apos;&#65;&#x42;\"", "a", "&<>\"'AB"},
                      AttributeCase{"p a=\"x&nbsp;y\"", "a", std::nullopt},
                      AttributeCase{"p a=\"x&" + std::string(40, 'e') + ";y\"", "a", std::nullopt},
                      AttributeCase{"p a=\"&#" + std::string(40, '0') + "66;\"", "a", "B"},
                      AttributeCase{"p a=\"Tom & Jerry\"", "a", std::nullopt},
                      AttributeCase{"p a=\"  x \xE2\x80\x83\"", "a", "x"}, AttributeCase{"p a=\"   \"", "a", ""},
                      AttributeCase{"p a=\"1\"/", "a", "1"}, AttributeCase{"p a=\"1", "a", std::nullopt},
                      AttributeCase{"p b='say \"hi\"' a=\"1\"", "a", "1"}));

// --- the guide stream -------------------------------------------------------------------

std::string read_all(ByteReader& r, std::optional<CoreError>* error = nullptr) {
  std::string out;
  char buf[1000];
  for (;;) {
    auto got = r.read(std::span<char>(buf, sizeof buf));
    if (!got) {
      if (error) *error = got.error();
      return out;
    }
    if (*got == 0) return out;
    out.append(buf, *got);
  }
}

// Comes to 64,899 bytes, far more than the 1000-byte buffer of read_all, so draining it takes many
// reads.
std::string sample_guide() {
  std::string doc = "<tv>";
  for (int i = 0; i < 3000; ++i) doc += "<channel id=\"c" + std::to_string(i) + "\"/>\n";
  return doc + "</tv>";
}

TEST(GuideStream, PlainPassesThroughUnchanged) {
  // A gzip body starts with the bytes 1F 8B. The short documents end before two bytes are there,
  // one of them after a matching first byte, and whatever was read to look for the signature must
  // still come out.
  for (const std::string& doc : {std::string(), std::string("<"), std::string("\x1F"), sample_guide()}) {
    TrickleReader body(doc, 1);
    auto stream = open_guide_stream(body);
    EXPECT_EQ(read_all(*stream), doc);
  }
}

TEST(GuideStream, GzipIsInflated) {
  const std::string doc = sample_guide();
  // The fixed gzip header has 10 bytes, so with reads of 7 it never arrives in one piece.
  TrickleReader body(test::gzip_compress(doc), 7);
  auto stream = open_guide_stream(body);
  std::optional<CoreError> error;
  EXPECT_EQ(read_all(*stream, &error), doc);
  EXPECT_FALSE(error);
}

TEST(GuideStream, ConcatenatedMembersAndTrailingPadding) {
  // The gzip format allows several members in a row, whose contents are joined. The zero bytes
  // after the last one must be taken neither as a further member nor as damage.
  TrickleReader body(test::gzip_compress("<tv>") + test::gzip_compress("</tv>") + std::string(3, '\0'), 5);
  auto stream = open_guide_stream(body);
  std::optional<CoreError> error;
  EXPECT_EQ(read_all(*stream, &error), "<tv></tv>");
  EXPECT_FALSE(error);
}

TEST(GuideStream, CutOffOrDamagedGzipIsANetworkError) {
  const std::string packed = test::gzip_compress(sample_guide());
  std::string damaged = packed;
  // Starts beyond the 10-byte fixed header, so the body is still recognised as gzip and the fault
  // lies in the compressed data.
  for (size_t i = 20; i < 60; ++i) damaged[i] = static_cast<char>(0xFF);
  struct Case {
    std::string body;
    std::string detail;
  };
  for (const Case& c : {Case{packed.substr(0, packed.size() / 2), "the compressed guide is cut off"},
                        Case{packed.substr(0, packed.size() - 4), "the compressed guide is cut off"},
                        Case{damaged, "the compressed guide is damaged"}}) {
    TrickleReader body(c.body, 100);
    auto stream = open_guide_stream(body);
    std::optional<CoreError> error;
    // The returned text is ignored, since part of the guide may come out before the fault is
    // reached.
    read_all(*stream, &error);
    ASSERT_TRUE(error) << c.detail;
    EXPECT_EQ(*error, CoreError::network(c.detail));
  }
}

// Opening hands back a stream and no error, so a source that fails on its very first read has to
// be reported by the stream's read, with the original error unchanged.
TEST(GuideStream, ReadFailureWhileRecognisingSurfacesOnRead) {
  TrickleReader body("", 1, /*fail_at_end=*/true);
  auto stream = open_guide_stream(body);
  std::array<char, 4> buf;
  auto got = stream->read(buf);
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error(), CoreError::network("connection reset"));
}

}  // namespace
}  // namespace kr
