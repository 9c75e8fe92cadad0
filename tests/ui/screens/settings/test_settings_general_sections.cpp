// The Playback, Channels, TV guide, Appearance, Keyboard, About and Recording sections in-process: the
// callbacks with their arguments, the looks that follow the window's properties, the key capture, the
// swatches' places and what a screen reader sees.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QMetaProperty>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QVariant>
#include <functional>
#include <string>

#include "component_harness.h"
#include "credits.h"
#include "db/settings_table.h"
#include "keys/key_bindings.h"
#include "keys/key_settings.h"
#include "list_records.h"
#include "main_window.h"
#include "record_model.h"
#include "setting_keys.h"

namespace kr::test {
namespace {

// Every callback raised, as "name(arg,arg)".
class SectionTest : public ::testing::Test {
 protected:
  // Runs before each test body, so a handler is in place for these callbacks before load() creates
  // a section. That lets a test see a callback raised while the section is being built, as well as
  // one raised by a click. A callback that is not registered here leaves no trace in raised_.
  void SetUp() override {
    MainWindow& w = h_.main_window();
    w.on_choose_playback_setting([this](const QString& k, int i) { note("choose_playback_setting", k, i); });
    w.on_toggle_playback_setting([this](const QString& k) { note("toggle_playback_setting", k); });
    w.on_save_audio_languages([this](const QString& t) { note("save_audio_languages", t); });
    w.on_toggle_channel_setting([this](const QString& k) { note("toggle_channel_setting", k); });
    w.on_choose_channel_sort([this](int i) { note("choose_channel_sort", i); });
    w.on_unhide_item([this](int i) { note("unhide_item", i); });
    w.on_toggle_update_setting([this](const QString& k) { note("toggle_update_setting", k); });
    w.on_choose_update_every([this](int i) { note("choose_update_every", i); });
    w.on_update_now([this] { note("update_now"); });
    w.on_clear_guide_data([this] { note("clear_guide_data"); });
    w.on_choose_general_setting([this](const QString& k, int i) { note("choose_general_setting", k, i); });
    w.on_toggle_general_setting([this](const QString& k) { note("toggle_general_setting", k); });
    w.on_clear_search_history([this] { note("clear_search_history"); });
    w.on_clear_watch_history([this] { note("clear_watch_history"); });
    w.on_capture_key([this](const QString& k) { note("capture_key", k); });
    w.on_clear_key_binding([this](const QString& s, const QString& a) { note("clear_key_binding", s, a); });
    w.on_reset_keys([this](const QString& s) { note("reset_keys", s); });
    w.on_refresh_about_info([this] { note("refresh_about_info"); });
    w.on_save_diagnostic_report([this] { note("save_diagnostic_report"); });
    w.on_pick_recordings_folder([this] { note("pick_recordings_folder"); });
    w.on_open_recordings_folder([this] { note("open_recordings_folder"); });
    w.on_choose_recording_padding([this](bool after, int i) { note("choose_recording_padding", after, i); });
  }

  // Turns any mix of arguments into one line of text by way of QVariant: a bool reads "true" or
  // "false", an int its digits. note("choose_recording_padding", true, 6) gives
  // "choose_recording_padding(true,6)", and no arguments give "update_now()". A type that QVariant
  // cannot turn into a string would leave an empty place between the commas.
  template <class... A>
  void note(const char* name, const A&... args) {
    QStringList parts;
    (parts.push_back(QVariant::fromValue(args).toString()), ...);
    // Both places are filled by one arg() call, so a "%1" or "%2" inside an argument's own text is
    // not filled in a second time.
    raised_.push_back(QString("%1(%2)").arg(name, parts.join(',')));
  }
  // Empty when nothing was raised, so a comparison with an expected callback fails plainly instead
  // of reading past an empty list.
  QString last() const { return raised_.isEmpty() ? QString() : raised_.back(); }

