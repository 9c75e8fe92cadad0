/*
 * Runs StreamRef over a table of stored texts and over one text with awkward bytes. For each row,
 * read() must give the expected kind, road and rest, text() must return the input unchanged, and
 * make() must build the same text again from kind and rest alone. That last step ties the fields
 * together: rest has to hold whatever the kind does not say.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "db/stream_ref.h"

namespace kr {
namespace {

// One row of the table. For an Address, rest is the whole text; for the other kinds it is what
// follows the prefix, and XtreamOther keeps its own type word, as in "radio:9".
struct StoredForm {
  std::string_view text;
  StreamRefKind kind;
  StreamRoad road;
  std::string_view rest;
};

// Every form the library and its peers hold, and texts that only look like one.
constexpr StoredForm kForms[] = {
    {"http://host:8080/live/u/p/7.ts", StreamRefKind::Address, StreamRoad::AsIs, "http://host:8080/live/u/p/7.ts"},
    {"/home/me/film.mkv", StreamRefKind::Address, StreamRoad::AsIs, "/home/me/film.mkv"},
    {"", StreamRefKind::Address, StreamRoad::AsIs, ""},
    {"xtream:live:1234", StreamRefKind::XtreamLive, StreamRoad::Account, "1234"},
    {"xtream:movie:812.mkv", StreamRefKind::XtreamFilm, StreamRoad::Account, "812.mkv"},
    {"xtream:series:55.mp4", StreamRefKind::XtreamEpisode, StreamRoad::Account, "55.mp4"},
    {"xtream:radio:9", StreamRefKind::XtreamOther, StreamRoad::Account, "radio:9"},
    {"xtream:live:", StreamRefKind::XtreamLive, StreamRoad::Account, ""},
    {"stalker-itv:ffrt http://localhost/ch/1", StreamRefKind::PortalChannel, StreamRoad::Portal,
     "ffrt http://localhost/ch/1"},
    {"stalker-vod:/media/7.mpg#2", StreamRefKind::PortalFilm, StreamRoad::Portal, "/media/7.mpg#2"},
    {"stalker-archive:auto /media/9.mpg", StreamRefKind::PortalArchive, StreamRoad::Portal, "auto /media/9.mpg"},
    {"stalker-vodka:1", StreamRefKind::Address, StreamRoad::AsIs, "stalker-vodka:1"},
    {"Xtream:live:1", StreamRefKind::Address, StreamRoad::AsIs, "Xtream:live:1"},
    {"xtream", StreamRefKind::Address, StreamRoad::AsIs, "xtream"},
};

TEST(StreamRef, ReadsEveryStoredFormAndKeepsItsText) {
  for (const StoredForm& form : kForms) {
    SCOPED_TRACE(std::string(form.text));
    const StreamRef ref = StreamRef::read(form.text);
    EXPECT_EQ(ref.kind(), form.kind);
    EXPECT_EQ(ref.road(), form.road);
    EXPECT_EQ(ref.rest(), form.rest);
    EXPECT_EQ(ref.text(), form.text);
    // Made again from what was read, it is the same text.
    EXPECT_EQ(StreamRef::make(ref.kind(), ref.rest()).text(), form.text);
  }
}

TEST(StreamRef, KeepsEveryByteOfItsText) {
  // The length is given because building the string from the bare literal would stop at the zero
  // byte: 14 bytes up to the "1", the zero, two high bytes and four of ".mkv" make 21.
  const std::string odd("xtream:movie:1\0\xff\xfe.mkv", 21);
  const StreamRef ref = StreamRef::read(odd);
  EXPECT_EQ(ref.kind(), StreamRefKind::XtreamFilm);
  EXPECT_EQ(ref.text(), odd);
}

}  // namespace
}  // namespace kr
