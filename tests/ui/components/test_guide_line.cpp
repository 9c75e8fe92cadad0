// The TV guide's channel line: the channel cell, the programme cells placed by their fractions, the
// empty note and the current-time marker.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "component_harness.h"
#include "guide_line_cells.h"
#include "guide_records.h"
#include "icon_paths.h"

namespace kr::test {
namespace {

// Loads the guide's channel line and its programme cell through a component harness, feeds them
// hand-built records and checks geometry, colours, signals and accessible nodes. Small builders
// make the records, which reach the component as its "row" property; editing a record changes
// nothing on screen until it is set again. The first tests pin down one cell, the next ones a
// whole line, where 800 px remain for programmes. The later ones replace the row on a living line
// and compare item pointers to show which cells survive, and the list model behind that reuse is
// also driven on its own with signal spies.
GuideProgrammeRow programme(float left, float span, QString title = "News") {
  GuideProgrammeRow p;
  p.start_time = "20:00";
  p.title = std::move(title);
  p.left = left;
  p.span = span;
  return p;
}

// The variant holds a copy, so a test that edits its record afterwards has to wrap and set it
// again before the cell can show the change.
QVariant as_row(const GuideProgrammeRow& p) { return QVariant::fromValue(p); }

// A cell sits 3 px inside its slot on both sides: x is area × left + 3 and the width is area ×
// span − 6, floored at 0. For 800 px and fractions of 0.25 that gives 203 and 194. The start time
// depends on the slot, not on the narrower cell: 600 × 0.25 = 150 hides it, 604 × 0.25 = 151 shows
// it.
TEST(GuideProgrammeCell, PlacesItselfByItsFractions) {
  struct Case {
    double area;
    float left, span;
    double x, width;
    bool start_time;
  };
  for (const Case& c : std::vector<Case>{
           {800, 0.25f, 0.25f, 203, 194, true},  // a 200-px slot
           {800, 0.0f, 0.0f, 3, 0, false},       // span 0: nothing visible, never negative
           {600, 0.5f, 0.25f, 303, 144, false},  // a 150-px slot shows no start time
           {604, 0.5f, 0.25f, 305, 145, true},   // 151 px shows it
           {1000, 0.9f, 0.1f, 903, 94, false},   // cut at the window's end by its builder
       }) {
    ComponentHarness h;
    QQuickItem* cell =
        h.load("GuideProgrammeCell", {{"row", as_row(programme(c.left, c.span))}, {"area_width", c.area}});
    ASSERT_TRUE(cell);
    // The fractions are floats, and 0.9f or 0.1f are not exact, so x and width get a tolerance
    // while y and height are compared exactly.
    EXPECT_NEAR(cell->x(), c.x, 1e-3) << c.area << " " << c.left;
    EXPECT_EQ(cell->y(), 5);
    EXPECT_NEAR(cell->width(), c.width, 1e-3);
    EXPECT_EQ(cell->height(), 48);
    EXPECT_EQ(h.loaded("start_time") != nullptr, c.start_time) << c.area * c.span;
  }
}

// A programme is over when left + span is at or below the current position, the end itself
// included. 0.25 + 0.25 = 0.5 dims at 0.5, and 0.25 + 0.26 does not. A negative position lies
// before any possible end, so it dims nothing, while 1.5 lies past an end at 1.0. Being selected
// or having the setting off overrides the comparison.
TEST(GuideProgrammeCell, DimsOnlyWhatIsOver) {
  struct Case {
    bool dim_past;
    double now;
    float left, span;
    bool selected;
    double opacity;
  };
  // Quarters are exact in a float, so the first case really tests equality and not a rounding
  // accident.
  for (const Case& c : std::vector<Case>{
           {true, 0.5, 0.25f, 0.25f, false, 0.45},  // ended exactly now
           {true, 0.5, 0.25f, 0.26f, false, 1.0},   // ends a moment later
           {true, 0.5, 0.0f, 0.25f, true, 1.0},     // selected stays bright
           {true, -0.2, 0.0f, 0.1f, false, 1.0},    // now before the window: nothing dims
           {true, -1, 0.0f, 0.1f, false, 1.0},      // no current time
           {false, 0.5, 0.0f, 0.25f, false, 1.0},   // setting off
           {true, 1.5, 0.5f, 0.5f, false, 0.45},    // now after the window
       }) {
    GuideProgrammeRow p = programme(c.left, c.span);
    p.selected = c.selected;
    ComponentHarness h;
    QQuickItem* cell =
        h.load("GuideProgrammeCell",
               {{"row", as_row(p)}, {"area_width", 800.0}, {"dim_past", c.dim_past}, {"now_position", c.now}});
    ASSERT_TRUE(cell);
    EXPECT_NEAR(cell->opacity(), c.opacity, 1e-6) << c.now << " " << c.left + c.span << " " << c.selected;
  }
}

// One cell lives through all the cases, so each step also shows that it leaves the previous state
// properly. Selection wins over hover and hover over the on-now background, while weight 700 comes
// with either on-now or selected.
TEST(GuideProgrammeCell, StateColoursAndTexts) {
  ComponentHarness h;
  h.theme().apply_accent_index(2);
  // These are copies taken for accent 2. They do not follow a later accent change, which is why
  // the check after the loop asks the theme again.
  const QColor accent = h.theme().accent();
  const QColor accent_text = h.theme().accent_text();
  GuideProgrammeRow p = programme(0, 0.5f);
  QQuickItem* cell = h.load("GuideProgrammeCell", {{"row", as_row(p)}, {"area_width", 800.0}});
  ASSERT_TRUE(cell);
  QQuickItem* background = h.find("background");
  QQuickItem* title = h.find("title");
  // Finds the start time afresh on each call; a stored pointer would dangle if the item were
  // rebuilt when the row or the scale changes.
  auto start_text = [&] { return h.loaded("start_time"); };

  struct Case {
    bool on_now, selected, hover;
    QColor background, title;
    int weight;
  };
  // The unselected backgrounds are one white at rising alpha: 10 of 255 at rest, 18 on now, 31
  // hovered.
  for (const Case& c : std::vector<Case>{
           {false, false, false, QColor(255, 255, 255, 0x0A), QColor("#B4B4BA"), 500},
           {true, false, false, QColor(255, 255, 255, 0x12), QColor("#F2F2F0"), 700},
           {true, false, true, QColor(255, 255, 255, 0x1F), QColor("#F2F2F0"), 700},
           {false, true, false, accent, accent_text, 700},
           {true, true, true, accent, accent_text, 700},  // hovering a selected cell keeps the accent
       }) {
    p.on_now = c.on_now;
    p.selected = c.selected;
    h.set(cell, "row", as_row(p));
    // The cell is 800 × 0.5 − 6 = 394 px wide, so x 200 is well inside it. The other cases must
    // move the pointer away, or a hover from an earlier case would carry over.
    if (c.hover)
      h.hover({200, 24});
    else
      h.leave();
    // Gives a colour fade time to end; read sooner, the background could still be between two
    // states.
    h.wait(260);
    EXPECT_EQ(h.colour(background, "color"), c.background) << c.on_now << c.selected << c.hover;
    EXPECT_EQ(h.colour(title, "color"), c.title);
    EXPECT_EQ(ComponentHarness::font_weight(title), c.weight);
    ASSERT_TRUE(start_text());
    QColor start = h.colour(start_text(), "color");
    // On the accent the start time takes the accent's text colour at 60 % of its alpha, so an
    // opaque text colour gives 0.6. Only the alpha is compared here.
    if (c.selected)
      EXPECT_NEAR(start.alphaF(), accent_text.alphaF() * 0.6, 0.01);
    else
      EXPECT_EQ(start, QColor("#6E6E76"));
  }
  // The accent and the text size restyle the cell at once.
  h.theme().apply_accent_index(4);
  h.theme().set_scale(1.15f);
  h.wait(260);
  // The last case left the row selected, so the background must now be the new accent. The sizes
  // below are 13 × 1.15 = 14.95 and 11 × 1.15 = 12.65.
  EXPECT_EQ(h.colour(background, "color"), h.theme().accent());
  EXPECT_NEAR(ComponentHarness::font_px(title), 14.95, 0.01);
  EXPECT_NEAR(ComponentHarness::font_px(start_text()), 12.65, 0.01);
}

// Text starts at 12 px and moves right by 20 px for each icon, 14 px of icon and a 6-px gap. The
// bell comes first, then the archive icon or the recording dot: with bell and archive they stand
// at 12 and 32 and the text at 52. A −1 marks an icon that the case does not expect.
TEST(GuideProgrammeCell, IconsShiftTheTextColumn) {
  struct Case {
    bool reminder, archive;
    double column_x;
    double bell_x, archive_x;
    // Defaults let the first four cases leave out the recording fields.
    bool recording = false;
    double record_x = -1;
  };
  for (const Case& c : std::vector<Case>{{false, false, 12, -1, -1},
                                         {true, false, 32, 12, -1},
                                         {false, true, 32, -1, 12},
                                         {true, true, 52, 12, 32},
                                         {false, false, 32, -1, -1, true, 12},
                                         {true, false, 52, 12, -1, true, 32}}) {
    GuideProgrammeRow p = programme(0, 0.5f);
    p.reminder = c.reminder;
    p.archive = c.archive;
    p.recording = c.recording;
    ComponentHarness h;
    QQuickItem* cell = h.load("GuideProgrammeCell", {{"row", as_row(p)}, {"area_width", 800.0}});
    ASSERT_TRUE(cell);
    QQuickItem* column = h.find("text_column");
    EXPECT_EQ(column->x(), c.column_x);
    // The cell is 800 × 0.5 − 6 = 394 px wide. With two icons the column gets 394 − 8 − 52 = 334
    // px, so icons take room from the text and never push it past the padding.
    EXPECT_EQ(column->width(), 394 - 8 - c.column_x) << "ends at the 8-px right padding";
    QQuickItem* bell = h.loaded("reminder_icon");
    QQuickItem* history = h.loaded("archive_icon");
    EXPECT_EQ(bell != nullptr, c.reminder);
    EXPECT_EQ(history != nullptr, c.archive);
    if (bell) {
      // The icons are centred in the 48-px cell: (48 − 14) / 2 = 17.
      EXPECT_EQ(h.rect_in(bell, cell), QRectF(c.bell_x, 17, 14, 14));
      EXPECT_EQ(h.get(bell, "path").toString(), QString(icon::kBell));
      EXPECT_EQ(h.colour(bell, "tint"), QColor("#FFD230"));
    }
    // A recording's red dot, 10 px across, centred where a 14-px icon would be.
    QQuickItem* dot = h.loaded("recording_icon");
    EXPECT_EQ(dot != nullptr, c.recording);
    if (dot) {
      // The offset is (14 − 10) / 2 = 2 on both axes, hence 17 + 2 = 19 for y.
      EXPECT_EQ(h.rect_in(dot, cell), QRectF(c.record_x + 2, 19, 10, 10));
      EXPECT_EQ(h.colour(dot, "color"), QColor("#FF6B74"));
    }
    if (history) {
      EXPECT_EQ(h.rect_in(history, cell), QRectF(c.archive_x, 17, 14, 14));
      EXPECT_EQ(h.colour(history, "tint"), QColor("#8E8E93"));
    }
  }
}

GuideRow channel(std::vector<GuideProgrammeRow> programmes, bool has_logo = false) {
  GuideRow r;
  r.number = "7";
  r.name = "Channel Seven";
  r.initials = "CS";
  r.colour = QColor("#2F6FEB");
  r.has_logo = has_logo;
  if (has_logo) {
    // A new QImage has uninitialised pixels, so it is filled. The 4:1 shape makes the width the
    // limiting side when the logo is fitted into its box.
    r.logo = QImage(80, 20, QImage::Format_ARGB32);
    r.logo.fill(Qt::red);
  }
  // This must be read before the vector is moved on the next line; afterwards its contents can no
  // longer be relied on and a full channel could be flagged as empty.
  r.has_programmes = !programmes.empty();
  // The model is held by a shared pointer, so copies of the row, such as the one inside a
  // QVariant, refer to the same model and keep it alive.
  r.programme_rows = std::make_shared<GuideProgrammeModel>(std::move(programmes));
  return r;
}

// The columns are separated by 12 px: number 0 to 30, logo box 42 to 86, name 98 to 248, and the
// programme area from 260 to the line's end at 1060, which leaves 800 px.
TEST(GuideLine, ChannelCellAndProgrammeArea) {
  ComponentHarness h;
  QQuickItem* line =
      h.load("GuideLine",
             {{"width", 1060.0},
              {"row", QVariant::fromValue(channel({programme(0, 0.25f, "Morning"), programme(0.25f, 0.5f, "Noon")}))}},
             {1100, 200});
  ASSERT_TRUE(line);
  // The signals are named by string because the line is only known here as a QQuickItem, whose C++
  // type does not declare them.
  QSignalSpy channel_clicks(line, SIGNAL(channel_cell_clicked()));
  QSignalSpy programme_clicks(line, SIGNAL(programme_clicked(int)));
  EXPECT_EQ(line->height(), 58);
  EXPECT_EQ(h.rect_in(h.find("number")), QRectF(0, 0, 30, 58));
  EXPECT_EQ(h.rect_in(h.find("logo_box")), QRectF(42, 12, 44, 34));
  EXPECT_EQ(h.rect_in(h.find("name")), QRectF(98, 0, 150, 58));
  EXPECT_EQ(h.colour(h.find("logo_box"), "color"), QColor("#2F6FEB"));
  ASSERT_TRUE(h.loaded("initials"));
  EXPECT_FALSE(h.loaded("logo"));
  EXPECT_FALSE(h.loaded("no_programme"));

  QQuickItem* area = h.find("programme_area");
  EXPECT_EQ(h.rect_in(area), QRectF(260, 0, 800, 58));
  auto cells = h.find_all("programme_cell");
  ASSERT_EQ(cells.size(), 2u);
  // 800 × 0.25 + 3 = 203 and 800 × 0.5 − 6 = 394, measured from the area's left edge and not the
  // line's.
  EXPECT_EQ(h.rect_in(cells[1], area), QRectF(203, 5, 394, 48));

  // The first click is inside the second cell, the next on the channel's name, and the last 10 px
  // into the area, inside the first cell. The programme spy therefore holds 1 and then 0. The
  // channel count of 1 shows that a click on a programme does not also count as one on the
  // channel.
  h.click({260 + 203 + 50, 29});
  h.click({130, 29});
  h.click({270, 29});
  ASSERT_EQ(programme_clicks.count(), 2);
  EXPECT_EQ(programme_clicks[0][0].toInt(), 1);
  EXPECT_EQ(programme_clicks[1][0].toInt(), 0);
  EXPECT_EQ(channel_clicks.count(), 1);

  // A logo turns the box dark and is letterboxed in 38 × 28.
  h.set(line, "row", QVariant::fromValue(channel({}, true)));
  h.settle();
  EXPECT_EQ(h.colour(h.find("logo_box"), "color"), QColor("#1C1C20"));
  EXPECT_FALSE(h.loaded("initials"));
  QQuickItem* logo = h.loaded("logo");
  ASSERT_TRUE(logo);
  EXPECT_EQ(h.rect_in(logo, h.find("logo_box")), QRectF(3, 3, 38, 28));
  QRectF painted;
  QMetaObject::invokeMethod(logo, "painted_rect", Q_RETURN_ARG(QRectF, painted));
  // 80 × 20 scaled to a width of 38 is 20 × 38 / 80 = 9.5 px high, within the 28 available.
  EXPECT_NEAR(painted.width(), 38, 0.01);
  EXPECT_NEAR(painted.height(), 9.5, 0.01);
  // No programmes: the note across the area and no cells.
  EXPECT_TRUE(h.find_all("programme_cell").empty());
  QQuickItem* note = h.loaded("no_programme");
  ASSERT_TRUE(note);
  // The note has the insets of a cell that spans the whole window: 800 − 6 = 794 px wide, starting
  // at 3.
  EXPECT_EQ(h.rect_in(note, area), QRectF(3, 5, 794, 48));
  QQuickItem* note_text = h.find("note", note);
  EXPECT_EQ(note_text->x(), 14);
  EXPECT_NEAR(note_text->y(), (48 - note_text->height()) / 2, 1e-9);
}

// The marker is 2 px wide and centred on its time, so x is 800 × now − 1: 399 at 0.5. Both ends of
// the window count as inside, where half the marker hangs over the edge, at −1 and 799.
TEST(GuideLine, NowMarkerInsideTheWindowOnly) {
  struct Case {
    double now;
    bool shown;
    double x;
  };
  // One line serves all the cases, so the marker is also seen to appear and to go away again as
  // the position changes.
  ComponentHarness h;
  QQuickItem* line =
      h.load("GuideLine", {{"width", 1060.0}, {"row", QVariant::fromValue(channel({programme(0, 1)}))}}, {1100, 200});
  ASSERT_TRUE(line);
  EXPECT_FALSE(h.loaded("now_marker")) << "hidden by default";
  for (const Case& c : std::vector<Case>{
           {0, true, -1}, {0.5, true, 399}, {1, true, 799}, {-0.01, false, 0}, {1.01, false, 0}, {-1, false, 0}}) {
    h.set(line, "now_position", c.now);
    h.settle();
    QQuickItem* marker = h.loaded("now_marker");
    EXPECT_EQ(marker != nullptr, c.shown) << c.now;
    if (marker) {
      EXPECT_EQ(h.rect_in(marker, h.find("programme_area")), QRectF(c.x, 0, 2, 58)) << c.now;
      EXPECT_EQ(h.colour(marker, "color"), QColor("#FF4D5E"));
    }
  }
}

// The line must reuse cell items when its row is replaced. Equal pointer vectors prove this; equal
// texts alone would also pass with rebuilt cells.
TEST(GuideLine, AnotherRowKeepsTheCellsAndShowsAtOnce) {
  ComponentHarness h;
  h.theme().apply_accent_index(2);
  QQuickItem* line =
      h.load("GuideLine",
             {{"width", 1060.0},
              {"row", QVariant::fromValue(channel({programme(0, 0.25f, "Morning"), programme(0.25f, 0.25f, "Noon"),
                                                   programme(0.5f, 0.5f, "Evening")}))}},
             {1100, 200});
  ASSERT_TRUE(line);
  QSignalSpy programme_clicks(line, SIGNAL(programme_clicked(int)));
  // Searches for the cells on each call, since their number changes during the test.
  const auto titles = [&] {
    std::vector<QString> out;
    for (QQuickItem* cell : h.find_all("programme_cell"))
      out.push_back(h.get(h.find("title", cell), "text").toString());
    return out;
  };
  // Kept for pointer comparison. After the row shrinks to two programmes the third pointer may
  // dangle, so only the first two are used from then on.
  const std::vector<QQuickItem*> first = h.find_all("programme_cell");
  ASSERT_EQ(first.size(), 3u);

  // Another channel in the same slots, its middle programme picked: the same cells show it, the pick's
  // accent at once rather than faded in from the cell's last colour.
  GuideProgrammeRow picked = programme(0.25f, 0.25f, "Film");
  picked.selected = true;
  h.set(line, "row",
        QVariant::fromValue(channel({programme(0, 0.25f, "Cartoons"), picked, programme(0.5f, 0.5f, "Sport")})));
  h.settle();
  EXPECT_EQ(h.find_all("programme_cell"), first);
  EXPECT_EQ(titles(), (std::vector<QString>{"Cartoons", "Film", "Sport"}));
  // Read after a mere settle, without the 260 ms the cell test allows for colours. A fade would
  // still be under way here and fail the comparison.
  EXPECT_EQ(h.colour(h.find("background", first[1]), "color"), h.theme().accent());
  EXPECT_EQ(h.colour(h.find("background", first[0]), "color"), QColor(255, 255, 255, 0x0A));

  // Fewer programmes drop the last cells, more add cells after the kept ones, placed by their own slots.
  h.set(line, "row", QVariant::fromValue(channel({programme(0, 0.5f, "Long"), programme(0.5f, 0.5f, "Late")})));
  h.settle();
  auto cells = h.find_all("programme_cell");
  // The two kept cells are the same items in the same order, although both slots have become
  // wider.
  EXPECT_EQ(cells, (std::vector<QQuickItem*>{first[0], first[1]}));
  EXPECT_EQ(titles(), (std::vector<QString>{"Long", "Late"}));
  EXPECT_EQ(h.rect_in(cells[1], h.find("programme_area")), QRectF(403, 5, 394, 48));
  EXPECT_EQ(h.colour(h.find("background", cells[1]), "color"), QColor(255, 255, 255, 0x0A)) << "no longer picked";
  h.set(line, "row",
        QVariant::fromValue(channel({programme(0, 0.25f, "A"), programme(0.25f, 0.25f, "B"),
                                     programme(0.5f, 0.25f, "C"), programme(0.75f, 0.25f, "D")})));
  h.settle();
  cells = h.find_all("programme_cell");
  ASSERT_EQ(cells.size(), 4u);
  EXPECT_EQ(titles(), (std::vector<QString>{"A", "B", "C", "D"}));
  // The fourth cell starts at 800 × 0.75 + 3 = 603 in the area. Index 3 in the signal shows that
  // an added cell knows its own position in the row.
  h.click({260 + 603 + 50, 29});
  ASSERT_EQ(programme_clicks.count(), 1);
  EXPECT_EQ(programme_clicks[0][0].toInt(), 3);

  // None: no cells, the note.
  h.set(line, "row", QVariant::fromValue(channel({})));
  h.settle();
  EXPECT_TRUE(h.find_all("programme_cell").empty());
  EXPECT_TRUE(h.loaded("no_programme"));
}

// The model compares old and new rows by position and reports only the differences, which is what
// lets a view keep its cells. While it swaps sources, replacing() is true, so a listener can tell
// a replacement from an ordinary change.
TEST(GuideLineCells, ReportsOnlyWhatChangedWhileReplacing) {
  GuideLineCells cells;
  QSignalSpy inserted(&cells, &QAbstractItemModel::rowsInserted);
  QSignalSpy removed(&cells, &QAbstractItemModel::rowsRemoved);
  QSignalSpy reset(&cells, &QAbstractItemModel::modelReset);
  std::vector<std::pair<int, int>> changed;
  std::vector<bool> replacing_at_change;
  QObject::connect(&cells, &QAbstractItemModel::dataChanged, [&](const QModelIndex& a, const QModelIndex& b) {
    changed.emplace_back(a.row(), b.row());
    // The flag has to be sampled inside the slot; it is false again by the time set_source
    // returns.
    replacing_at_change.push_back(cells.replacing());
  });
  const auto title_at = [&](int i) {
    return cells.data(cells.index(i), GuideProgrammeModel::kRowRole).value<GuideProgrammeRow>().title;
  };

  // Each source is owned by a unique_ptr so that the test can choose when it is destroyed.
  auto a = std::make_unique<GuideProgrammeModel>(std::vector<GuideProgrammeRow>{
      programme(0, 0.25f, "A"), programme(0.25f, 0.25f, "B"), programme(0.5f, 0.5f, "C")});
  cells.set_source(a.get());
  EXPECT_EQ(cells.rowCount(), 3);
  ASSERT_EQ(inserted.count(), 1);
  // The arguments of rowsInserted are parent, first and last, so index 2 is the last row: three
  // rows arrive as a single insertion.
  EXPECT_EQ(inserted[0][2].toInt(), 2);

  // The same programmes but the second and third picked and renamed: one change for the run of two.
  GuideProgrammeRow b1 = programme(0.25f, 0.25f, "B");
  b1.selected = true;
  auto b = std::make_unique<GuideProgrammeModel>(
      std::vector<GuideProgrammeRow>{programme(0, 0.25f, "A"), b1, programme(0.5f, 0.5f, "C2")});
  cells.set_source(b.get());
  // Row 0 is equal in both sources and is left out. Rows 1 and 2 differ and are neighbours, so
  // they arrive as one range.
  EXPECT_EQ(changed, (std::vector<std::pair<int, int>>{{1, 2}}));
  EXPECT_EQ(replacing_at_change, std::vector<bool>{true});
  EXPECT_FALSE(cells.replacing());
  EXPECT_EQ(title_at(2), "C2");

  // The source changed in place, then gone: its rows are followed, then none.
  b->set_rows({programme(0, 1, "All day")});
  // The source shrinks from three rows to one without another set_source. Row 0 stays and takes
  // the new title, and the surplus goes as one removal from 1 to 2.
  EXPECT_EQ(cells.rowCount(), 1);
  ASSERT_EQ(removed.count(), 1);
  EXPECT_EQ(removed[0][1].toInt(), 1);
  EXPECT_EQ(removed[0][2].toInt(), 2);
  EXPECT_EQ(title_at(0), "All day");
  // The source is destroyed while still set, so the call that follows must work without touching
  // the old model.
  b.reset();
  cells.set_source(nullptr);
  EXPECT_EQ(cells.rowCount(), 0);
  EXPECT_EQ(reset.count(), 0) << "never a reset: cells would be rebuilt";
  EXPECT_FALSE(cells.replacing());
}

TEST(GuideLine, AccessibleTexts) {
  ComponentHarness h;
  GuideRow r = channel({programme(0, 0.5f, "Morning")});
  r.number = "";
  QQuickItem* line = h.load("GuideLine", {{"width", 1060.0}, {"row", QVariant::fromValue(r)}}, {1100, 200});
  ASSERT_TRUE(line);
  // The nodes follow the reading order: number, initials, name, title, start time. The empty
  // number is still a node with empty text, and the start time is there because its slot is 800 ×
  // 0.5 = 400 px wide.
  EXPECT_EQ(h.accessible_nodes(), (std::vector<AccessibleNode>{{QAccessible::StaticText, ""},
                                                               {QAccessible::StaticText, "CS"},
                                                               {QAccessible::StaticText, "Channel Seven"},
                                                               {QAccessible::StaticText, "Morning"},
                                                               {QAccessible::StaticText, "20:00"}}));
  EXPECT_EQ(h.rect_in(h.find("logo_box")).x(), 42) << "an empty number keeps its column";
  // A long name is cut at 150 px.
  r.name = "A channel with a very long name that cannot fit";
  h.set(line, "row", QVariant::fromValue(r));
  h.settle();
  EXPECT_TRUE(h.get(h.find("name"), "truncated").toBool());
}

}  // namespace
}  // namespace kr::test
