// The live channel list's model: row fields, programme texts, the card row's mapping and change notices.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "guide/programme_times.h"
#include "guide_fixture.h"
#include "images/logos.h"
#include "live/channel_model.h"
#include "support/guide_table.h"

namespace kr {
namespace {

using namespace test::guide_day;

// The playlist half of a channel's ref comes from the fixture's helper: key "b" is addressed as
// "1:b" in the favourite and lock sets below.
Channel channel(std::string key, std::string name, std::optional<uint32_t> number = std::nullopt,
                std::optional<std::string> group = std::nullopt, std::optional<std::string> epg = std::nullopt) {
  Channel c = test::channel(std::move(key), std::move(name), std::move(epg));
  c.number = number;
  c.group_name = std::move(group);
  return c;
}

ChannelList numbered_channels(size_t n) {
  ChannelList out;
  for (size_t i = 0; i < n; ++i) out.push_back(channel("k" + std::to_string(i), "Channel " + std::to_string(i)));
  return out;
}

// Rows of the change notices a model sends, one entry per row of each notice.
struct Notices {
  // The slot captures this and the connection has no context object, so a Notices must stay where
  // it was built and the model may announce no change after it is gone. Tests declare it after the
  // model.
  explicit Notices(ChannelModel& model) {
    QObject::connect(&model, &QAbstractItemModel::dataChanged, [this](const QModelIndex& a, const QModelIndex& b) {
      // A notice for rows 1 to 3 is stored as 1, 2, 3. One notice over two rows and two notices of
      // one row each therefore look the same; a row announced twice shows up twice.
      for (int r = a.row(); r <= b.row(); ++r) rows.push_back(r);
    });
  }
  std::vector<int> rows;
};

// What a list builder passes besides the channels.
struct Marks {
  // Channels are marked by ref ("1:b"), groups by their plain name.
  std::unordered_set<std::string> favourites, locked_channels, locked_groups;
  bool show_group = true;
  bool tidy = false;
  // A position in the channel list, not a row: the two differ past the card row. Empty means
  // nothing is tuned.
  std::optional<uint32_t> current;
  std::shared_ptr<ImageCache> logos;
};

Marks tuned(std::optional<uint32_t> row) {
  Marks m;
  m.current = row;
  return m;
}

class ChannelModelTest : public test::GuideDbTest {
 protected:
  // The model shares a const channel list, so a test sets up its channels before this call. The
  // one tidy flag fills two neighbouring parameters, so no test here tells them apart. Guide reads
  // go through rows_db_.
  std::shared_ptr<ChannelModel> model(ChannelList channels, Marks m = {}) {
    return new_channel_model(std::make_shared<const ChannelList>(std::move(channels)), m.favourites, m.locked_channels,
                             m.locked_groups, m.show_group, m.tidy, m.tidy, m.current, m.logos, rows_db_);
  }
  // A missing row is recorded as a failure with its number, then a default row is returned, so the
  // test runs on instead of dereferencing an empty optional.
  static ChannelRow row(const ChannelModel& m, size_t r) {
    auto found = m.row_at(r);
    EXPECT_TRUE(found) << r;
    return found.value_or(ChannelRow{});
  }
};

TEST_F(ChannelModelTest, RowShowsNumberNameInitialsColourAndMarks) {
  Marks marks;
  marks.favourites = {"1:b"};
  marks.locked_channels = {"1:d"};
  marks.locked_groups = {"News"};
  marks.tidy = true;
  marks.current = 1;
  // Each channel covers a different source for its fields: "a" is locked through its group, "b" is
  // favourite and tuned, "c" has the number 0, and "d" is locked by its own ref.
  auto m = model({channel("a", "UK | BBC One HD", std::nullopt, "News"), channel("b", "Sky", 105, "Films"),
                  channel("c", "HD", 0), channel("d", "news-24")},
                 marks);
  ASSERT_EQ(m->rowCount(), 4);

  const ChannelRow a = row(*m, 0);
  EXPECT_EQ(a.number, "1");  // no number: list position + 1
  EXPECT_EQ(a.name, "BBC One");
  EXPECT_EQ(a.initials, "BO");
  EXPECT_EQ(a.colour, placeholder_colour("UK | BBC One HD"));  // from the raw name
  EXPECT_EQ(a.colour.alpha(), 255);
  EXPECT_EQ(a.subtitle, "News");
  EXPECT_TRUE(a.locked);  // by its group
  EXPECT_FALSE(a.favourite || a.playing || a.selected || a.has_logo || a.has_programme);

  const ChannelRow b = row(*m, 1);
  EXPECT_EQ(b.number, "105");
  EXPECT_EQ(b.initials, "SK");
  // The one current position given at construction sets both playing and selected.
  EXPECT_TRUE(b.favourite && b.playing && b.selected);
  EXPECT_FALSE(b.locked);

  // Zero is a real channel number. Taken as missing, it would show the fallback "3" for position
  // 2.
  EXPECT_EQ(row(*m, 2).number, "0");
  EXPECT_EQ(row(*m, 2).initials, "TV");
  EXPECT_EQ(row(*m, 2).subtitle, "");  // no group
  // The hyphen separates words here: "news-24" gives N and 2.
  EXPECT_EQ(row(*m, 3).initials, "N2");
  EXPECT_TRUE(row(*m, 3).locked);  // by its own flag

  // Four rows end at index 3, so 4 is the first one past the end, both for the direct call and
  // through the view's role.
  EXPECT_FALSE(m->row_at(4));
  EXPECT_FALSE(m->data(m->index(4), ChannelModel::kRowRole).isValid());
  EXPECT_EQ(m->data(m->index(1), ChannelModel::kRowRole).value<ChannelRow>(), b);
  EXPECT_EQ(m->roleNames().value(ChannelModel::kRowRole), "row");
}

TEST_F(ChannelModelTest, GroupSubtitleOnlyWhenTheListMixesGroups) {
  Marks one_group;
  // The caller decides this, not the model: the channel does have a group, yet its subtitle stays
  // empty.
  one_group.show_group = false;
  auto single = model({channel("a", "One", std::nullopt, "News")}, one_group);
  EXPECT_EQ(row(*single, 0).subtitle, "");
  EXPECT_EQ(row(*single, 0).name, "One");
}

TEST_F(ChannelModelTest, ProgrammeOnAirFillsSubtitleProgressTimeLeftAndNext) {
  struct Case {
    int64_t left_ms;  // stop - now
    const char* time_left;
  };
  // Minutes are rounded up before they are split into hours. 59 min 30 s becomes 60 minutes and so
  // "1 h 0 min left", never "60 min left"; 30 s becomes 1 minute, not 0.
  const Case cases[] = {
      {59 * kMin + 30'000, "1 h 0 min left"},
      {30'000, "1 min left"},
      {61 * kMin, "1 h 1 min left"},
      {45 * kMin, "45 min left"},
  };
  int n = 0;
  for (const Case& c : cases) {
    // Every case's programme is on air at kNow, so each needs its own guide id or it would meet
    // the ones added before it.
    const std::string epg = "g" + std::to_string(n++);
    const int64_t start = kNow - 10 * kMin;
    add_programme(epg, start, kNow + c.left_ms, "Film " + epg);
    auto m = model({channel("a", "One", std::nullopt, "Films", epg)});
    ASSERT_TRUE(m->has_guide());
    const ChannelRow r = row(*m, 0);
    EXPECT_TRUE(r.has_programme) << epg;
    EXPECT_EQ(r.subtitle, QString::fromStdString("Film " + epg));  // replaces the group
    EXPECT_EQ(r.time_left, c.time_left) << epg;
    // Progress is time elapsed over whole length: with 45 minutes left it is 10 / 55, about 0.18.
    EXPECT_FLOAT_EQ(r.progress, static_cast<float>(10 * kMin) / static_cast<float>(10 * kMin + c.left_ms));
    EXPECT_EQ(r.next_text, "") << epg;  // nothing after it
  }

  // The second programme starts exactly when the first stops. It begins 20 minutes after kNow and
  // shows as 20:30, so kNow reads as 20:10.
  add_programme("next", kNow - kMin, kNow + 20 * kMin, "News");
  add_programme("next", kNow + 20 * kMin, kNow + 80 * kMin, "Weather");
  EXPECT_EQ(row(*model({channel("a", "One", std::nullopt, {}, "next")}), 0).next_text, "Next 20:30 Weather");
}

TEST_F(ChannelModelTest, NoProgrammeOnAirLeavesTheProgrammeFieldsEmptyEvenWithALaterOne) {
  add_programme("later", kNow + 5 * kMin, kNow + 60 * kMin, "Later");
  auto m = model({channel("a", "One", std::nullopt, "Films", "later"), channel("b", "Two")});
  // Having a guide is separate from having something on air: it holds here with a gap at kNow, and
  // fails for the last model, whose only channel has no guide id.
  EXPECT_TRUE(m->has_guide());
  const ChannelRow r = row(*m, 0);
  EXPECT_FALSE(r.has_programme);
  EXPECT_EQ(r.subtitle, "Films");
  // "Later" starts in five minutes, but the next text is filled only beside a programme on air.
  EXPECT_EQ(r.next_text, "");
  EXPECT_EQ(r.time_left, "");
  EXPECT_EQ(r.progress, 0.0f);
  EXPECT_FALSE(model({channel("b", "Two")})->has_guide());
}

TEST_F(ChannelModelTest, AFailingGuideReadShowsTheRowWithoutProgramme) {
  add_programme("g", kNow - kMin, kNow + kMin, "On");
  auto m = model({channel("a", "One", std::nullopt, "News", "g")});
  // The table goes away after the model is built and before the row is first read. The programme
  // spans kNow and would fill the row, so the group in the subtitle comes from the failed read.
  exec(test::set_guide_table_aside(db_, 1));
  const ChannelRow r = row(*m, 0);
  EXPECT_FALSE(r.has_programme);
  EXPECT_EQ(r.subtitle, "News");
}

TEST_F(ChannelModelTest, CachedLogoFillsTheRowAndItsArrivalNotifiesOnlyItsRows) {
  auto logos = std::make_shared<ImageCache>(0, std::make_shared<ImageCache::Queue>());
  ChannelList list = numbered_channels(5);
  // Two channels share one address, so a single arrival has to reach both rows.
  list[1].logo = "http://logo/a.png";
  list[3].logo = "http://logo/a.png";
  list[4].logo = "http://logo/b.png";
  Marks marks;
  marks.logos = logos;
  auto m = model(list, marks);
  EXPECT_FALSE(row(*m, 1).has_logo);  // asked for, not there yet

  QImage picture(4, 3, QImage::Format_ARGB32);
  picture.fill(Qt::red);
  // The picture is put straight into the cache and Notices connects afterwards, so the rows
  // recorded come from the refresh call alone.
  logos->store_loaded_image("http://logo/a.png", picture);
  Notices notices(*m);
  refresh_rows_with_logo(*m, "http://logo/a.png");
  EXPECT_EQ(notices.rows, (std::vector<int>{1, 3}));
  EXPECT_TRUE(row(*m, 1).has_logo);
  EXPECT_EQ(row(*m, 1).logo.size(), QSize(4, 3));
  EXPECT_FALSE(row(*m, 4).has_logo);

  m->set_card_shown(true);
  // Showing the card may announce rows itself; clearing leaves just those of the next refresh.
  notices.rows.clear();
  refresh_rows_with_logo(*m, "http://logo/a.png");
  EXPECT_EQ(notices.rows, (std::vector<int>{1, 4}));  // past the card, one row further down
}

TEST_F(ChannelModelTest, CardRowShiftsTheChannelsAfterIt) {
  auto m = model(numbered_channels(10));
  EXPECT_FALSE(m->card_shown());
  EXPECT_EQ(m->rowCount(), 10);
  m->set_card_shown(true);
  ASSERT_EQ(m->rowCount(), 11);

  // The card takes row 3. Rows 0 to 2 are positions 0 to 2, and rows 4 to 10 are positions 3 to 9.
  // The card's own row exists but holds a default ChannelRow.
  const ChannelRow card = row(*m, 3);
  EXPECT_EQ(card, ChannelRow{});
  EXPECT_EQ(card.colour.rgba(), 0u);  // transparent black
  EXPECT_EQ(row(*m, 2).number, "3");
  EXPECT_EQ(row(*m, 4).number, "4");  // position 3: numbering follows positions, not rows
  EXPECT_EQ(row(*m, 4).name, "Channel 3");
  EXPECT_EQ(row(*m, 10).name, "Channel 9");
  EXPECT_FALSE(m->row_at(11));
  // The card has no channel behind it, so code that turns a row into a channel must handle the
  // empty result.
  EXPECT_EQ(m->position_of_row(3), std::nullopt);

  m->set_card_shown(false);
  EXPECT_EQ(m->rowCount(), 10);
  EXPECT_EQ(row(*m, 3).name, "Channel 3");
}

TEST_F(ChannelModelTest, CardNeedsThreeChannels) {
  auto empty = model({});
  EXPECT_EQ(empty->rowCount(), 0);
  // With fewer than three channels the request is ignored and card_shown stays false. With exactly
  // three the card becomes the last row.
  auto two = model(numbered_channels(2));
  two->set_card_shown(true);
  EXPECT_FALSE(two->card_shown());
  EXPECT_EQ(two->rowCount(), 2);
  auto three = model(numbered_channels(3));
  three->set_card_shown(true);
  EXPECT_EQ(three->rowCount(), 4);
  EXPECT_EQ(row(*three, 3), ChannelRow{});
}

TEST_F(ChannelModelTest, SetCurrentRowsNotifiesEachOldAndNewRowOnceInOrder) {
  struct Case {
    bool card;
    std::optional<uint32_t> before;
    uint32_t after;
    std::vector<int> rows;
  };
  // Positions go in and rows come out: with the card shown, position 5 is announced as row 6 while
  // position 2 keeps row 2.
  const Case cases[] = {
      {false, 2, 5, {2, 5}},
      {true, 2, 5, {2, 6}},
      {false, 5, 2, {2, 5}},          // ascending, whatever the direction
      {false, 4, 4, {4}},             // the same row once
      {false, std::nullopt, 7, {7}},  // nothing tuned before
      {false, 3, 40, {3}},            // a position past the end gets no notice
  };
  for (const Case& c : cases) {
    auto m = model(numbered_channels(10), tuned(c.before));
    // The card is shown before Notices connects, so its own changes are not counted.
    if (c.card) m->set_card_shown(true);
    Notices notices(*m);
    set_current_rows(*m, c.after, c.after);
    EXPECT_EQ(notices.rows, c.rows) << c.after;
    // The model keeps the position as given: 5 even where the card makes it row 6, and 40 although
    // the list has ten channels.
    EXPECT_EQ(m->current_row(), c.after);
    EXPECT_EQ(m->selected_row(), c.after);
  }
  auto m = model(numbered_channels(10), tuned(2));
  set_current_rows(*m, 5, 5);
  EXPECT_FALSE(row(*m, 2).playing);
  EXPECT_TRUE(row(*m, 5).playing && row(*m, 5).selected);
}

TEST_F(ChannelModelTest, MarkAllRowsChangedCoversEveryRow) {
  auto m = model(numbered_channels(4));
  Notices notices(*m);
  mark_all_rows_changed(*m);
  EXPECT_EQ(notices.rows, (std::vector<int>{0, 1, 2, 3}));
  auto empty = model({});
  // An invalid index has row -1, so even a notice without a real range would leave an entry here.
  Notices none(*empty);
  mark_all_rows_changed(*empty);
  EXPECT_TRUE(none.rows.empty());
}

}  // namespace
}  // namespace kr
