// The guide's list model: row records, the programme cache per window, change notices, and what is on now.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "guide/guide_model.h"
#include "guide/programme_times.h"
#include "guide_fixture.h"
#include "support/guide_table.h"

namespace kr {
namespace {

using namespace test::guide_day;
using test::channel;

// Builds guide models over the fixture's test database, with the window starting at k2000. Tests
// write programmes through add_programme and read them back through the model or programme_on_now,
// so what a row shows depends on whether it was first read before or after a write.
class GuideModelTest : public test::GuideDbTest {
 protected:
  // The one tidy argument sets both of the model's tidy switches, so these tests never see them
  // differ. Without logos the model runs with a null image cache.
  std::shared_ptr<GuideModel> model(ChannelList channels, bool tidy = false,
                                    std::shared_ptr<ImageCache> logos = nullptr) {
    return new_guide_model(std::make_shared<const ChannelList>(std::move(channels)), std::move(logos), rows_db_, k2000,
                           tidy, tidy);
  }
  // A row with no programme list gives an empty result, the same as a row whose list is empty.
  static std::vector<QString> titles(const GuideRow& row) {
    std::vector<QString> out;
    if (row.programme_rows)
      for (const auto& p : row.programme_rows->rows()) out.push_back(p.title);
    return out;
  }
};

TEST_F(GuideModelTest, RowRecordsCarryNumberNamesAndColour) {
  Channel numbered = channel("b", "BBC", "one");
  // Only the second channel has a number of its own; the first falls back to its place in the
  // list, counted from one, and shows "1".
  numbered.number = 105;
  auto plain = model({channel("a", "UK: Sports Max HD"), numbered});
  auto tidied = model({channel("a", "UK: Sports Max HD"), numbered}, true);

  ASSERT_EQ(plain->rowCount(), 2);
  const GuideRow first = *plain->row_data(0);
  const GuideRow first_tidied = *tidied->row_data(0);
  EXPECT_EQ(first.number, "1");
  EXPECT_EQ(plain->row_data(1)->number, "105");
  EXPECT_EQ(first.name, "UK: Sports Max HD");
  // Initials come from the first two words of the name as shown, so tidying changes them: "UK:
  // Sports Max HD" gives US, while "Sports Max" gives SM.
  EXPECT_EQ(first.initials, "US");
  EXPECT_EQ(first_tidied.name, "Sports Max");
  EXPECT_EQ(first_tidied.initials, "SM");
  // The colour follows the stored name, whatever the tidy switches show.
  EXPECT_EQ(first.colour.rgba(), placeholder_colour("UK: Sports Max HD").rgba());
  EXPECT_EQ(first_tidied.colour.rgba(), first.colour.rgba());
  // A fixed value pins the colour function itself; the comparisons above would still pass if every
  // colour changed in step.
  EXPECT_EQ(plain->row_data(1)->colour.rgba(), 0xFF9C3048u);

  // Index 2 is one past the last row: it must come back empty, and as an invalid variant through
  // data(), instead of reading beyond the list.
  EXPECT_FALSE(plain->row_data(2));
  EXPECT_FALSE(plain->data(plain->index(2), GuideModel::kRowRole).isValid());
  EXPECT_TRUE(plain->data(plain->index(1), GuideModel::kRowRole).canConvert<GuideRow>());
  EXPECT_EQ(plain->roleNames().value(GuideModel::kRowRole), "row");
}

TEST_F(GuideModelTest, LogosComeFromTheCacheOnceLoaded) {
  auto queue = std::make_shared<ImageCache::Queue>();
  auto logos = std::make_shared<ImageCache>(0, queue);
  QImage picture(4, 4, QImage::Format_ARGB32);
  picture.fill(Qt::red);
  // Puts Alpha's picture in the cache before the model exists, so its row has a logo at the first
  // read and nothing is queued for it.
  logos->store_loaded_image("http://logo/a.png", picture);
  Channel with_logo = channel("a", "Alpha");
  with_logo.logo = "http://logo/a.png";
  Channel pending = channel("b", "Beta");
  pending.logo = "http://logo/b.png";
  auto m = model({with_logo, pending, channel("c", "Gamma")}, false, logos);

  EXPECT_TRUE(m->row_data(0)->has_logo);
  EXPECT_EQ(m->row_data(0)->logo.size(), QSize(4, 4));
  EXPECT_FALSE(m->row_data(1)->has_logo);
  EXPECT_TRUE(m->row_data(1)->logo.isNull());
  EXPECT_FALSE(m->row_data(2)->has_logo);
  // Only the missing logo was asked for.
  EXPECT_EQ(std::vector<std::string>(queue->urls.begin(), queue->urls.end()),
            std::vector<std::string>{"http://logo/b.png"});
}

TEST_F(GuideModelTest, ProgrammesAreReadOncePerWindow) {
  add_programme("one", k2000, k2000 + kHour, "First");
  auto m = model({channel("a", "Alpha", "one"), channel("b", "Beta")});
  int resets = 0;
  QObject::connect(m.get(), &QAbstractItemModel::modelReset, [&] { ++resets; });

  // This first read fills the cache for the window, so it must come before "Second" is added.
  // Reading later would find both programmes and prove nothing about caching.
  EXPECT_EQ(titles(*m->row_data(0)), std::vector<QString>{"First"});
  EXPECT_TRUE(m->row_data(0)->has_programmes);
  EXPECT_FALSE(m->row_data(1)->has_programmes);  // no matched guide id

  // New guide data stays unseen through the 30-second refresh...
  add_programme("one", k2000 + kHour, k2000 + 2 * kHour, "Second");
  // Tells views to redraw but keeps the cached programmes. "Second" runs from 21:00 to 22:00, well
  // inside the window, so only the cache can be hiding it.
  mark_all_rows_changed(*m);
  EXPECT_EQ(titles(*m->row_data(0)), std::vector<QString>{"First"});

  // ...and is read when the window moves, even to the same start.
  set_guide_window_start(*m, k2000);
  EXPECT_EQ(resets, 1);
  EXPECT_EQ(titles(*m->row_data(0)), (std::vector<QString>{"First", "Second"}));

  // The window now opens at 23:00, after both programmes have ended, so the row is empty although
  // its guide id still matches.
  set_guide_window_start(*m, k2000 + 3 * kHour);
  EXPECT_EQ(m->window_start(), k2000 + 3 * kHour);
  EXPECT_FALSE(m->row_data(0)->has_programmes);
  // Row 7 does not exist; asking for its programmes gives an empty list.
  EXPECT_TRUE(m->programmes_for_row(7).empty());
}

TEST_F(GuideModelTest, AFailedReadShowsNoProgrammesForTheWindow) {
  add_programme("one", k2000, k2000 + kHour, "First");
  // The table has to be away before the first row_data call, since that call does the read whose
  // failure is being tested.
  exec(test::set_guide_table_aside(db_, 1));
  auto m = model({channel("a", "Alpha", "one")});
  EXPECT_FALSE(m->row_data(0)->has_programmes);
  exec(test::put_guide_table_back(db_, 1));
  EXPECT_FALSE(m->row_data(0)->has_programmes);  // the empty list is kept
  // Setting the window start drops the cached lists, the failed one included, so the next read
  // finds the restored table.
  set_guide_window_start(*m, k2000);
  EXPECT_TRUE(m->row_data(0)->has_programmes);
}

TEST_F(GuideModelTest, SelectionMarksTheProgrammeOfItsRowOnly) {
  add_programme("one", k2000, k2000 + kHour, "First");
  // Both channels share one guide id, so the same programme with the same start appears in both
  // rows and only the row in the selection can tell them apart.
  auto m = model({channel("a", "Alpha", "one"), channel("b", "Beta", "one")});
  EXPECT_FALSE(m->selected_programme());
  m->set_selected_programme(GuideSelection{1, k2000});
  EXPECT_FALSE(m->row_data(0)->programme_rows->rows().at(0).selected);
  EXPECT_TRUE(m->row_data(1)->programme_rows->rows().at(0).selected);
  EXPECT_TRUE(m->row_data(1)->programme_rows->rows().at(0).on_now);
}

TEST_F(GuideModelTest, ChangeNoticesNameTheRows) {
  Channel a = channel("a", "Alpha");
  a.logo = "http://logo/x.png";
  Channel b = channel("b", "Beta");
  // Differs from the other two only after the question mark. Addresses are compared whole, so this
  // row is not refreshed.
  b.logo = "http://logo/x.png?size=2";
  Channel c = channel("c", "Gamma");
  c.logo = "http://logo/x.png";
  auto m = model({a, b, c});
  std::vector<int> changed;
  QObject::connect(m.get(), &QAbstractItemModel::dataChanged, [&](const QModelIndex& from, const QModelIndex& to) {
    // Spreads each notice into single rows, so the test holds whether the model announces one
    // range or several separate rows.
    for (int r = from.row(); r <= to.row(); ++r) changed.push_back(r);
  });
  mark_all_rows_changed(*m);
  EXPECT_EQ(changed, (std::vector<int>{0, 1, 2}));
  changed.clear();
  refresh_guide_rows_with_logo(*m, "http://logo/x.png");
  EXPECT_EQ(changed, (std::vector<int>{0, 2}));
}

TEST_F(GuideModelTest, OnNowSkipsWhatEndsNowAndFollowsFromItsStop) {
  // programme_on_now is given no time, so this has to agree with the clock it reads. At 20:10,
  // News has run 10 of its 30 minutes, which gives the 20 minutes left and the progress of one
  // third below.
  const int64_t now = k2000 + 10 * kMin;
  add_programme("one", now - kHour, now, "Ended now");
  add_programme("one", k2000, k2000 + 30 * kMin, "News", "Headlines");
  add_programme("one", k2000 + 20 * kMin, k2000 + 40 * kMin, "Overlap");  // starts before News ends
  add_programme("one", k2000 + 30 * kMin, k2000 + 60 * kMin, "Film");
  add_programme("one", k2000 + 60 * kMin, k2000 + 90 * kMin, "Sport");
  add_programme("one", k2000 + 90 * kMin, k2000 + 120 * kMin, "Late");
  add_programme("one", k2000 + 120 * kMin, k2000 + 150 * kMin, "Night");

  const auto on_now = programme_on_now(*rows_db_, channel("a", "Alpha", "one"));
  ASSERT_TRUE(on_now);
  EXPECT_EQ(on_now->title, "News");
  EXPECT_EQ(on_now->times, "20:00 – 20:30");
  EXPECT_EQ(on_now->description, "Headlines");
  EXPECT_EQ(on_now->time_left, "20 min left");
  EXPECT_FLOAT_EQ(on_now->progress, 1.0f / 3.0f);
  // Following programmes start at or after 20:30, when News stops. Overlap starts at 20:20 and is
  // passed over, Film starts exactly then and counts, and Night would be a fourth, past the limit
  // of three.
  const std::vector<OnNow::Following> following = {{"20:30", "Film"}, {"21:00", "Sport"}, {"21:30", "Late"}};
  EXPECT_EQ(on_now->following, following);
}

TEST_F(GuideModelTest, NothingOnNowWithoutGuideIdProgrammeOrTable) {
  add_programme("one", k2000 + kHour, k2000 + 2 * kHour, "Later");
  EXPECT_FALSE(programme_on_now(*rows_db_, channel("a", "Alpha", "one")));  // only a later programme
  add_programme("two", k2000, k2000 + kHour, "News");
  EXPECT_FALSE(programme_on_now(*rows_db_, channel("a", "Alpha")));  // no matched guide id
  // Shows that this channel does find its programme while the table is there, so the empty answer
  // at the end can only come from the missing table.
  ASSERT_TRUE(programme_on_now(*rows_db_, channel("a", "Alpha", "two")));
  const auto alone = programme_on_now(*rows_db_, channel("a", "Alpha", "two"));
  EXPECT_FALSE(alone->description);
  // "Later" starts just as this programme stops, but under guide id "one"; it would be listed here
  // if the look-up mixed guide ids.
  EXPECT_TRUE(alone->following.empty());
  exec(test::set_guide_table_aside(db_, 1));
  EXPECT_FALSE(programme_on_now(*rows_db_, channel("a", "Alpha", "two")));
}

}  // namespace
}  // namespace kr