  // The tall 2400 scene leaves room for a long section's rows to be clicked without scrolling.
  // Properties set on the main window before this call are there when the section is created, and
  // the result can be null, so tests assert on it.
  QQuickItem* load(const char* type, double width = 820) {
    QQuickItem* section = h_.load(type, {{"width", width}}, {width, 2400});
    h_.settle();
    return section;
  }
  // The chips of a choice row, in order.
  std::vector<QQuickItem*> chips(const char* row_name) {
    // An unknown row name gives an empty list here; chip() is what turns that into a failure.
    std::vector<QQuickItem*> out;
    QQuickItem* row = h_.find(row_name);
    if (!row) return out;
    // A std::function, because the lambda has to call itself. It goes through childItems(), the
    // visual tree, where delegates made by a repeater are found. The class name is compared by its
    // start, since QML adds a suffix of its own to the type name.
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
      if (QString(item->metaObject()->className()).startsWith("ChoiceChip")) out.push_back(item);
      for (QQuickItem* child : item->childItems()) walk(child);
    };
    walk(row);
    // The order among visual children need not be the order on screen, so the chips are sorted by
    // their own index. chip_labels() relies on this when a test compares a whole row.
    std::sort(out.begin(), out.end(), [](QQuickItem* a, QQuickItem* b) {
      return ComponentHarness::get(a, "index").toInt() < ComponentHarness::get(b, "index").toInt();
    });
    return out;
  }
  QStringList chip_labels(const char* row_name) {
    QStringList labels;
    for (QQuickItem* chip : chips(row_name)) labels << ComponentHarness::get(chip, "label").toString();
    return labels;
  }
  // A missing label records a failure and gives null. press() and tap_item() take that null
  // without a crash, but a test that reads the chip directly has to check it first.
  QQuickItem* chip(const char* row_name, const QString& label) {
    for (QQuickItem* c : chips(row_name))
      if (ComponentHarness::get(c, "label").toString() == label) return c;
    ADD_FAILURE() << row_name << " has no chip " << label.toStdString();
    return nullptr;
  }
  // Raises the clicked signal directly, with no mouse event: position, overlap and the enabled
  // state play no part. It suits checks of what a chip reports; whether a chip can be clicked at
  // all needs tap_item(). The assertion leaves this helper only, and the test goes on.
  void press(QQuickItem* item) {
    ASSERT_TRUE(item);
    QMetaObject::invokeMethod(item, "clicked");
  }
  // Goes through a click at the item's place in the window, so a disabled or covered item shows
  // its true behaviour.
  void tap_item(QQuickItem* item) {
    ASSERT_TRUE(item);
    h_.click_item(item);
    h_.wait(450);  // the next click is not a double click
  }
  void tap(const char* name) {
    QQuickItem* item = h_.find(name);
    ASSERT_TRUE(item) << name;
    tap_item(item);
  }
  // Role and name must both match in full. The nodes are collected anew with each call, so the
  // answer is for the section as it stands now, and a match anywhere in it counts.
  bool has_node(QAccessible::Role role, const QString& name) {
    const auto nodes = h_.accessible_nodes();
    return std::find(nodes.begin(), nodes.end(), AccessibleNode{role, name}) != nodes.end();
  }

