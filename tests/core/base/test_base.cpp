/*
 * Pins down the text helpers, the regex wrapper and the SQLite layer at their edge cases: Unicode,
 * malformed UTF-8, wildcards, column types and early exits. The text and regex tests are pure
 * calls, while the database ones share a fixture that supplies the connection and the exec and
 * query helpers. Several SQLite tests use inner blocks because leaving the scope is what triggers
 * the cleanup they check.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/regex.h"
#include "base/sqlite.h"
#include "base/text.h"
#include "support/db_fixture.h"

namespace kr {
namespace {

TEST(TextTest, TrimUnicodeWhiteSpace) {
  const std::pair<std::string, std::string> cases[] = {
      {"  a b  ", "a b"},
      {"\u00a0\u2003News\u3000\t\n", "News"},
      {"   ", ""},
      {"", ""},
      {"\xe2\x80\x8bZ", "\xe2\x80\x8bZ"},  // zero-width space is not white space
      {"x\xff ", "x\xff"},                 // invalid byte kept
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(trimmed(in), want) << in;
}

TEST(TextTest, FullLowerCase) {
  const std::pair<std::string, std::string> cases[] = {
      {"BBC One HD", "bbc one hd"},
      {"ÇA VA ÉTÉ", "ça va été"},
      {"\u0130stanbul", "i\u0307stanbul"},  // full mapping: dotted capital I becomes i + combining dot
      {"ΟΔΟΣ", "οδος"},
      {"ДОМ", "дом"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(to_lower(in), want) << in;
}

TEST(TextTest, Classes) {
  EXPECT_TRUE(is_alphanumeric(U'é'));
  EXPECT_TRUE(is_alphanumeric(U'٣'));
  // Superscript two is a number but not a decimal digit, so the class is wider than digits and
  // letters.
  EXPECT_TRUE(is_alphanumeric(U'²'));
  EXPECT_FALSE(is_alphanumeric(U'-'));
  EXPECT_FALSE(is_alphanumeric(U' '));
}

TEST(TextTest, Hex) {
  const uint8_t bytes[] = {0x00, 0x0F, 0xAB};
  EXPECT_EQ(to_hex(std::span<const uint8_t>(bytes)), "000fab");
  EXPECT_EQ(to_hex(std::string_view()), "");
}

TEST(TextTest, ValidUtf8) {
  EXPECT_TRUE(is_valid_utf8("plain ü"));
  EXPECT_FALSE(is_valid_utf8("a\xc3"));
  // The literal is split because a hex escape takes every hex digit that follows: "\xffb" would be
  // read as one oversized escape.
  EXPECT_EQ(to_valid_utf8("a\xff"
                          "b"),
            "a\uFFFD"
            "b");
  // Sequences after runs of ASCII of every length around the eight-byte steps.
  for (size_t ascii = 0; ascii <= 17; ++ascii) {
    const std::string run(ascii, 'a');
    // With seven leading letters the two-byte character occupies bytes 7 and 8, straddling the
    // first eight-byte step.
    EXPECT_TRUE(is_valid_utf8(run + "\xc3\xbc" + run)) << ascii;
    EXPECT_FALSE(is_valid_utf8(run + "\xff" + run)) << ascii;
    // The subject ends after two bytes of a three-byte sequence, so the check must not accept or
    // read past a cut-off tail.
    EXPECT_FALSE(is_valid_utf8(run + "\xe2\x82")) << ascii;
  }
}

using LikeTest = test::DbTest;

// User text in a LIKE pattern matches only itself, backslashes included.
TEST_F(LikeTest, EscapedPatternMatchesLiterally) {
  exec("CREATE TABLE t(name TEXT)");
  // These are C++ escapes: the last three names are stored with one, no and two backslashes.
  exec("INSERT INTO t VALUES ('50% off'), ('500 off'), ('a_b'), ('axb'), ('C:\\tv'), ('C:tv'), ('C:\\\\tv')");
  auto count = [&](std::string_view user) {
    auto st = db_.prepare("SELECT COUNT(*) FROM t WHERE name LIKE ?1 ESCAPE '\\'");
    EXPECT_TRUE(st);
    st->bind(1, like_contains(user));
    auto n = sql::scalar<int64_t>(*st);
    EXPECT_TRUE(n) << (n ? "" : display_core_error(n.error()));
    // No count can be -1, so a failed query also fails the comparison in the caller.
    return n.value_or(-1);
  };
  // Unescaped, the % would be a wildcard and '500 off' would match too, giving 2.
  EXPECT_EQ(count("0%"), 1);
  EXPECT_EQ(count("a_b"), 1);
  // An unescaped backslash would act as the escape character for the t and find 'C:tv' instead.
  // The name with two backslashes does not contain this text either.
  EXPECT_EQ(count("C:\\tv"), 1);
  EXPECT_EQ(count("\\"), 2);
  // Escaping leaves LIKE's ASCII case folding in place, so both 'off' names match.
  EXPECT_EQ(count("OFF"), 2);
}

TEST(RegexTest, UnicodeAndCaseless) {
  auto re = Regex::compile("(?i)\\bstraße\\b");
  ASSERT_TRUE(re);
  EXPECT_TRUE(re->search("Die STRAßE 1"));
  // The n after "Straße" is a word character, so the closing \b fails.
  EXPECT_FALSE(re->search("Straßenbahn"));
  auto digits = Regex::compile("^\\d+$");
  EXPECT_TRUE(digits->search("١٢٣"));
  EXPECT_FALSE(Regex::compile("(unclosed"));
}

TEST(RegexTest, MatchLimitCountsAsNoMatch) {
  // Nested quantifiers allow a run of 40 letters to be split in exponentially many ways before the
  // '!' defeats the match. The limit bounds that work, and hitting it is reported as a plain
  // no-match.
  auto re = Regex::compile("(a+)+$", {.caseless = false, .match_limit = 10'000});
  ASSERT_TRUE(re);
  EXPECT_FALSE(re->search(std::string(40, 'a') + "!"));
  EXPECT_FALSE(re->search("ab\xff"));  // invalid UTF-8 subject
}

TEST(RegexTest, ReplaceAndGroups) {
  auto re = Regex::compile("(\\w+)@(\\w+)");
  ASSERT_TRUE(re);
  // Groups are swapped and the dot is literal; the second address stays because only the first
  // match is replaced.
  EXPECT_EQ(re->replace_first("x a@b c@d", "$2.$1"), "x b.a c@d");
  EXPECT_EQ(re->replace_all("x a@b c@d", "#"), "x # #");
  EXPECT_EQ(re->replace_first("none here", "#"), "none here");
  const std::string s = "mail joe@host";
  auto m = re->find(s);
  ASSERT_TRUE(m);
  // The subject is passed in again to read a group, so it has to be the same text that was
  // searched.
  EXPECT_EQ(m->group(s, 1), "joe");
  EXPECT_EQ(m->group(s, 2), "host");
}

using SqliteLayerTest = test::DbTest;

TEST_F(SqliteLayerTest, StrictReadersNameTheColumn) {
  auto st = db_.prepare("SELECT 'x' AS label, 5000000000 AS big, NULL AS empty_value, 2.5 AS r");
  ASSERT_OK(st);
  ASSERT_TRUE(*st->step());
  auto as_int = st->column_int64(0);
  ASSERT_FALSE(as_int);
  EXPECT_NE(as_int.error().detail().find("label"), std::string::npos);
  // 5000000000 is above the 32-bit maximum of 2147483647, and the reader fails instead of
  // truncating.
  EXPECT_FALSE(st->column_int32(1));
  EXPECT_EQ(*st->column_int64(1), 5000000000);
  // NULL is an error for the plain reader; the optional one below turns it into nullopt.
  EXPECT_FALSE(st->column_text(2));
  EXPECT_EQ(*st->column_opt_text(2), std::nullopt);
  EXPECT_EQ(*st->column_double(3), 2.5);
  // SQLite itself would convert 2.5 to 2 here; the strict reader refuses.
  EXPECT_FALSE(st->column_int64(3));
  // The row has columns 0 to 3, so index 9 is out of range and gives an error.
  EXPECT_FALSE(st->column_text(9));
}

TEST_F(SqliteLayerTest, CachedStatementIsResetAndNestedUseWorks) {
  exec("CREATE TABLE t(v INTEGER); INSERT INTO t VALUES (1), (2), (3);");
  const char* q = "SELECT v FROM t WHERE v >= ?1 ORDER BY v";
  {
    auto outer = db_.prepare(q);
    ASSERT_OK(outer);
    outer->bind(1, 2);
    ASSERT_TRUE(*outer->step());
    // The same text while the cached one is busy: a fresh statement.
    auto inner = db_.prepare(q);
    ASSERT_OK(inner);
    inner->bind(1, 1);
    ASSERT_TRUE(*inner->step());
    EXPECT_EQ(*inner->column_int64(0), 1);
    // The outer statement still stands on its own row, 2, after the inner one was bound to 1 and
    // stepped, so neither shares a cursor or bindings with the other.
    EXPECT_EQ(*outer->column_int64(0), 2);
  }
  // Dropped half way: reset, bindings cleared, no read transaction left open.
  EXPECT_TRUE(sqlite3_get_autocommit(db_.raw()));
  // Had the earlier binding of 2 survived, the step below would return a row.
  auto again = db_.prepare(q);
  ASSERT_OK(again);
  EXPECT_FALSE(*again->step());  // ?1 unbound again is NULL: v >= NULL is never true
}

TEST_F(SqliteLayerTest, TransactionRollsBackWhenDropped) {
  exec("CREATE TABLE t(v INTEGER)");
  {
    auto tx = sql::Transaction::begin(db_);
    ASSERT_OK(tx);
    exec("INSERT INTO t VALUES (1)");
  }
  // The count runs after the block has closed, when the uncommitted insert has been undone.
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM t"), 0);
  {
    auto tx = sql::Transaction::begin(db_);
    ASSERT_OK(tx);
    exec("INSERT INTO t VALUES (1)");
    ASSERT_OK(tx->commit());
  }
  // Exactly 1 shows that the commit outlives the scope and that the first insert did not come
  // back.
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM t"), 1);
}

}  // namespace
}  // namespace kr
