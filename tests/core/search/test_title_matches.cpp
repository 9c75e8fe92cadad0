// The guide's titles searched end to end, on this thread and in parts on threads of their own: each part writes
// words of the set that no other part writes, and a hit never counts across two titles, nor across two parts.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "search/name_index.h"

namespace kr {
namespace {

struct Titles {
  std::string text;
  std::vector<uint32_t> at{0};

  void add(std::string_view title) {
    text += title;
    at.push_back(static_cast<uint32_t>(text.size()));
  }
  std::string_view title(size_t i) const { return std::string_view(text).substr(at[i], at[i + 1] - at[i]); }
};

// Thousands of titles of uneven length, some holding the query at their very start or end, some spelling it only
// across their end and the next one's start, and runs of 64 and more that all hold it (whole words of the set).
Titles made_titles() {
  Titles t;
  for (int i = 0; i < 5000; ++i) {
    std::string title = "programme " + std::to_string(i * 7919 % 10007) + std::string(static_cast<size_t>(i % 13), 'x');
    if (i % 17 == 0) title = "news" + title;
    if (i % 23 == 0) title += "news";
    if (i % 29 == 0) title += "ne";
    if (i % 29 == 1) title = "ws" + title;
    if (i >= 1000 && i < 1200) title = "late news " + std::to_string(i);
    if (i % 101 == 0) title.clear();
    t.add(title);
  }
  t.add("news");
  return t;
}

TEST(TitleMatchesTest, PartsOnThreadsMarkWhatOneThreadMarksAndWhatEachTitleHolds) {
  const Titles titles = made_titles();
  // Part sizes that split the text into one, two, three and the most parts, the plain twin first.
  for (const size_t part_bytes :
       {size_t{0}, titles.text.size(), titles.text.size() / 2, titles.text.size() / 3 + 1, size_t{64}, size_t{1}}) {
    for (const std::string_view q :
         {"news", "ne", "ws", "n", "s", "x", "late news 11", "programme 1", "zebrafish", "snew", "newsprog", "xnews"}) {
      SCOPED_TRACE("parts of " + std::to_string(part_bytes) + " bytes, '" + std::string(q) + "'");
      const TitleMatches found = matching_titles(titles.text, titles.at, q, part_bytes);
      size_t expected = 0;
      ASSERT_EQ(found.words.size(), (titles.at.size() - 1 + 63) / 64);
      for (size_t i = 0; i + 1 < titles.at.size(); ++i) {
        const bool holds = titles.title(i).find(q) != std::string_view::npos;
        expected += holds;
        ASSERT_EQ(found.has(static_cast<uint32_t>(i)), holds) << "title " << i << " '" << titles.title(i) << "'";
      }
      EXPECT_EQ(found.count, expected);
    }
  }
}

TEST(TitleMatchesTest, NoTitlesAndTheEmptyQuery) {
  for (const size_t part_bytes : {size_t{0}, size_t{1}}) {
    SCOPED_TRACE(part_bytes);
    EXPECT_EQ(matching_titles("", std::vector<uint32_t>{}, "news", part_bytes).count, 0u);
    EXPECT_EQ(matching_titles("", std::vector<uint32_t>{0}, "news", part_bytes).count, 0u);
    Titles few;
    for (const char* t : {"a", "", "news"}) few.add(t);
    const TitleMatches all = matching_titles(few.text, few.at, "", part_bytes);
    EXPECT_EQ(all.count, 3u);
    EXPECT_TRUE(all.has(0) && all.has(1) && all.has(2));
  }
}

}  // namespace
}  // namespace kr