  ComponentHarness h_;
  // Oldest first and never emptied by the helpers; a test that needs an exact count clears it or
  // compares the whole list.
  QStringList raised_;
};

// The other desktop system's player: a stored choice of it shows as chosen and unavailable, with a word
// why; its chip takes no click, the others still do.
TEST_F(SectionTest, ThePlayerOfAnotherSystemShowsAsUnavailable) {
  // Set before load(), so the section comes up with this choice already stored. The places are
  // counted from 0 in the order Off, VLC, IINA, which makes 2 the unavailable player.
  h_.main_window().set_external_player_index(2);
  ASSERT_TRUE(load("PlaybackSettings"));
  QQuickItem* other = chip("external_player_choices", "IINA");
  ASSERT_TRUE(other);
  EXPECT_TRUE(h_.get(other, "selected").toBool());
  EXPECT_FALSE(other->isEnabled());
  EXPECT_LT(other->opacity(), 1);
  EXPECT_TRUE(chip("external_player_choices", "VLC")->isEnabled());
  QQuickItem* note = h_.find("external_player_unavailable");
  ASSERT_TRUE(note);
  EXPECT_TRUE(note->isVisible());
  EXPECT_EQ(h_.get(note, "text").toString(), "IINA is not available on this system: choose VLC or Off.");
  EXPECT_TRUE(has_node(QAccessible::StaticText, "IINA is not available on this system: choose VLC or Off."));
  // The name stays the bare label, and the reason is given as the description, so a screen reader
  // still announces the chip by the word shown on it.
  QAccessibleInterface* access = QAccessible::queryAccessibleInterface(other);
  ASSERT_TRUE(access);
  EXPECT_EQ(access->text(QAccessible::Name), "IINA");
  EXPECT_EQ(access->text(QAccessible::Description), "Not available on this system");
  // This has to be a mouse click: press() would raise the signal even from a disabled chip and
  // prove nothing.
  tap_item(other);
  EXPECT_TRUE(raised_.isEmpty()) << raised_.join(' ').toStdString();
  tap_item(chip("external_player_choices", "VLC"));
  EXPECT_EQ(last(), "choose_playback_setting(external_player,1)");
  // The click on VLC only reported the choice; the window's index is what moves the mark and hides
  // the note. The note pointer from before is read again afterwards, so the item has to be hidden
  // rather than destroyed.
  h_.main_window().set_external_player_index(1);
  h_.settle();
  EXPECT_FALSE(note->isVisible());
  EXPECT_EQ(
      QAccessible::queryAccessibleInterface(chip("external_player_choices", "VLC"))->text(QAccessible::Description),
      "");
}

TEST_F(SectionTest, PlaybackChipsRaiseTheirRowsKeyAndPlace) {
  ASSERT_TRUE(load("PlaybackSettings"));
  struct Case {
    const char* row;
    const char* label;
    const char* raised;
  };
  // The number is the chip's place in its own row, counted from 0. "1 min" is 4 when seeking back
  // and 3 when seeking forward, so a row that used the other one's list or key would be caught
  // here.
  const Case cases[] = {
      {"seek_back_choices", "1 min", "choose_playback_setting(seek_back,4)"},
      {"seek_forward_choices", "1 min", "choose_playback_setting(seek_forward,3)"},
      {"info_timeout_choices", "Never", "choose_playback_setting(info_timeout,3)"},
      {"picture_choices", "4:3", "choose_playback_setting(picture,4)"},
      {"buffer_choices", "Large", "choose_playback_setting(buffer,2)"},
      {"external_player_choices", "VLC", "choose_playback_setting(external_player,1)"},
  };
  for (const Case& c : cases) {
    press(chip(c.row, c.label));
    EXPECT_EQ(last(), c.raised) << c.row;
  }
  // Pins the order of the labels as well, because the stored index means nothing without it: 1
  // must stay VLC and 2 IINA.
  EXPECT_EQ(chip_labels("external_player_choices"), (QStringList{"Off", "VLC", "IINA"}));
  // The marks follow the window; an index out of range marks none.
  h_.main_window().set_seek_back_index(1);
  // One place after "4:3", which the cases above put at 4, so no chip may claim it.
  h_.main_window().set_picture_index(5);
  h_.settle();
  EXPECT_TRUE(h_.get(chip("seek_back_choices", "10 s"), "selected").toBool());
  for (QQuickItem* c : chips("picture_choices")) EXPECT_FALSE(h_.get(c, "selected").toBool());
}

TEST_F(SectionTest, PlaybackSwitchesAndLanguages) {
  ASSERT_TRUE(load("PlaybackSettings"));
  // Starts from a known off state, so that the tap below would show if the row switched itself on.
  h_.main_window().set_autoplay_next_setting(false);
  h_.settle();
  tap("autoplay_row");
  EXPECT_EQ(last(), "toggle_playback_setting(autoplay_next)");
  EXPECT_FALSE(h_.get(h_.find("autoplay_row"), "is_on").toBool()) << "the switch waits for the window";
  h_.main_window().set_autoplay_next_setting(true);
  // Read without settling first: the row's state is bound to the window's property and follows as
  // it is set.
  EXPECT_TRUE(h_.get(h_.find("autoplay_row"), "is_on").toBool());
  tap("hwdec_row");
  EXPECT_EQ(last(), "toggle_playback_setting(hwdec)");
  // The text is given through the window instead of being typed. Save hands it on untrimmed and
  // unsplit: the recorded "ar, fr" is one argument with its own comma and space, whereas note()
  // joins separate arguments with a bare comma.
  h_.main_window().set_audio_lang_text("ar, fr");
  h_.settle();
  tap("languages_save");
  EXPECT_EQ(last(), "save_audio_languages(ar, fr)");
  EXPECT_TRUE(has_node(QAccessible::CheckBox, "Play the next episode automatically"));
  EXPECT_TRUE(has_node(QAccessible::CheckBox, "Subtitles on by default"));
  EXPECT_TRUE(has_node(QAccessible::Button, "Save"));
}

TEST_F(SectionTest, ChannelsSwitchesSortAndHiddenItems) {
  ASSERT_TRUE(load("ChannelsSettings"));
  // Pairs the row's object name with the key it must send. The names look alike but are separate
  // strings, in the page and in the settings table, so both are spelled out.
  for (const auto& [row, key] : std::vector<std::pair<const char*, const char*>>{{"tidy_prefixes_row", "tidy_prefixes"},
                                                                                 {"tidy_suffixes_row", "tidy_suffixes"},
                                                                                 {"show_numbers_row", "show_numbers"},
                                                                                 {"show_logos_row", "show_logos"}}) {
    tap(row);
    EXPECT_EQ(last(), QString("toggle_channel_setting(%1)").arg(key));
  }
  press(chip("sort_choices", "Name"));
  EXPECT_EQ(last(), "choose_channel_sort(1)");
  // With no hidden items the hint stands in for the list; once the window has rows it must be
  // gone, not just covered by them.
  EXPECT_TRUE(h_.loaded("hidden_empty_hint"));
  HiddenRowData a{"Channel", "News One", "1:a", false};
  HiddenRowData b{"Group", "Sports", "Sports", true};
  h_.main_window().set_hidden_item_rows(std::make_shared<RecordListModel<HiddenRowData>>(std::vector{a, b}));
  h_.settle();
  EXPECT_FALSE(h_.loaded("hidden_empty_hint"));
  const auto buttons = h_.find_all("show_again");
  ASSERT_EQ(buttons.size(), 2u);
  // The column places the new rows with the next frame.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return h_.rect_in(buttons[1]).top() >= h_.rect_in(h_.find("hidden_heading")).bottom(); }, 3000));
  // The second button is used because its index, 1, differs from what a row that always sent 0
  // would report. The callback carries the place in the list, not the item's name or key.
  tap_item(buttons[1]);
  EXPECT_EQ(last(), "unhide_item(1)");
  EXPECT_TRUE(has_node(QAccessible::StaticText, "Sports"));
  EXPECT_TRUE(has_node(QAccessible::StaticText, "Group"));
  EXPECT_TRUE(has_node(QAccessible::Button, "Show again"));
}

TEST_F(SectionTest, GuideSwitchesAndButtons) {
  ASSERT_TRUE(load("GuideSettings"));
  tap("dim_past_row");
  EXPECT_EQ(last(), "toggle_update_setting(dim_past)");
  press(chip("update_every_choices", "24 hours"));
  // The place of "24 hours" in its row, counted from 0, and not a number of hours.
  EXPECT_EQ(last(), "choose_update_every(3)");
  tap("update_all_now");
  EXPECT_EQ(last(), "update_now()");
  tap("clear_guide_data");
  EXPECT_EQ(last(), "clear_guide_data()");
  // Index 5 is the accent that the swatch row names "Orange". The button's fill has to follow the
  // theme while it is on screen, and the check waits because the colour may take some frames to
  // arrive.
  h_.theme().apply_accent_index(5);
  KR_EXPECT_SOON(h_.colour(h_.find("update_all_now"), "color") == QColor(0xFB, 0x92, 0x3C));
  EXPECT_TRUE(has_node(QAccessible::Button, "Update all now"));
  EXPECT_TRUE(has_node(QAccessible::Button, "Clear guide data"));
}

TEST_F(SectionTest, SwatchesSitInTheirPlacesAndRaiseTheirIndex) {
  QQuickItem* section = load("AppearanceSettings");
  ASSERT_TRUE(section);
  QQuickItem* row = h_.find("accent_swatch_row");
  for (int i = 0; i < 8; ++i) {
    QQuickItem* swatch = h_.find(QString("swatch_%1").arg(i));
    ASSERT_TRUE(swatch);
    // Measured within the row, not the section, so margins do not count. The step is 58: swatch 0
    // sits at 0, swatch 3 at 174 and swatch 7 at 406.
    EXPECT_DOUBLE_EQ(h_.rect_in(swatch, row).x(), 58.0 * i);
  }
  EXPECT_EQ(h_.get(h_.find("swatch_5"), "swatch_name").toString(), "Orange");
  // The disc is looked up inside swatch_1, which keeps the search from stopping at another
  // swatch's disc.
  EXPECT_EQ(h_.colour(h_.find("swatch_disc", h_.find("swatch_1")), "color"), QColor(0x02, 0x01, 0xD0));
  tap("swatch_3");
  EXPECT_EQ(last(), "choose_general_setting(accent,3)");
  // The ring is the swatch's own border.
  const auto ring = [&](int i) {
    // The border is a grouped property and arrives as an object inside the QVariant. If it is
    // missing, the result is a default QColor, whose alpha is 255, so the checks for an alpha of 0
    // below fail instead of passing by accident.
    const QObject* border = h_.get(h_.find(QString("swatch_%1").arg(i)), "border").value<QObject*>();
    return border ? h_.colour(border, "color") : QColor();
  };
  // The tap above only asked for the accent; the ring moves when the window's index does.
  h_.main_window().set_accent_index(3);
  h_.settle();
  EXPECT_EQ(ring(3), QColor("#F2F2F0"));
  EXPECT_EQ(ring(2).alpha(), 0);
  // The swatches run from 0 to 7, so 8 is the first index beyond them and no ring may show.
  h_.main_window().set_accent_index(8);
  h_.settle();
  for (int i = 0; i < 8; ++i) EXPECT_EQ(ring(i).alpha(), 0) << i;
  EXPECT_TRUE(has_node(QAccessible::RadioButton, "Logo blue"));
  EXPECT_TRUE(has_node(QAccessible::RadioButton, "Orange"));
}

TEST_F(SectionTest, AppearanceChoicesSwitchesAndHistory) {
  ASSERT_TRUE(load("AppearanceSettings"));
  press(chip("text_size_choices", "Large"));
  EXPECT_EQ(last(), "choose_general_setting(text_size,2)");
  press(chip("remind_choices", "At the start"));
  EXPECT_EQ(last(), "choose_general_setting(remind_before,0)");
  for (const auto& [row, key] : std::vector<std::pair<const char*, const char*>>{
           {"clock_row", "show_clock"}, {"login_row", "open_at_login"}, {"remember_row", "remember_searches"}}) {
    // A mouse click on the row itself, which also shows that the whole row, and not just its
    // switch, takes it.
    tap(row);
    EXPECT_EQ(last(), QString("toggle_general_setting(%1)").arg(key));
  }
  tap("clear_search");
  EXPECT_EQ(last(), "clear_search_history()");
  tap("clear_watch");
  EXPECT_EQ(last(), "clear_watch_history()");
  // A new text size reaches every text of the section at once.
  QQuickItem* note = h_.find("accent_note");
  // The same item is measured before and after, without loading the section again. Text size 2 is
  // "Large", and 12 × 1.15 = 13.8; the tolerance takes up floating point rounding.
  EXPECT_NEAR(ComponentHarness::font_px(note), 12, 0.01);
  // Applied to the theme, because the press on "Large" did no more than report the choice.
  h_.theme().apply_text_size_index(2);
  h_.settle();
  EXPECT_NEAR(ComponentHarness::font_px(note), 13.8, 0.01);
  h_.main_window().set_open_at_login_setting(true);
  const auto nodes = h_.accessible_nodes();
  EXPECT_TRUE(has_node(QAccessible::CheckBox, "Open KORVANTE when I log in to this computer"));
}

// Adds the key rows to the fixture. The wait for a key lives in one window property, written
// "scope:action" and empty when no row waits, so at most one row can be waiting at a time.
class KeyboardSection : public SectionTest {
 protected:
  // Both models are handed to the window before the section is created. A test can pass its own
  // live bindings, for example with an action stripped of its keys; the vod rows always come from
  // the built-in ones.
  QQuickItem* load_with_rows(KeyBindings live = built_in_key_bindings("live")) {
    h_.main_window().set_key_rows_live(std::make_shared<RecordListModel<KeyRowData>>(build_key_rows("live", live)));
    h_.main_window().set_key_rows_vod(
        std::make_shared<RecordListModel<KeyRowData>>(build_key_rows("vod", built_in_key_bindings("vod"))));
    return load("KeyboardSettings");
  }
  // Scope and action are both needed, since an action such as "pause" has a row in each scope. The
  // first match is kept, and null means no such row, for instance before the section is loaded.
  QQuickItem* key_row(const QString& scope, const QString& action) {
    QQuickItem* found = nullptr;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
      if (!found && QString(item->metaObject()->className()).startsWith("KeyBindingRow") &&
          h_.get(item, "scope").toString() == scope && h_.get(item, "action").toString() == action)
        found = item;
      for (QQuickItem* child : item->childItems()) walk(child);
    };
    walk(h_.root());
    return found;
  }
  // Sends the key to the window, not to an item, so it reaches whatever holds the focus, as a key
  // from the keyboard would.
  void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
    QTest::keyClick(h_.window(), k, m);
    h_.settle();
  }
  QString capture() { return h_.main_window().get_key_capture_action(); }
};

