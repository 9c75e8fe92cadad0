/*
 * Checks how titles become file names, how a free path and an extension are picked, and how a file
 * is judged playable. The naming tests compare strings, except for one that also creates the
 * files, so that the real file system confirms the length limit. The playability test writes a few
 * bytes per case into a temporary folder and asks about each file.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "base/text.h"
#include "record/record_files.h"
#include "support/temp_dir.h"

namespace kr {
namespace {

TEST(RecordingFileName, KeepsLettersOfAnyScriptAndMakesTheRestUnderscores) {
  struct Case {
    std::string channel, title, expected;
  };
  // The 80-character limit covers the joined "channel - title", not each part: a hundred letters
  // use it up and " - Film" drops off. The time and extension are added after the cut.
  const std::string hundred(100, 'c');
  // Replacement goes by character, not byte: the four-byte emoji becomes one underscore. Slashes
  // and backslashes are replaced too, so a title cannot add a folder to the path.
  const Case cases[] = {
      {"Alpha One", "News: 10/11 *Live*", "Alpha One - News_ 10_11 _Live_ 2025-03-01 2100.ts"},
      {hundred, "Film", std::string(80, 'c') + " 2025-03-01 2100.ts"},
      {"Первый", "Νέα", "Первый - Νέα 2025-03-01 2100.ts"},
      {"TV", "Fun \xF0\x9F\x98\x80 a.b_c-d", "TV - Fun _ a.b_c-d 2025-03-01 2100.ts"},
      {"Tab\tName", "..\\x", "Tab_Name - .._x 2025-03-01 2100.ts"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(recording_file_name(c.channel, c.title, "2025-03-01 2100"), c.expected) << c.title;
}

TEST(DownloadNames, StemIsCutToNinetyCharactersSanitisedAndTrimmed) {
  EXPECT_EQ(download_file_stem(std::string(120, 'x')).size(), 90u);
  EXPECT_EQ(download_file_stem("  Alien: Director/Cut  "), "Alien_ Director_Cut");
  // The cut to three characters counts the leading blanks, and they stay: trimming is left to
  // download_file_stem.
  EXPECT_EQ(sanitize_download_name("  ab  ", 3), "  a");
}

TEST(DownloadNames, StemCountsCharactersNotBytes) {
  std::string title;
  for (int i = 0; i < 120; ++i) title += "\xD0\x96";  // Ж
  const std::string stem = download_file_stem(title);
  EXPECT_EQ(stem.size(), 180u);  // ninety two-byte letters
}

// ext4, tmpfs and most other file systems refuse a name over 255 bytes.
TEST(FileNames, LongNamesInWideScriptsFitOneFileNameWithSuffixAndExtension) {
  test::TempDir dir;
  // Three-byte Han and Thai letters, a four-byte mathematical letter.
  for (const std::string letter : {"\xE4\xB8\xAD", "\xE0\xB8\xA0", "\xF0\x9D\x94\xB8"}) {
    std::string hundred;
    for (int i = 0; i < 100; ++i) hundred += letter;
    const std::string recording = recording_file_name(hundred, hundred, "2025-03-01 2100");
    const std::string stem = download_file_stem(hundred);
    // The longest names in use: a taken name gets a number before its extension, and "
    // (12345).webm" alone needs 13 bytes, so a stem may hold at most 242. The substr drops ".ts"
    // to put the number in front of it.
    for (const std::string& name :
         {recording.substr(0, recording.size() - 3) + " (12345).ts", stem + " (12345).webm"}) {
      SCOPED_TRACE(name);
      EXPECT_LE(name.size(), 255u);
      EXPECT_TRUE(is_valid_utf8(name));
      EXPECT_TRUE(name.starts_with(letter + letter));
      std::ofstream file(dir.file(name));
      EXPECT_TRUE(file.good()) << "the file system refused a name of " << name.size() << " bytes";
    }
    // Cut at a letter's end, not a byte.
    EXPECT_EQ(stem.size() % letter.size(), 0u);
    // Ninety three-byte letters would be 270 bytes, so a byte limit applies besides the ninety
    // characters. The lower bound catches a cut that takes far more than it must.
    EXPECT_GT(stem.size(), 200u);
  }
}

TEST(FileNames, NamesThatWouldBeHiddenOrEmptyGetAVisibleOne) {
  struct Case {
    std::string title, stem;
  };
  // Leading dots and blanks go, a trailing dot stays, and a name with nothing left becomes
  // "Download". In "\t/" the tab turns into an underscore before trimming, so it no longer counts
  // as a blank.
  const Case cases[] = {
      {"", "Download"},      {"   ", "Download"}, {".", "Download"},
      {"..", "Download"},    {" . ", "Download"}, {"\t/", "__"},
      {".hidden", "hidden"}, {". Film", "Film"},  {"...And Justice", "And Justice"},
      {"Film.", "Film."},
  };
  for (const Case& c : cases) EXPECT_EQ(download_file_stem(c.title), c.stem) << "[" << c.title << "]";
  EXPECT_EQ(recording_file_name(".tv", "News", "2025-03-01 2100"), "tv - News 2025-03-01 2100.ts");
  // The separator and the time keep a recording's name from being empty, so no substitute name is
  // needed.
  EXPECT_EQ(recording_file_name("", "", "2025-03-01 2100"), " -  2025-03-01 2100.ts");
}

TEST(DownloadNames, ExtensionFromTheLastPathSegment) {
  struct Case {
    std::string ref, ext;
  };
  // Query and fragment are cut off before the last segment is taken, and the extension is put in
  // lower case. An empty last segment, as after "dir.mkv/", no extension, or one not accepted,
  // such as php or m3u8, gives mp4.
  const Case cases[] = {
      {"http://h/movie/u/p/12.MKV?token=1", "mkv"},
      {"http://h/play.php?id=12.mkv", "mp4"},
      {"http://h/movie/12", "mp4"},
      {"http://h/dir.mkv/", "mp4"},
      {"http://h/a/12.avi#frag.mkv", "avi"},
      {"12.webm", "webm"},
      {"http://h/a/12.flv", "flv"},
      {"http://h/a/b.m3u8", "mp4"},
  };
  for (const Case& c : cases) EXPECT_EQ(download_extension(c.ref), c.ext) << c.ref;
}

TEST(DownloadNames, NumberedNameSkipsEveryTakenPath) {
  const std::filesystem::path folder = "/d";
  // The bare name is tried first and numbering starts at 2, so with both taken the answer is 3.
  // The check is passed in, so the test needs no files.
  std::set<std::filesystem::path> taken = {"/d/Film.mp4", "/d/Film (2).mp4"};
  const auto is_taken = [&](const std::filesystem::path& p) { return taken.contains(p); };
  EXPECT_EQ(first_free_path(folder, "Film", "mp4", is_taken), "/d/Film (3).mp4");
  EXPECT_EQ(first_free_path(folder, "Other", "mkv", is_taken), "/d/Other.mkv");
}

TEST(PlayableMedia, SyncBytesOrAnMp4Box) {
  test::TempDir dir;
  const auto write = [&](const std::string& name, const std::string& bytes) {
    std::ofstream(dir.file(name), std::ios::binary) << bytes;
    return dir.file(name);
  };
  std::string ts376(376, 'x');
  // A transport stream packet is 188 bytes and starts with 0x47, so two packets put sync bytes at
  // 0 and 188. One packet alone is not accepted below, as the second sync byte is missing.
  ts376[0] = ts376[188] = 0x47;
  std::string ts188(188, 'x');
  ts188[0] = 0x47;
  std::string no_second_sync = ts376;
  no_second_sync[188] = 'x';
  EXPECT_TRUE(file_has_playable_media(write("a.ts", ts376)));
  EXPECT_FALSE(file_has_playable_media(write("b.ts", ts188)));
  EXPECT_FALSE(file_has_playable_media(write("c.ts", no_second_sync)));
  // The length is given because the text starts with zero bytes, at which a plain C string would
  // end. The box type sits in bytes 4 to 7.
  EXPECT_TRUE(file_has_playable_media(write("d.mp4", std::string("\0\0\0\x18"
                                                                 "ftyp",
                                                                 8))));
  EXPECT_TRUE(file_has_playable_media(write("e.mp4", std::string("\0\0\0\x18"
                                                                 "moof",
                                                                 8))));
  // Seven bytes: the file ends inside the box type.
  EXPECT_FALSE(file_has_playable_media(write("f.mp4", std::string("\0\0\0\x18"
                                                                  "fty",
                                                                  7))));
  EXPECT_FALSE(file_has_playable_media(write("g.mp4", std::string("\0\0\0\x18"
                                                                  "free",
                                                                  8))));
  EXPECT_FALSE(file_has_playable_media(write("empty", "")));
  EXPECT_FALSE(file_has_playable_media(dir.file("missing")));
  // A folder, like a missing file, is a plain "no" rather than an error.
  EXPECT_FALSE(file_has_playable_media(dir.path()));
}

}  // namespace
}  // namespace kr
