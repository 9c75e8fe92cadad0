// The add-playlist form with its three kind blocks and action buttons, the text field's secret and
// masked-link modes, and the settings playlist row.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>
#include <QVariantMap>

#include "component_harness.h"

namespace kr::test {
namespace {

// Exercises the add-playlist form, its buttons and text fields, and the settings playlist row by
// setting texts, clicking and pressing keys, then checks the signals, texts, layout and accessible
// state. A submit carries six strings: the kind, the name and four values whose meaning depends on
// the kind, with unused places left empty. This helper turns one recorded emission into such a
// list; the index must exist, so the tests assert the count first. A kind's block is made when the
// kind is first chosen and is only hidden afterwards, so after a switch several blocks hold items
// of the same name and a search has to start from the block.
QStringList record_of(const QSignalSpy& spy, int i = 0) {
  QStringList out;
  for (const QVariant& v : spy.at(i)) out << v.toString();
  return out;
}

// Searches the whole scene, which is enough while a single block has been made. After a switch,
// tests that click the button look for it inside the shown block.
QQuickItem* submit_button(ComponentHarness& h) { return h.find("submit_button"); }

// Sets the text property directly and sends no keys, so quotes, blanks and line breaks arrive
// exactly as given. A failed ASSERT leaves only this helper: the failure is recorded, but the
// calling test goes on.
void type_into(ComponentHarness& h, const char* field, const QString& text) {
  QQuickItem* item = h.find(field);
  ASSERT_TRUE(item) << field;
  ComponentHarness::set(item, "text", text);
}

TEST(AddPlaylistForm, EachKindSendsItsFieldsExactlyAsTyped) {
  // The texts to put into named fields, and the six strings the form should then send.
  struct Case {
    QString kind;
    std::vector<std::pair<const char*, QString>> typed;
    QStringList record;
  };
  // Leading blanks, quotes and a trailing blank in one value: trimming or unquoting anywhere in
  // the form would change the record.
  const QString blank_quoted = "  \"http://a.example:8080\" ";
  // The four places after the name are server, user name, password and nothing for xtream; portal,
  // MAC, serial and device id for stalker; and for m3u only the last is used, by the link. The
  // final case types nothing and is still sent, since the form demands no field.
  const std::vector<Case> cases = {
      {"xtream",
       {{"server_field", blank_quoted}, {"username_field", " anna "}, {"password_field", "p'w \"x\""}},
       {"xtream", "Home", blank_quoted, " anna ", "p'w \"x\"", ""}},
      {"m3u",
       {{"link_field", " 'http://b.example/list.m3u'\n"}},
       {"m3u", "Home", "", "", "", " 'http://b.example/list.m3u'\n"}},
      {"stalker",
       {{"portal_field", "http://p.example/c/ "},
        {"mac_field", "00-1a-79-12-34-56"},
        {"serial_field", "SN 1"},
        {"device_id_field", " dev "}},
       {"stalker", "Home", "http://p.example/c/ ", "00-1a-79-12-34-56", "SN 1", " dev "}},
      {"stalker", {}, {"stalker", "Home", "", "", "", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind.toStdString());
    ComponentHarness h;
    QQuickItem* form = h.load("AddPlaylistForm", {{"width", 520.0}, {"kind", c.kind}, {"playlist_name", "Home"}});
    ASSERT_TRUE(form);
    // The signature must match the QML signal's six strings exactly; a spy on a signal that does
    // not exist records nothing.
    QSignalSpy submitted(form, SIGNAL(submitted(QString, QString, QString, QString, QString, QString)));
    for (const auto& [field, text] : c.typed) type_into(h, field, text);
    h.settle();
    h.click_item(submit_button(h));
    ASSERT_EQ(submitted.count(), 1);
    EXPECT_EQ(record_of(submitted), c.record);
    EXPECT_EQ(h.get(form, "kind").toString(), c.kind) << "the form changes nothing itself";
  }
}

TEST(AddPlaylistForm, BusyIgnoresSubmitButTabsStillSwitch) {
  ComponentHarness h;
  QQuickItem* form = h.load("AddPlaylistForm", {{"width", 520.0}, {"busy", true}});
  ASSERT_TRUE(form);
  QSignalSpy submitted(form, SIGNAL(submitted(QString, QString, QString, QString, QString, QString)));
  // The busy wording comes from the form, so the button of a block made later, while the form is
  // still busy, shows it too.
  EXPECT_EQ(h.get(submit_button(h), "text").toString(), "Adding…");
  h.click_item(submit_button(h));
  EXPECT_EQ(submitted.count(), 0);
  h.click_item(h.find("tab_m3u"));
  EXPECT_EQ(h.get(form, "kind").toString(), "m3u");
  EXPECT_TRUE(h.find("m3u_fields"));
  EXPECT_EQ(h.get(submit_button(h), "text").toString(), "Adding…");
  h.set(form, "busy", false);
  h.settle();
  // Two blocks exist by now, each with a submit button, and the Xtream one is hidden. The search
  // starts from the M3U block so that the click lands on the visible one.
  QQuickItem* m3u_submit = h.find("submit_button", h.find("m3u_fields"));
  EXPECT_EQ(h.get(m3u_submit, "text").toString(), "Add playlist");
  h.click_item(m3u_submit);
  EXPECT_EQ(submitted.count(), 1) << "the next click after busy submits";
}

TEST(AddPlaylistForm, EachKindKeepsItsOwnTextsAndTheNameIsShared) {
  ComponentHarness h;
  QQuickItem* form = h.load("AddPlaylistForm", {{"width", 520.0}});
  ASSERT_TRUE(form);
  type_into(h, "server_field", "http://a.example");
  // The name is typed with real keys, unlike the other fields: setting the property would not show
  // that the user's typing reaches the form's playlist_name.
  QQuickItem* name_input = h.find("input", h.loaded("name_field"));
  ASSERT_TRUE(name_input);
  h.click_item(name_input);
  for (char ch : std::string("Den")) QTest::keyClick(h.window(), ch);
  h.settle();
  EXPECT_EQ(h.get(form, "playlist_name").toString(), "Den") << "typing writes the form's name";

  h.click_item(h.find("tab_m3u"));
  // The block is hidden and not destroyed, which is why its text is still there when the tab is
  // chosen again further down.
  EXPECT_FALSE(h.find("xtream_fields")->isVisible());
  EXPECT_TRUE(h.find("m3u_fields")->isVisible());
  type_into(h, "link_field", "http://b.example/list.m3u");
  h.click_item(h.find("tab_xtream"));
  EXPECT_EQ(h.get(h.find("server_field"), "text").toString(), "http://a.example") << "the block kept its text";
  EXPECT_FALSE(h.find("m3u_fields")->isVisible());
  EXPECT_EQ(h.get(h.loaded("name_field"), "text").toString(), "Den");
  h.click_item(h.find("tab_m3u"));
  EXPECT_EQ(h.get(h.find("link_field"), "text").toString(), "http://b.example/list.m3u");
  // What is submitted is the shown kind's alone.
  QSignalSpy submitted(form, SIGNAL(submitted(QString, QString, QString, QString, QString, QString)));
  h.click_item(h.find("submit_button", h.find("m3u_fields")));
  ASSERT_EQ(submitted.count(), 1);
  // The server address typed earlier in the Xtream block still exists, yet its place in the record
  // is empty.
  EXPECT_EQ(record_of(submitted), (QStringList{"m3u", "Den", "", "", "", "http://b.example/list.m3u"}));
  // The window's sentence then answers the M3U link, and is not the Xtream block's.
  EXPECT_TRUE(h.get(form, "sentence_is_this_kinds").toBool());
  // The submit above was sent as m3u. Changing the shown kind does not change which kind was asked
  // last, so the flag turns false.
  h.set(form, "kind", "xtream");
  h.settle();
  EXPECT_FALSE(h.get(form, "sentence_is_this_kinds").toBool());

  // The note follows the kind; a kind spelled any other way shows no block and no selected tab.
  const QString login = "Your login is stored securely on this computer and only ever sent to your provider.";
  EXPECT_EQ(h.get(h.find("form_note"), "text").toString(), login);
  h.set(form, "kind", "stalker");
  h.settle();
  EXPECT_TRUE(h.find("stalker_fields"));
  EXPECT_TRUE(h.get(h.find("form_note"), "text").toString().startsWith("The portal recognises this computer"));
  // Each of the three blocks has been made by this point, so find() has something to return for
  // each name and only the visibility is in question. The kind is matched exactly: another case, a
  // trailing blank or an empty string selects nothing, and the note is then the login sentence.
  for (const char* odd : {"Xtream", "xtream ", ""}) {
    h.set(form, "kind", odd);
    h.settle();
    EXPECT_EQ(h.get(form, "block").value<QObject*>(), nullptr) << odd;
    for (const char* block : {"xtream_fields", "m3u_fields", "stalker_fields"})
      EXPECT_FALSE(h.find(block)->isVisible()) << odd << " " << block;
    EXPECT_FALSE(h.get(h.find("tab_xtream"), "selected").toBool()) << odd;
    EXPECT_EQ(h.get(h.find("form_note"), "text").toString(), login);
  }

  // The layout: tabs 38 high, the rows 18 apart, the form as tall as its rows.
  h.set(form, "kind", "m3u");
  h.settle();
  QQuickItem* name = h.loaded("name_field");
  QQuickItem* block = h.find("m3u_fields");
  QQuickItem* note = h.find("form_note");
  // The tabs' 38 and one gap of 18 put the name field at 56. Every following row is measured from
  // the bottom of the one before, so the check does not depend on font heights.
  EXPECT_EQ(h.rect_in(name, form).y(), 38 + 18);
  EXPECT_EQ(h.rect_in(block, form).y(), h.rect_in(name, form).bottom() + 18);
  EXPECT_EQ(h.rect_in(note, form).y(), h.rect_in(block, form).bottom() + 18);
  EXPECT_EQ(form->implicitHeight(), h.rect_in(note, form).bottom());
  // Under the link field come a gap of 12, the file button of 38, a gap of 18 and the submit
  // button of 44: 112 more than the field itself.
  EXPECT_EQ(block->height(), h.find("link_field")->height() + 12 + 38 + 18 + 44);
}

// "A file on this computer" under the link asks for a file with the name typed; while busy it asks nothing.
TEST(AddPlaylistForm, AFileOnThisComputerAsksForAFileWithTheName) {
  ComponentHarness h;
  QQuickItem* form = h.load("AddPlaylistForm", {{"width", 520.0}, {"kind", "m3u"}, {"playlist_name", "Home"}});
  ASSERT_TRUE(form);
  QSignalSpy asked(form, SIGNAL(file_asked(QString)));
  QQuickItem* button = h.find("file_button");
  ASSERT_TRUE(button);
  EXPECT_EQ(h.get(button, "text").toString(), "A file on this computer…");
  EXPECT_EQ(h.rect_in(button, h.find("m3u_fields")).y(), h.find("link_field")->height() + 12);
  h.click_item(button);
  ASSERT_EQ(asked.count(), 1);
  EXPECT_EQ(asked.at(0).at(0).toString(), "Home");
  // Asking for a file counts as an answerable request just as a submit does, so it also records
  // the kind that a later sentence belongs to.
  EXPECT_EQ(h.get(form, "said_kind").toString(), "m3u");
  h.set(form, "busy", true);
  h.settle();
  h.click_item(button);
  // Still the one from before: the click made while busy added nothing.
  EXPECT_EQ(asked.count(), 1);
  const auto nodes = h.accessible_nodes();
  EXPECT_NE(std::find(nodes.begin(), nodes.end(), AccessibleNode{QAccessible::Button, "A file on this computer…"}),
            nodes.end());
}

TEST(AddPlaylistForm, TabsAreButtonsAndTheRowNeverWraps) {
  ComponentHarness h;
  // The width of 200 is meant to be too small for three labels. The tabs must keep their own
  // widths and their gaps of 8 and run on in one row; the implicit width therefore counts two
  // gaps, 16.
  QQuickItem* form = h.load("AddPlaylistForm", {{"width", 200.0}, {"show_name", false}, {"compact", false}});
  ASSERT_TRUE(form);
  QQuickItem* a = h.find("tab_xtream");
  QQuickItem* b = h.find("tab_m3u");
  QQuickItem* c = h.find("tab_stalker");
  EXPECT_EQ(b->x(), a->width() + 8);
  EXPECT_EQ(c->x(), b->x() + b->width() + 8);
  EXPECT_EQ(a->y(), c->y()) << "one row however narrow";
  EXPECT_EQ(form->implicitWidth(), a->width() + b->width() + c->width() + 16);
  // With show_name off and compact off, neither the name field nor Cancel is made at all, and
  // neither is merely hidden.
  EXPECT_FALSE(h.loaded("name_field"));
  EXPECT_FALSE(h.loaded("cancel_button"));
  const auto nodes = h.accessible_nodes();
  for (const char* label : {"Xtream Codes", "M3U link", "Stalker portal"})
    EXPECT_NE(std::find(nodes.begin(), nodes.end(), AccessibleNode{QAccessible::Button, label}), nodes.end()) << label;
}

// The tabs and blocks are the window's rows of the providers table: one more row is one more tab, 8 after the
// last, with its own block and note.
TEST(AddPlaylistForm, AKindIsItsRowOfTheProvidersTable) {
  ComponentHarness h;
  // The rows come from the window and not from a list in the test, and their order is the order of
  // the tabs.
  QVariantList rows = h.main_window().get_playlist_kinds().rows;
  ASSERT_EQ(rows.size(), 3);
  QStringList labels;
  for (const QVariant& row : rows) labels << row.toMap().value("label").toString();
  EXPECT_EQ(labels, (QStringList{"Xtream Codes", "M3U link", "Stalker portal"}));
  // The new row reuses the M3U fields under a kind of its own. This separates the two roles:
  // "fields" picks what the block is made of, "kind" gives the names tab_box and box_fields and
  // the value the form reports.
  rows.append(QVariantMap{{"kind", "box"}, {"label", "Set-top box"}, {"fields", "M3uFields"}, {"note", "A note."}});
  QQuickItem* form = h.load("AddPlaylistForm", {{"width", 600.0}, {"kinds", rows}});
  ASSERT_TRUE(form);
  QQuickItem* last = h.find("tab_stalker");
  QQuickItem* box = h.find("tab_box");
  ASSERT_TRUE(box);
  EXPECT_EQ(box->x(), last->x() + last->width() + 8);
  // The form's natural width ends with the last tab, with no gap after it.
  EXPECT_EQ(form->implicitWidth(), box->x() + box->width());
  EXPECT_FALSE(h.find("box_fields")) << "a block is made when its kind is first chosen";
  h.click_item(box);
  EXPECT_EQ(h.get(form, "kind").toString(), "box");
  EXPECT_TRUE(h.get(box, "selected").toBool());
  ASSERT_TRUE(h.find("box_fields"));
  EXPECT_TRUE(h.find("box_fields")->isVisible());
  EXPECT_EQ(h.get(h.find("form_note"), "text").toString(), "A note.");
  QSignalSpy asked(form, SIGNAL(file_asked(QString)));
  // The box block has this button because it is built from the M3U fields; the search starts there
  // so that no other block's button can be meant.
  h.click_item(h.find("file_button", h.find("box_fields")));
  EXPECT_EQ(asked.count(), 1);
  EXPECT_EQ(h.get(form, "said_kind").toString(), "box") << "the block's answer is its kind's";
}

// The settings' add form by keys: the name field has the keys first, Tab goes on through the fields to the
// submit button and Cancel, Return in the name field adds what is typed and Space on Cancel cancels.
TEST(AddPlaylistForm, TheSettingsFormByKeys) {
  ComponentHarness h;
  QQuickItem* form = h.load("AddPlaylistForm", {{"width", 520.0}, {"kind", "m3u"}}, {600, 600});
  ASSERT_TRUE(form);
  QSignalSpy submitted(form, SIGNAL(submitted(QString, QString, QString, QString, QString, QString)));
  QSignalSpy cancelled(form, SIGNAL(cancelled()));
  // The item that has the keys is usually an inner one, such as a field's "input". This climbs
  // through the parents to the nearest item whose name marks a field, a button or a tab, and gives
  // an empty string when there is none.
  const auto holder = [&] {
    for (QQuickItem* up = h.window()->activeFocusItem(); up; up = up->parentItem())
      if (up->objectName().endsWith(u"_field") || up->objectName().endsWith(u"_button") ||
          up->objectName().startsWith(u"tab_"))
        return up->objectName();
    return QString();
  };
  // The focus may arrive some time after the load, so this polls. Pressing Tab before the name
  // field has the keys would start the walk from somewhere else.
  ASSERT_TRUE(h.wait_until([&] { return holder() == u"name_field"; })) << holder().toStdString();
  type_into(h, "link_field", "http://a.example/list.m3u");
  // One Tab for each step. The file button between the link and the submit button is no stop on
  // this way.
  for (const char* next : {"link_field", "submit_button", "cancel_button"}) {
    QTest::keyClick(h.window(), Qt::Key_Tab);
    EXPECT_EQ(holder(), next);
  }
  QTest::keyClick(h.window(), Qt::Key_Space);
  EXPECT_EQ(cancelled.count(), 1);
  // Cancel still has the keys after the Space, so they are put back into the name field's inner
  // input before Return is pressed.
  h.find("input", h.find("name_field"))->forceActiveFocus();
  QTest::keyClick(h.window(), Qt::Key_Return);
  ASSERT_EQ(submitted.count(), 1);
  // No name was typed, and Return sends the form with an empty one all the same.
  EXPECT_EQ(record_of(submitted), (QStringList{"m3u", "", "", "", "", "http://a.example/list.m3u"}));
}

TEST(FormActionButtons, CompactAndWideRows) {
  ComponentHarness h;
  QQuickItem* row = h.load("FormActionButtons", {{"width", 500.0}, {"compact", false}, {"submit_label", "Sign in"}});
  ASSERT_TRUE(row);
  QQuickItem* submit = submit_button(h);
  // The wide form of the row: the submit button takes the full 500 and there is no Cancel. In both
  // forms the radius is half the height, 24 for 48 and 22 for 44.
  EXPECT_EQ(submit->width(), 500);
  EXPECT_EQ(submit->height(), 48);
  EXPECT_EQ(h.num(submit, "radius"), 24);
  EXPECT_FALSE(h.loaded("cancel_button"));
  EXPECT_NEAR(ComponentHarness::font_px(h.loaded("submit_label")), 15, 0.01);

  h.set(row, "compact", true);
  h.settle();
  QQuickItem* cancel = h.loaded("cancel_button");
  ASSERT_TRUE(cancel);
  EXPECT_EQ(submit->height(), 44);
  EXPECT_EQ(h.num(submit, "radius"), 22);
  // In the compact row the button is as wide as its label plus 20 on each side, and Cancel follows
  // after a gap of 10.
  EXPECT_NEAR(submit->width(), h.loaded("submit_label")->width() + 40, 0.01);
  EXPECT_EQ(h.rect_in(cancel, row).x(), submit->width() + 10);
  EXPECT_EQ(cancel->height(), 44);
  EXPECT_NEAR(ComponentHarness::font_px(h.loaded("submit_label")), 14, 0.01);

  // Cancel answers while busy; an empty label leaves a 35-px button with an empty name.
  QSignalSpy cancels(row, SIGNAL(cancel_clicked()));
  // Busy blocks the form's submit but must not block the way out.
  h.set(row, "busy", true);
  h.settle();
  h.click_item(cancel);
  EXPECT_EQ(cancels.count(), 1);
  h.set(row, "busy_label", "");
  h.settle();
  // An empty label removes the text item, so the width no longer follows a text; the same submit
  // item stays in place throughout.
  EXPECT_FALSE(h.loaded("submit_label"));
  EXPECT_EQ(submit->width(), 35);
  EXPECT_EQ(h.get(submit, "text").toString(), "");
}

TEST(TextField, SecretExposesNoValueAndCopiesNothing) {
  ComponentHarness h;
  QQuickItem* field = h.load("TextField", {{"width", 300.0}, {"label", "Password"}, {"secret", true}});
  ASSERT_TRUE(field);
  // The click gives the input the keys; the characters go to the window and reach whichever item
  // has the focus.
  h.click_item(h.find("input"));
  for (char ch : std::string("hunter22")) QTest::keyClick(h.window(), ch);
  h.settle();
  EXPECT_EQ(h.get(field, "text").toString(), "hunter22");
  // A known text is put on the clipboard first, so that any copy or cut that got through would
  // replace it and be noticed.
  QGuiApplication::clipboard()->setText("before");
  // Selecting comes first: with nothing selected, copy and cut would do nothing in an ordinary
  // field too, and the test would prove nothing.
  QTest::keySequence(h.window(), QKeySequence::SelectAll);
  QTest::keySequence(h.window(), QKeySequence::Copy);
  QTest::keySequence(h.window(), QKeySequence::Cut);
  h.settle();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
  EXPECT_EQ(h.get(field, "text").toString(), "hunter22") << "cut removes nothing either";

  // The accessible face of the field is a separate item, "input_access", so its state and texts
  // are asked there and not on the input.
  QAccessibleInterface* input = QAccessible::queryAccessibleInterface(h.find("input_access"));
  ASSERT_TRUE(input);
  EXPECT_EQ(input->role(), QAccessible::EditableText);
  // Password text (the bridge's role for an editable text with this flag), enabled and editable.
  EXPECT_TRUE(input->state().passwordEdit);
  EXPECT_TRUE(input->state().editable);
  EXPECT_FALSE(input->state().readOnly);
  EXPECT_FALSE(input->state().disabled);
  EXPECT_EQ(input->text(QAccessible::Name), "Password");
  EXPECT_EQ(input->text(QAccessible::Value), "");
  ASSERT_TRUE(input->textInterface());
  // A screen reader can ask for the content through the text interface as well as through the
  // value, so both must be empty. The range of 100 is far more than the 8 characters typed.
  EXPECT_EQ(input->textInterface()->text(0, 100), "");
  // Looks for a piece of the secret, so that a node holding only part of it would be caught too.
  for (const AccessibleNode& n : h.accessible_nodes()) EXPECT_FALSE(n.name.contains("hunter")) << n.name.toStdString();
}

// A screen reader hears which field has the keys, after a click and after Tab, as in the find boxes.
TEST(TextField, ReportsItsFocusToAScreenReader) {
  ComponentHarness h;
  QQuickItem* column = h.load_qml(R"(Column {
      width: 300
      TextField { objectName: "first"; width: 300; label: "Server address" }
      TextField { objectName: "second"; width: 300; label: "Username" }
  })");
  ASSERT_TRUE(column);
  h.settle();
  // Both fields contain an item named "input_access", so each search starts from its own field.
  QAccessibleInterface* first = QAccessible::queryAccessibleInterface(h.find("input_access", h.find("first")));
  QAccessibleInterface* second = QAccessible::queryAccessibleInterface(h.find("input_access", h.find("second")));
  ASSERT_TRUE(first && second);
  EXPECT_TRUE(first->state().focusable);
  EXPECT_FALSE(first->state().focused);
  // The click goes to the field's box and not to its input: pressing the frame must give the input
  // the keys as well.
  h.click_item(h.find("box", h.find("first")));
  h.settle();
  EXPECT_TRUE(first->state().focused);
  EXPECT_FALSE(second->state().focused);
  QTest::keyClick(h.window(), Qt::Key_Tab);
  h.settle();
  // Both fields are checked after each move, because a flag left on in the first would make two
  // fields claim the keys at once.
  EXPECT_FALSE(first->state().focused);
  EXPECT_TRUE(second->state().focused);
}

TEST(TextField, LinkValueIsReadWithItsCredentialsMasked) {
  ComponentHarness h;
  QQuickItem* field = h.load("TextField", {{"width", 300.0}, {"label", "Playlist link (M3U)"}, {"mask_link", true}});
  ASSERT_TRUE(field);
  const QString link = "http://tv.example/get.php?username=anna&password=hunter22&type=m3u";
  h.set(field, "text", link);
  h.settle();
  EXPECT_EQ(h.get(h.find("input"), "displayText").toString(), link) << "shown as pasted";
  QAccessibleInterface* input = QAccessible::queryAccessibleInterface(h.find("input_access"));
  ASSERT_TRUE(input);
  const QString value = input->text(QAccessible::Value);
  // Only what is read aloud is masked. The part up to the question mark must stay, so that the
  // listener can still tell which link it is.
  EXPECT_FALSE(value.contains("hunter22")) << value.toStdString();
  EXPECT_TRUE(value.startsWith("http://tv.example/get.php?")) << value.toStdString();

  // Masking a link is not the same as a secret field: the field stays ordinary text to the screen
  // reader and is not announced as a password.
  EXPECT_FALSE(input->state().passwordEdit);

  // A plain field reads its text as typed.
  h.set(field, "mask_link", false);
  h.settle();
  // The same interface is asked again without a new lookup, so the change of mask_link must take
  // effect on an item that already exists.
  EXPECT_EQ(input->text(QAccessible::Value), link);
  EXPECT_FALSE(input->state().passwordEdit);
}

TEST(PlaylistRow, StatusLineShowsTheErrorOrTheDetail) {
  ComponentHarness h;
  QVariantMap row{{"name", "Home"},
                  {"kind_label", "Xtream Codes"},
                  {"detail", "12,345 channels in 1 group · updated 1 day ago"},
                  {"error", ""}};
  QQuickItem* card = h.load("PlaylistRow", {{"width", 820.0}, {"row", row}});
  ASSERT_TRUE(card);
  QQuickItem* status = h.find("status");
  EXPECT_EQ(h.get(status, "text").toString(), "12,345 channels in 1 group · updated 1 day ago");
  EXPECT_EQ(h.colour(status, "color"), QColor("#8E8E93"));
  EXPECT_EQ(card->height(), 76);
  // The kind label follows the name at a gap of 10, wherever the name ends.
  EXPECT_EQ(h.find("kind_label")->x(), h.find("name")->width() + 10);

  row["error"] = "Last update failed: Could not reach the server.";
  // The card got a copy of the map, so the changed map has to be set again. The detail is still in
  // it: an error that is not empty takes the line and its colour from the detail.
  h.set(card, "row", row);
  h.settle();
  EXPECT_EQ(h.get(status, "text").toString(), "Last update failed: Could not reach the server.");
  EXPECT_EQ(h.colour(status, "color"), QColor("#FF6B74"));

  // Buttons: 38 high at y 19, right to left Remove, Refresh, Options 10 apart, 14 from the right edge.
  QQuickItem* options = h.find("options_button");
  QQuickItem* refresh = h.find("refresh_button");
  QQuickItem* remove = h.find("remove_button");
  EXPECT_EQ(remove->y(), 19);
  EXPECT_EQ(remove->height(), 38);
  // The right edge of Remove is at 820 - 14 = 806. The other two are placed from their right-hand
  // neighbour, since button widths depend on their labels.
  EXPECT_EQ(remove->x() + remove->width(), 820 - 14);
  EXPECT_EQ(refresh->x() + refresh->width(), remove->x() - 10);
  EXPECT_EQ(options->x() + options->width(), refresh->x() - 10);
  // The text column starts 18 from the card's left edge and ends 10 before Options, so a wider
  // button takes room from the text.
  EXPECT_EQ(h.find("text_column")->width(), options->x() - 10 - 18);

  // A long name elides on one line and leaves the kind label its room.
  row["name"] = QString(200, 'N');
  h.set(card, "row", row);
  h.settle();
  // The name gives way and the kind label does not: the shortened name, the gap of 10 and the
  // label's full width must fit the column. The half pixel allows for rounding of text widths.
  EXPECT_LE(h.find("name")->width() + 10 + h.find("kind_label")->implicitWidth(), h.find("text_column")->width() + 0.5);
  EXPECT_TRUE(h.get(h.find("name"), "truncated").toBool());

  h.theme().setProperty("scale", 1.15);
  h.settle();
  // Larger text must not make the row taller; only the font grows, here to 13 × 1.15 = 14.95.
  EXPECT_EQ(card->height(), 76);
  EXPECT_EQ(remove->height(), 38);
  EXPECT_NEAR(ComponentHarness::font_px(status), 13 * 1.15, 0.01);
}

TEST(PlaylistRow, RemoveArmsConfirmsOnceAndRearms) {
  ComponentHarness h;
  QQuickItem* card = h.load("PlaylistRow", {{"width", 820.0}, {"updating", true}});
  ASSERT_TRUE(card);
  QSignalSpy options(card, SIGNAL(options_clicked()));
  QSignalSpy refresh(card, SIGNAL(refresh_clicked()));
  QSignalSpy removed(card, SIGNAL(remove_confirmed()));
  QQuickItem* remove = h.find("remove_button");
  // Kept from before the first press, to show later that the longer "Confirm remove" widens the
  // button.
  const double narrow = remove->width();

  h.click_item(h.find("refresh_button"));
  EXPECT_EQ(refresh.count(), 0) << "ignored while an update runs";
  h.set(card, "updating", false);
  // No settle is needed between clearing the flag and the click: the very next press must be
  // heard.
  h.click_item(h.find("refresh_button"));
  EXPECT_EQ(refresh.count(), 1);

  h.click_item(remove);
  EXPECT_EQ(h.get(remove, "text").toString(), "Confirm remove");
  EXPECT_GT(remove->width(), narrow) << "the button follows its label";
  // The first press only arms the button; the signal comes with the second.
  EXPECT_EQ(removed.count(), 0);
  h.click_item(h.find("options_button"));
  EXPECT_EQ(options.count(), 1);
  EXPECT_EQ(h.get(remove, "text").toString(), "Confirm remove") << "Options leaves it armed";
  h.click_item(remove);
  EXPECT_EQ(removed.count(), 1);
  // Confirming also disarms, so one more press asks again and does not send a second removal.
  EXPECT_EQ(h.get(remove, "text").toString(), "Remove");
  h.click_item(remove);
  EXPECT_EQ(removed.count(), 1);
  EXPECT_EQ(h.get(remove, "text").toString(), "Confirm remove") << "a third press arms it again";

  const auto nodes = h.accessible_nodes();
  // The last press left Remove armed, so its accessible name is the confirm wording: the name
  // follows the label on screen.
  for (const char* label : {"Options", "Refresh", "Confirm remove"})
    EXPECT_NE(std::find(nodes.begin(), nodes.end(), AccessibleNode{QAccessible::Button, label}), nodes.end()) << label;
}

}  // namespace
}  // namespace kr::test