TEST_F(KeyboardSection, RowsShowTheirKeysAndStartTheWait) {
  ASSERT_TRUE(load_with_rows());
  QQuickItem* menu = key_row("live", "menu");
  ASSERT_TRUE(menu);
  const auto chips = h_.find_all("key_chips", menu);
  ASSERT_EQ(chips.size(), 1u);
  QStringList names;
  // The container can hold items that are not chips, such as the repeater that makes them; those
  // have no key_text and are passed over.
  for (QQuickItem* chip : chips[0]->childItems())
    if (chip->property("key_text").isValid()) names << chip->property("key_text").toString();
  EXPECT_EQ(names, (QStringList{"O", "A"}));
  EXPECT_TRUE(h_.loaded("clear_button", menu));
  // Clear lies on a row that itself takes clicks. The empty wait checked below shows that the
  // click is not passed on to the row as well.
  tap_item(h_.loaded("clear_button", menu));
  EXPECT_EQ(last(), "clear_key_binding(live,menu)");
  EXPECT_EQ(capture(), "") << "Clear starts no wait";
  // A click on the row waits for its key; on a row of the other scope the wait moves there.
  tap_item(h_.find("key_caption", key_row("live", "pause")));
  EXPECT_EQ(capture(), "live:pause");
  EXPECT_TRUE(h_.find("capture_prompt", key_row("live", "pause"))->isVisible());
  EXPECT_EQ(h_.get(h_.find("change_button", key_row("live", "pause")), "text").toString(), "Cancel");
  // A waiting row offers Cancel alone, so its keys cannot be cleared halfway through a change.
  EXPECT_FALSE(h_.loaded("clear_button", key_row("live", "pause")));
  // Moves the wait straight from one row to another with no Cancel between. As both rows read the
  // same property, the live row falls back to "Change" without being told.
  tap_item(h_.find("change_button", key_row("vod", "pause")));
  EXPECT_EQ(capture(), "vod:pause");
  EXPECT_EQ(h_.get(h_.find("change_button", key_row("live", "pause")), "text").toString(), "Change");
  tap_item(h_.find("change_button", key_row("vod", "pause")));
  EXPECT_EQ(capture(), "") << "Cancel ends the wait";
  tap("reset_vod");
  EXPECT_EQ(last(), "reset_keys(vod)");
  tap("reset_live");
  EXPECT_EQ(last(), "reset_keys(live)");
}

// A press on a button that is let go elsewhere on its row is no click, neither the button's nor the row's.
TEST_F(KeyboardSection, APressLetGoOffTheButtonDoesNothing) {
  ASSERT_TRUE(load_with_rows());
  QQuickItem* menu = key_row("live", "menu");
  ASSERT_TRUE(menu);
  // rect_in() without a second argument measures from the loaded root, and mapToScene() takes that
  // on to the window coordinates that the mouse functions expect.
  const QPoint on_clear = h_.root()->mapToScene(h_.rect_in(h_.loaded("clear_button", menu)).center()).toPoint();
  const QPoint on_caption = h_.root()->mapToScene(h_.rect_in(h_.find("key_caption", menu)).center()).toPoint();
  // The order matters: press on Clear, move while the button is held, then release on the caption.
  // Both points lie on the same row, so a row that looked only at where the button was released
  // would start a wait here.
  QTest::mouseMove(h_.window(), on_clear);
  QTest::mousePress(h_.window(), Qt::LeftButton, {}, on_clear);
  QTest::mouseMove(h_.window(), on_caption);
  QTest::mouseRelease(h_.window(), Qt::LeftButton, {}, on_caption);
  h_.settle();
  EXPECT_TRUE(raised_.isEmpty()) << raised_.join(' ').toStdString();
  EXPECT_EQ(capture(), "");
}

TEST_F(KeyboardSection, TheCaptureTakesOneKey) {
  ASSERT_TRUE(load_with_rows());
  // Set directly on the window, with no click on a row, so this test covers the capture by itself.
  h_.main_window().set_key_capture_action("live:mute");
  h_.settle();
  ASSERT_TRUE(h_.loaded("key_capture"));
  // The SetUp handler only takes notes, so an empty wait after Escape must be the section's own
  // doing.
  key(Qt::Key_Escape);
  EXPECT_EQ(capture(), "");
  EXPECT_TRUE(raised_.filter("capture_key").isEmpty()) << "Esc only ends the wait";
  h_.main_window().set_key_capture_action("live:mute");
  h_.settle();
  // The combination is ignored and the wait stays on, leaving the next plain key to be taken.
  key(Qt::Key_K, Qt::ControlModifier);
  EXPECT_EQ(capture(), "live:mute") << "a Ctrl combination is not taken";
  EXPECT_TRUE(raised_.filter("capture_key").isEmpty());
  // The text is what the callback must carry: a printable key gives its character, Tab gives "\t",
  // and an arrow gives the character that key_char assigns to it.
  struct Case {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    QString text;
  };
  // Shift goes down first and alone, as on a keyboard; the wait takes the K after it.
  const Case cases[] = {{Qt::Key_K, Qt::ShiftModifier, "K"},
                        {Qt::Key_Tab, Qt::NoModifier, "\t"},
                        {Qt::Key_5, Qt::NoModifier, "5"},
                        {Qt::Key_Up, Qt::NoModifier, QString(QChar(key_char::kUp))}};
  for (const Case& c : cases) {
    raised_.clear();
    // The application empties the wait when it takes the key; here the test stands in for it.
    h_.main_window().on_capture_key([this](const QString& k) {
      note("capture_key", k);
      h_.main_window().set_key_capture_action("");
    });
    // Set again in each round, because the handler above ended the previous wait.
    h_.main_window().set_key_capture_action("live:mute");
    h_.settle();
    // Here the letter is sent as a character and not by its key code. A capture that took the lone
    // Shift would raise a callback before the K and fail the comparison below.
    if (c.modifiers & Qt::ShiftModifier) {
      QTest::keyPress(h_.window(), Qt::Key_Shift, Qt::ShiftModifier);
      QTest::keyClick(h_.window(), char(c.text.at(0).unicode()), c.modifiers);
      QTest::keyRelease(h_.window(), Qt::Key_Shift);
      h_.settle();
    } else {
      key(c.key, c.modifiers);
    }
    // Compares the whole list, cleared at the top of the round, so a key reported twice fails as
    // well.
    EXPECT_EQ(raised_, QStringList{"capture_key(" + c.text + ")"}) << c.text.toStdString();
    EXPECT_EQ(capture(), "");
  }
}

TEST_F(KeyboardSection, AnActionWithoutKeysSaysSo) {
  KeyBindings live = built_in_key_bindings("live");
  // Takes out the entries bound to the action "live", which happens to share its name with the
  // scope. The action keeps its row, now without a key.
  std::erase_if(live, [](const auto& e) { return e.second == "live"; });
  ASSERT_TRUE(load_with_rows(live));
  QQuickItem* row = key_row("live", "live");
  ASSERT_TRUE(row);
  EXPECT_TRUE(h_.find("no_key", row)->isVisible());
  // There is nothing to clear on this row. The "Clear" found further down comes from other rows,
  // as has_node() searches the whole section.
  EXPECT_FALSE(h_.loaded("clear_button", row));
  EXPECT_TRUE(has_node(QAccessible::StaticText, "No key"));
  EXPECT_TRUE(has_node(QAccessible::Button, "Put the live TV keys back"));
  EXPECT_TRUE(has_node(QAccessible::Button, "Change"));
  EXPECT_TRUE(has_node(QAccessible::Button, "Clear"));
}

TEST_F(SectionTest, AboutShowsTheFactsAndTheTrueCredits) {
  h_.main_window().set_about_text("KORVANTE Desktop 0.1.0\nlinux · x86_64");
  ASSERT_TRUE(load("AboutSettings"));
  EXPECT_TRUE(raised_.isEmpty()) << "the window reads the facts when the section is chosen, not the section";
  EXPECT_EQ(h_.get(h_.find("about_text"), "text").toString(), "KORVANTE Desktop 0.1.0\nlinux · x86_64");
  // Compared with the function that builds the credits, so a change to the credits needs no second
  // edit here.
  EXPECT_EQ(h_.get(h_.find("credits"), "text").toString().toStdString(), credits_text());
  EXPECT_EQ(h_.get(h_.find("platform_line"), "text").toString(), "For Windows and Linux");
  tap("save_report");
  EXPECT_EQ(last(), "save_diagnostic_report()");
  EXPECT_TRUE(has_node(QAccessible::Button, "Save a diagnostic report…"));
  // The panel grows with its text and adds 36 in all: a text 60 high gives a panel of 96.
  EXPECT_NEAR(h_.rect_in(h_.find("about_panel")).height(), h_.find("about_text")->height() + 36, 0.01);
}

TEST_F(SectionTest, RecordingFolderAndPadding) {
  h_.main_window().set_recordings_folder_text("/home/me/Videos/KORVANTE");
  // Set before loading. Place 6 exists in the "after" row only, as the "before" row has six chips,
  // 0 to 5.
  h_.main_window().set_rec_pad_after_index(6);
  ASSERT_TRUE(load("RecordingSettings", 460));
  EXPECT_EQ(chip_labels("pad_before_choices").size(), 6);
  EXPECT_TRUE(h_.get(chip("pad_after_choices", "30 min"), "selected").toBool());
  // The chip is already selected and still reports when pressed. The first argument tells the two
  // rows apart: true for the padding after, false for the padding before.
  press(chip("pad_after_choices", "30 min"));
  EXPECT_EQ(last(), "choose_recording_padding(true,6)");
  press(chip("pad_before_choices", "2 min"));
  EXPECT_EQ(last(), "choose_recording_padding(false,2)");
  tap("change_folder");
  EXPECT_EQ(last(), "pick_recordings_folder()");
  tap("open_folder");
  EXPECT_EQ(last(), "open_recordings_folder()");
  QQuickItem* box = h_.find("folder_box");
  EXPECT_DOUBLE_EQ(box->height(), 58);
  EXPECT_DOUBLE_EQ(box->width(), 460);
  // The button ends 10 short of the box's right edge, 460 − 10 = 450, even at this narrow width.
  EXPECT_NEAR(h_.rect_in(h_.find("open_folder"), box).right(), 450, 0.01);
  EXPECT_TRUE(has_node(QAccessible::Button, "Change…"));
  EXPECT_TRUE(has_node(QAccessible::Button, "Open"));
}

// No text of the interface names the other desktop system or its keys; its player is named once, where a
// stored choice of it shows as unavailable.
TEST(SettingsTexts, NameNoOtherSystem) {
  // Case matters, and the word boundaries keep "Mac" from matching inside a longer word such as
  // "Macro".
  const QRegularExpression other(QStringLiteral("⌘|IINA|\\bMac\\b"));
  int files = 0;
  for (const char* folder : {KR_SOURCE_DIR "/ui", KR_SOURCE_DIR "/app/src"}) {
    QDirIterator it(folder, {"*.qml", "*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      QFile file(it.next());
      ASSERT_TRUE(file.open(QIODevice::ReadOnly));
      ++files;
      QString text = QString::fromUtf8(file.readAll());
      // Removes just the player's name and only for this one page, so the other two patterns are
      // still looked for in it. The leading slash keeps a file whose name merely ends the same way
      // from being let through.
      if (file.fileName().endsWith("/PlaybackSettings.qml")) text.remove("IINA");
      EXPECT_FALSE(other.match(text).hasMatch()) << file.fileName().toStdString();
    }
  }
  // Guards against a pass with nothing read: a wrong source folder would leave the loop without
  // files and without failures.
  EXPECT_GT(files, 100);
}

// The key a switch names is in the settings table (or is the desktop's start-up entry); a choice names a list.
bool key_resolves(const QString& callback, const QString& key) {
  const std::string name = key.toStdString();
  // Choices and switches live in separate lookups, so a switch's key under a choose_ callback does
  // not resolve, nor the other way round.
  if (callback.startsWith("choose_")) return setting::find_index(name) != nullptr;
  if (callback == "toggle_general_setting" && name == kOpenAtLoginKey) return true;
  return setting::find_switch(name) != nullptr;
}

// Every key the settings pages name is a `SettingKeys` name, not a text, and reads as a setting the
// callback changes; so does every name `SettingKeys` offers.
TEST(SettingKeys, EveryKeyThePagesNameIsInTheTable) {
  // Reading a property needs an object, although the list of properties comes from the static meta
  // object.
  SettingKeys keys;
  const QMetaObject& meta = SettingKeys::staticMetaObject;
  // The first group is the callback without "invoke_", the second its first argument up to a comma
  // or bracket. A call such as invoke_toggle_playback_setting(SettingKeys.hwdec) gives
  // "toggle_playback_setting" and "SettingKeys.hwdec". The argument may stand on the next line.
  const QRegularExpression call(QStringLiteral("invoke_(\\w+_setting)\\(\\s*([^,)]*)"));
  // Anchored at both ends, so a quoted key or a longer expression is refused.
  const QRegularExpression named(QStringLiteral("^SettingKeys\\.(\\w+)$"));
  int calls = 0;
  QDirIterator it(KR_SOURCE_DIR "/ui/screens/settings", {"*.qml"}, QDir::Files);
  while (it.hasNext()) {
    QFile file(it.next());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    for (auto m = call.globalMatch(text); m.hasNext();) {
      const auto found = m.next();
      const QString where = file.fileName() + ": " + found.captured(0);
      const auto key = named.match(found.captured(2).trimmed());
      ASSERT_TRUE(key.hasMatch()) << where.toStdString();
      // Gives -1 for a name that SettingKeys does not have; a misspelt one in QML would otherwise
      // turn up only as undefined at run time.
      const int index = meta.indexOfProperty(key.captured(1).toUtf8().constData());
      ASSERT_GE(index, 0) << where.toStdString();
      EXPECT_TRUE(key_resolves(found.captured(1), meta.property(index).read(&keys).toString())) << where.toStdString();
      ++calls;
    }
  }
  EXPECT_GT(calls, 0);
  // Starts at the class's own properties and skips those inherited from QObject, such as
  // objectName.
  for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
    const QString value = meta.property(i).read(&keys).toString();
    EXPECT_EQ(value, QString::fromUtf8(meta.property(i).name()));
    EXPECT_TRUE(value == QString::fromUtf8(kOpenAtLoginKey.data(), kOpenAtLoginKey.size()) ||
                setting::find_switch(value.toStdString()) || setting::find_index(value.toStdString()))
        << value.toStdString();
  }
}

// A window the library has not yet given its settings shows each one the pages name at the table's default.
TEST(SettingKeys, AFreshWindowShowsTheTablesDefaults) {
  // No setter is called on it, so what it shows are its own starting values.
  MainWindow window(nullptr);
  const QMetaObject& meta = SettingKeys::staticMetaObject;
  int checked = 0;
  for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
    const std::string key = meta.property(i).name();
    QVariant shown;
    QVariant fallback;
    // The lookup decides the property's name: a switch such as autoplay_next is read from
    // autoplay_next_setting, a choice such as seek_back from seek_back_index.
    if (const setting::Switch* flag = setting::find_switch(key)) {
      shown = window.property((key + "_setting").c_str());
      fallback = flag->fallback;
    } else if (const setting::Index* choice = setting::find_index(key)) {
      shown = window.property((key + "_index").c_str());
      fallback = static_cast<int>(choice->fallback);
    } else {
      // A key in neither lookup has no default in the table to compare with; the start-up entry is
      // allowed to be such a key.
      continue;
    }
    // A name the window does not have gives an invalid QVariant. Stopping here tells a missing
    // property from a wrong default.
    ASSERT_TRUE(shown.isValid()) << key;
    EXPECT_EQ(shown, fallback) << key;
    ++checked;
  }
  EXPECT_GT(checked, 0);
}

}  // namespace
}  // namespace kr::test
