// The first-run sign-in screen with the window's state behind it: geometry by window width and text
// scale, the parts that come and go with the window's properties, the form's kind shared with the
// window, the submission and the restore card.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "component_harness.h"

namespace kr::test {
namespace {

// Each test builds its own harness, window state and screen here, so nothing carries over between
// tests or between loop cases that construct a new one. The usual pattern is to change a property
// through `w()`, let the bindings run with `h.settle()`, then look items up by object name and
// measure them.
struct SignIn {
  ComponentHarness h;
  // Stays null when the screen fails to load. A gtest ASSERT cannot return from a constructor, so
  // the tests check this with ASSERT_TRUE before touching any item.
  QQuickItem* screen = nullptr;
  // The size goes in twice: as the screen's own width and height, and as the size handed to the
  // harness. Keeping the two equal lets positions from `rect_in` be compared directly with window
  // edges.
  explicit SignIn(QSizeF size = {1000, 700}) {
    screen = h.load("SignInScreen", {{"width", size.width()}, {"height", size.height()}}, size);
  }
  MainWindow& w() { return h.main_window(); }
  QQuickItem* find(const char* name) { return h.find(name); }
  // Gives null while the part is not there, so tests use it both to reach optional parts and to
  // prove they are absent. A pointer taken from it must be fetched again after a property change
  // that removes the part.
  QQuickItem* loaded(const char* name) { return h.loaded(name); }
};

TEST(SignInScreen, ContentWidthFollowsTheWindow) {
  struct Case {
    double width;
    double content;
  };
  // The column is the window less 48 px, capped at 580: 400 - 48 = 352 and 600 - 48 = 552. The 628
  // px case sits exactly where the two rules meet (628 - 48 = 580), and 1000 shows the cap
  // holding.
  for (const Case& c : std::vector<Case>{{400, 352}, {600, 552}, {628, 580}, {1000, 580}}) {
    SCOPED_TRACE(c.width);
    SignIn s({c.width, 700});
    ASSERT_TRUE(s.screen);
    QQuickItem* column = s.find("sign_in_column");
    QQuickItem* card = s.find("sign_in_card");
    QQuickItem* form = s.find("sign_in_form");
    EXPECT_EQ(column->width(), c.content);
    // The column is centred: at 1000 px it starts at (1000 - 580) / 2 = 210, and at 400 px at 24.
    // Inside the card, the form and the text lose 30 px on each side, hence `content - 60` below.
    EXPECT_EQ(s.h.rect_in(column).x(), (c.width - c.content) / 2);
    EXPECT_EQ(card->width(), c.content);
    EXPECT_EQ(form->x(), 30);
    EXPECT_EQ(form->width(), c.content - 60);
    EXPECT_EQ(s.find("sign_in_card_text")->width(), c.content - 60);
  }
}

TEST(SignInScreen, LayoutAtAThousandByNineHundred) {
  SignIn s({1000, 900});
  ASSERT_TRUE(s.screen);
  QQuickItem* halo = s.find("sign_in_halo");
  // The halo is a 1200 px square centred across the window, (1000 - 1200) / 2 = -100, with its
  // centre at 36 % of the height: 324 px down in a 900 px window, so its top lies at -276.
  EXPECT_EQ(s.h.rect_in(halo), QRectF(-100, 900 * 0.36 - 600, 1200, 1200));
  QQuickItem* logo = s.find("sign_in_logo");
  // A 70 px wide logo centred in 1000 px starts at (1000 - 70) / 2 = 465. Its height follows from
  // the 68:90 proportion, about 92.65 px, which is why the next check has a tolerance.
  EXPECT_EQ(s.h.rect_in(logo).x(), 465);
  EXPECT_NEAR(logo->height(), 70.0 * 90 / 68, 1e-9);
  EXPECT_TRUE(s.h.get(logo, "show_spot").toBool());
  EXPECT_TRUE(s.h.get(logo, "show_cheeks").toBool());

  // The stack: logo, 12, wordmark, tagline, 26, card, 22, restore offer; centred in the spare height.
  QQuickItem* column = s.find("sign_in_column");
  const QRectF holder = s.h.rect_in(s.find("logo_holder"), column);
  const QRectF mark = s.h.rect_in(s.find("sign_in_wordmark"), column);
  const QRectF tagline = s.h.rect_in(s.find("sign_in_tagline"), column);
  const QRectF card = s.h.rect_in(s.find("sign_in_card"), column);
  const QRectF offer = s.h.rect_in(s.loaded("restore_offer"), column);
  EXPECT_NEAR(mark.y(), holder.bottom() + 12, 1e-9);
  EXPECT_NEAR(tagline.y(), mark.bottom(), 1e-9);
  EXPECT_NEAR(card.y(), tagline.bottom() + 26, 1e-9);
  EXPECT_NEAR(offer.y(), card.bottom() + 22, 1e-9);
  // The preferred height is the stack from the logo's top to the offer's bottom plus a 28 px
  // margin at either end. The short-window test derives its thresholds from this same property, so
  // a wrong value here would mislead that test too.
  const double preferred = s.h.num(s.screen, "preferred_height");
  EXPECT_NEAR(preferred, 28 + offer.bottom() - holder.y() + 28, 1e-6);
  // Spare height exists only when the window is taller than the preferred height. With fonts that
  // make the stack 900 px or more there is nothing to share out, and the centring check is
  // skipped.
  if (preferred < 900) {
    EXPECT_NEAR(holder.y() - 28, 900 - offer.bottom() - 28, 1e-6) << "equal room above and below";
  }
  // The card ends 30 px under the form while neither the progress line nor the note exists.
  const QRectF form = s.h.rect_in(s.find("sign_in_form"), s.find("sign_in_card"));
  EXPECT_NEAR(card.height(), form.bottom() + 30, 1e-6);
  EXPECT_FALSE(s.loaded("sign_in_progress"));
  EXPECT_FALSE(s.loaded("first_update_note"));

  // The eight letters overlap by one pixel and sit centred.
  std::vector<QQuickItem*> letters;
  for (int i = 0; i < 8; ++i) {
    letters.push_back(s.find(("wordmark_letter_" + std::to_string(i)).c_str()));
    // The position checks below dereference neighbours, so a missing letter has to end the test
    // here and not crash it there.
    ASSERT_TRUE(letters.back()) << i;
  }
  // Every letter starts one pixel before the previous one ends: a letter at 0 that is 30 px wide
  // puts the next at 29. The wordmark's centre is then half the 580 px column, 290. The colour
  // changes between index 3 and index 4.
  for (int i = 1; i < 8; ++i) EXPECT_NEAR(letters[i]->x(), letters[i - 1]->x() + letters[i - 1]->width() - 1, 1e-9);
  EXPECT_NEAR(mark.x() + mark.width() / 2, 290, 1e-6);
  EXPECT_EQ(s.h.colour(letters[3], "color"), QColor("#FFFFFF"));
  EXPECT_EQ(s.h.colour(letters[4], "color"), QColor("#FFD230"));
}

// A window too short for everything gives up the logo, then the wordmark and tagline, so that the form and
// the restore offer (or the restore card's buttons) stay within its height; only a window shorter still
// scrolls, with its scroll strip showing.
TEST(SignInScreen, ShortWindowsKeepTheFormAndTheRestoreInView) {
  for (const char* kind : {"XTREAM", "STALKER"}) {
    for (bool restore_card : {false, true}) {
      SCOPED_TRACE(std::string(kind) + (restore_card ? " with the restore card" : ""));
      // A window tall enough for everything is measured first, because the heights depend on the
      // fonts, on the kind's fields and on whether the restore card is open. The thresholds are
      // therefore taken afresh for each of the four combinations.
      SignIn tall({1000, 1400});
      ASSERT_TRUE(tall.screen);
      tall.w().set_add_playlist_kind(kind);
      if (restore_card) tall.w().set_restore_file_path("/home/anna/korvante-backup.json");
      tall.h.settle();
      const double everything = tall.h.num(tall.screen, "preferred_height");
      const double without_logo = everything - tall.h.num(tall.screen, "logo_block");
      const double body = without_logo - tall.h.num(tall.screen, "brand_block");
      // Each height sits on or one pixel under a threshold. If the whole stack took 800 px, the
      // logo block 120 and the brand block 100, the cases would be 800 (all shown), 799 (no logo),
      // 679 (no logo, no brand) and 579 (scrolling as well).
      struct Case {
        double height;
        bool logo, brand, scrolls;
      } cases[] = {{everything, true, true, false},
                   {everything - 1, false, true, false},
                   {without_logo - 1, false, false, false},
                   {body - 1, false, false, true}};
      for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        SignIn s({1000, c.height});
        // The kind and the path must match those of the measured window and be settled before any
        // check, or the thresholds would belong to a different layout.
        s.w().set_add_playlist_kind(kind);
        if (restore_card) s.w().set_restore_file_path("/home/anna/korvante-backup.json");
        s.h.settle();
        EXPECT_EQ(s.find("logo_holder")->isVisible(), c.logo);
        EXPECT_EQ(s.find("sign_in_tagline")->isVisible(), c.brand);
        EXPECT_EQ(s.find("sign_in_wordmark")->isVisible(), c.brand);
        // The lowest control depends on the state: Cancel when the card is open, the restore
        // button otherwise. If its bottom edge fits, the controls above it fit too.
        QQuickItem* last = s.find(restore_card ? "restore_cancel" : "restore_button");
        ASSERT_TRUE(last);
        QQuickItem* scroller = s.find("sign_in_scroll");
        // Half a pixel of slack keeps fractional text heights from counting as overflow. The same
        // slack is used when the next test requires a scrolling column.
        EXPECT_EQ(s.h.num(scroller, "contentHeight") > c.height + 0.5, c.scrolls);
        if (!c.scrolls) EXPECT_LE(s.h.rect_in(last).bottom(), c.height) << "the last button is in view";
        EXPECT_EQ(s.find("sign_in_scroll_strip")->isVisible(), c.scrolls);
      }
    }
  }
}

// In a window too short for the form, a backup file picked at the foot of the column opens its card out
// of sight: the card scrolls into view, Restore and Cancel with it.
TEST(SignInScreen, TheRestoreCardComesIntoViewWhenItOpens) {
  for (const char* kind : {"XTREAM", "STALKER"}) {
    SCOPED_TRACE(kind);
    SignIn s({1000, 320});
    ASSERT_TRUE(s.screen);
    s.w().set_add_playlist_kind(kind);
    s.h.settle();
    QQuickItem* scroller = s.find("sign_in_scroll");
    // This has to hold before the file is picked. In a window where the column already fitted, the
    // card would be in view without any scrolling and the checks below would prove nothing.
    ASSERT_GT(s.h.num(scroller, "contentHeight"), 320 + 0.5) << "the column scrolls";
    s.w().set_restore_file_path("/home/anna/korvante-backup.json");
    s.h.settle();
    QQuickItem* card = s.loaded("restore_card");
    ASSERT_TRUE(card);
    for (const char* name : {"restore_confirm", "restore_cancel"}) {
      const QRectF button = s.h.rect_in(s.find(name));
      EXPECT_GE(button.top(), 0) << name;
      EXPECT_LE(button.bottom(), 320) << name << " in view";
    }
    const QRectF shown = s.h.rect_in(card);
    EXPECT_GE(shown.top(), 0);
    EXPECT_LE(shown.bottom(), 320);
    // The file read, a note makes the card taller: its buttons come into view again.
    s.w().set_restore_password_note(
        "This backup was saved without a passphrase, so it carries no passwords: after the restore, type the "
        "username and password of “Home” again in its playlist editor (Settings › Playlists).");
    s.h.settle();
    for (const char* name : {"restore_confirm", "restore_cancel"}) {
      const QRectF button = s.h.rect_in(s.find(name));
      EXPECT_GE(button.top(), 0) << name;
      EXPECT_LE(button.bottom(), 320) << name << " in view with the note";
    }
  }
}

TEST(SignInScreen, TextScaleGrowsTheFontsOnly) {
  SignIn s;
  ASSERT_TRUE(s.screen);
  // Fonts are multiplied by the scale: 15 px becomes 17.25, 26 becomes 29.9, 14 becomes 16.1 and
  // 40 becomes 46. The card's radius and the restore button's height are compared exactly, since
  // they must not scale at all.
  s.h.theme().setProperty("scale", 1.15);
  s.h.settle();
  EXPECT_NEAR(ComponentHarness::font_px(s.find("sign_in_tagline")), 17.25, 0.01);
  EXPECT_NEAR(ComponentHarness::font_px(s.find("sign_in_heading")), 29.9, 0.01);
  EXPECT_NEAR(ComponentHarness::font_px(s.find("sign_in_card_text")), 16.1, 0.01);
  EXPECT_NEAR(ComponentHarness::font_px(s.find("wordmark_letter_0")), 46, 0.01);
  EXPECT_EQ(s.find("sign_in_card")->property("radius").toDouble(), 22);
  EXPECT_EQ(s.h.rect_in(s.find("restore_button")).height(), 38);
}

TEST(SignInScreen, ProgressLineAndNoteFollowTheUpdate) {
  SignIn s;
  ASSERT_TRUE(s.screen);
  struct Case {
    QString text;
    bool running;
    bool failed;
    bool progress;
    bool note;
    QColor colour;
  };
  // The progress line depends on the text being non-empty, the note on the running flag, and red
  // on the failed flag. The last row keeps `failed` true with an empty text to show that failure
  // alone brings up no line; its colour is never compared. The rows run in sequence on one screen,
  // so parts must also disappear again.
  for (const Case& c : std::vector<Case>{
           {"Fill in the server address, username and password.", false, true, true, false, QColor("#FF6B74")},
           {"Starting…", true, false, true, true, QColor("#B4B4BA")},
           {"Could not reach the server.", false, true, true, false, QColor("#FF6B74")},
           {"Ready.", false, false, true, false, QColor("#B4B4BA")},
           {"", false, true, false, false, QColor()},
       }) {
    SCOPED_TRACE(c.text.toStdString());
    s.w().set_update_status_text(c.text);
    s.w().set_update_running(c.running);
    s.w().set_update_failed(c.failed);
    s.h.settle();
    QQuickItem* progress = s.loaded("sign_in_progress");
    EXPECT_EQ(progress != nullptr, c.progress);
    EXPECT_EQ(s.loaded("first_update_note") != nullptr, c.note);
    if (progress) {
      EXPECT_EQ(s.h.colour(progress, "color"), c.colour);
      // 520 is the 580 px card less its 30 px padding on both sides. The line sits 18 px under the
      // form, measured in card coordinates so that centring of the column does not matter.
      EXPECT_EQ(progress->width(), 520);
      EXPECT_NEAR(s.h.rect_in(progress, s.find("sign_in_card")).y(),
                  s.h.rect_in(s.find("sign_in_form"), s.find("sign_in_card")).bottom() + 18, 1e-6);
    }
    EXPECT_EQ(s.h.get(s.find("submit_button"), "text").toString(), c.running ? "Signing in…" : "Sign in");
  }
}

TEST(SignInScreen, SubmitsTheRecordOnceAndSharesTheKindWithTheWindow) {
  SignIn s;
  ASSERT_TRUE(s.screen);
  std::vector<QStringList> sent;
  s.w().on_add_playlist_submitted(
      [&](const QString& k, const QString& n, const QString& a, const QString& b, const QString& c, const QString& d) {
        sent.push_back({k, n, a, b, c, d});
      });
  EXPECT_FALSE(s.loaded("name_field")) << "no name field on the sign-in screen";
  EXPECT_FALSE(s.loaded("cancel_button"));
  ComponentHarness::set(s.find("server_field"), "text", "http://a.example");
  ComponentHarness::set(s.find("username_field"), "text", "anna");
  ComponentHarness::set(s.find("password_field"), "text", "pw");
  s.h.click_item(s.find("submit_button"));
  ASSERT_EQ(sent.size(), 1u);
  // The record is kind, name, then the kind's own values. The name is empty because this screen
  // has no field for it, and the Xtream form leaves the sixth value empty.
  EXPECT_EQ(sent[0], (QStringList{"xtream", "", "http://a.example", "anna", "pw", ""}));

  // The running flag is set by hand, as the callback above only records. The second click must
  // then leave the count at one.
  s.w().set_update_running(true);
  s.h.settle();
  s.h.click_item(s.find("submit_button"));
  EXPECT_EQ(sent.size(), 1u) << "ignored while signing in";

  s.w().set_add_playlist_kind("m3u");
  s.h.settle();
  EXPECT_TRUE(s.find("m3u_fields"));
  s.h.click_item(s.find("tab_stalker"));
  EXPECT_EQ(s.w().get_add_playlist_kind(), "stalker");
  // Clicking a tab changes the form's kind from the inside. In QML a plain assignment to a bound
  // property removes its binding, after which the window's later changes would no longer arrive;
  // this step catches that.
  s.w().set_add_playlist_kind("xtream");
  s.h.settle();
  EXPECT_TRUE(s.find("xtream_fields")) << "the window's kind still reaches the form after a tab click";
}

// A refused submission's sentence goes with the kind it answers, and each kind keeps what was typed in it.
TEST(SignInScreen, TheSentenceAndTheTextsStayWithTheirKind) {
  SignIn s;
  ASSERT_TRUE(s.screen);
  const QString refusal = "The playlist link starts with http:// or https://";
  // The callback plays the part that refuses a submission: it sets the sentence and the failed
  // flag during the submit call, while the M3U form is the current one. That is how the sentence
  // becomes tied to that kind.
  s.w().on_add_playlist_submitted(
      [&](const QString&, const QString&, const QString&, const QString&, const QString&, const QString&) {
        s.w().set_update_status_text(refusal);
        s.w().set_update_failed(true);
      });
  ComponentHarness::set(s.find("server_field"), "text", "http://a.example");
  s.h.click_item(s.find("tab_m3u"));
  ComponentHarness::set(s.find("link_field"), "text", "list.m3u");
  // The lookup is limited to the M3U fields, so the click lands on that form's own submit button.
  s.h.click_item(s.h.find("submit_button", s.find("m3u_fields")));
  s.h.settle();
  ASSERT_TRUE(s.loaded("sign_in_progress"));
  EXPECT_EQ(s.h.get(s.loaded("sign_in_progress"), "text").toString(), refusal);

  s.h.click_item(s.find("tab_xtream"));
  s.h.settle();
  // The window still holds the sentence and the failed flag at this point, so the line disappears
  // because of the kind alone. Going back to M3U shows it again without another submission.
  EXPECT_FALSE(s.loaded("sign_in_progress")) << "the M3U link's sentence under the Xtream fields";
  EXPECT_EQ(s.h.get(s.find("server_field"), "text").toString(), "http://a.example");
  s.h.click_item(s.find("tab_m3u"));
  s.h.settle();
  EXPECT_TRUE(s.loaded("sign_in_progress"));
  EXPECT_EQ(s.h.get(s.find("link_field"), "text").toString(), "list.m3u");
}

// The control that has the keys, by the name of the field whose input it is or its own.
QString focused_control(ComponentHarness& h) {
  QQuickItem* item = h.window()->activeFocusItem();
  if (item && item->objectName() == u"input") {
    for (QQuickItem* up = item; up; up = up->parentItem())
      if (up->objectName().endsWith(u"_field")) return up->objectName();
  }
  return item ? item->objectName() : QString();
}

TEST(SignInScreen, TabReachesEveryControlInReadingOrderFromTheFirstField) {
  SignIn s;
  ASSERT_TRUE(s.screen);
  // Focus is waited for instead of read once, since a window may become active some time after it
  // is shown. The Tab sequence below counts from this field, so it depends on this step.
  EXPECT_TRUE(s.h.wait_until([&] { return focused_control(s.h) == u"server_field"; }))
      << "the first field has the keys when the screen opens, not " << focused_control(s.h).toStdString();
  const QStringList forward = {"username_field", "password_field", "submit_button", "restore_button"};
  for (const QString& next : forward) {
    QTest::keyClick(s.h.window(), Qt::Key_Tab);
    EXPECT_EQ(focused_control(s.h), next);
  }
  // Four steps undo the forward ones and end on `server_field`; three more reach the tabs, last to
  // first. The tabs come before the fields in the order even though the screen opens past them.
  const QStringList back = {"submit_button", "password_field", "username_field", "server_field",
                            "tab_stalker",   "tab_m3u",        "tab_xtream"};
  for (const QString& previous : back) {
    // Qt reports Shift+Tab as Key_Backtab with the Shift modifier, so a plain Key_Tab with Shift
    // would not imitate a real key press.
    QTest::keyClick(s.h.window(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(focused_control(s.h), previous);
  }
  // The focused pill is marked with its ring.
  EXPECT_EQ(s.find("tab_xtream")->property("border").value<QObject*>()->property("width").toReal(), 2);
  EXPECT_EQ(s.find("tab_m3u")->property("border").value<QObject*>()->property("width").toReal(), 0);
}

TEST(SignInScreen, ReturnInAnyFieldSignsInAndSpaceOrReturnPressesAFocusedButton) {
  struct Case {
    const char* field;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
  };
  // The cases cover Return, the keypad's Enter, which is a separate key carrying the keypad
  // modifier, and Return with Control held.
  for (const Case& c :
       {Case{"server_field", Qt::Key_Return, {}}, Case{"password_field", Qt::Key_Enter, Qt::KeypadModifier},
        Case{"username_field", Qt::Key_Return, Qt::ControlModifier}}) {
    SCOPED_TRACE(c.field);
    SignIn s;
    ASSERT_TRUE(s.screen);
    std::vector<QStringList> sent;
    s.w().on_add_playlist_submitted([&](const QString& k, const QString& n, const QString& a, const QString& b,
                                        const QString& d, const QString& e) {
      sent.push_back({k, n, a, b, d, e});
    });
    ComponentHarness::set(s.find("server_field"), "text", "http://a.example");
    ComponentHarness::set(s.find("username_field"), "text", "anna");
    ComponentHarness::set(s.find("password_field"), "text", "pw");
    // The field's inner input takes the focus, as it would on a user's click. The assertion after
    // it makes sure the key really goes to the field under test.
    s.h.find("input", s.find(c.field))->forceActiveFocus();
    ASSERT_EQ(focused_control(s.h), c.field);
    QTest::keyClick(s.h.window(), c.key, c.modifiers);
    // Exactly one record is expected: a key handled by both the field and the button would submit
    // twice.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], (QStringList{"xtream", "", "http://a.example", "anna", "pw", ""}));
  }

  SignIn s;
  ASSERT_TRUE(s.screen);
  int picks = 0;
  s.w().on_pick_backup_file([&] { ++picks; });
  // A focused tab acts on Space by writing its kind to the window, and the restore button acts on
  // Return by asking for a file. Between them the two keys are seen working on both sorts of
  // control.
  s.find("tab_m3u")->forceActiveFocus();
  QTest::keyClick(s.h.window(), Qt::Key_Space);
  s.h.settle();
  EXPECT_EQ(s.w().get_add_playlist_kind(), "m3u");
  s.find("restore_button")->forceActiveFocus();
  QTest::keyClick(s.h.window(), Qt::Key_Return);
  EXPECT_EQ(picks, 1);
}

TEST(SignInScreen, RestoreOfferAndCardReplaceEachOther) {
  SignIn s({1000, 1150});
  ASSERT_TRUE(s.screen);
  int picks = 0, restores = 0, clears = 0;
  // These callbacks only count. The path does not change when they run, so the offer survives its
  // two clicks and the card stays open after Restore and Cancel.
  s.w().on_pick_backup_file([&] { ++picks; });
  s.w().on_restore_backup_clicked([&] { ++restores; });
  s.w().on_clear_restore_choice([&] { ++clears; });

  EXPECT_TRUE(s.loaded("restore_offer"));
  EXPECT_FALSE(s.loaded("restore_card"));
  s.h.click_item(s.find("restore_button"));
  s.h.click_item(s.find("restore_button"));
  EXPECT_EQ(picks, 2) << "each click asks again";

  const QString path = "/home/anna/Backups/korvante-backup-2026-12-17.json";
  s.w().set_restore_file_path(path);
  // The passphrase is set while the field does not exist yet, so the card must take the window's
  // value when it is created and not start empty.
  s.w().set_backup_passphrase("typed before");
  s.h.settle();
  EXPECT_FALSE(s.loaded("restore_offer"));
  QQuickItem* card = s.loaded("restore_card");
  ASSERT_TRUE(card);
  EXPECT_EQ(card->width(), 580);
  EXPECT_EQ(s.h.get(s.find("restore_title"), "text").toString(), "Restore " + path + "?");
  QQuickItem* field = s.find("passphrase_field");
  EXPECT_EQ(s.h.get(field, "text").toString(), "typed before");
  EXPECT_TRUE(s.h.get(field, "secret").toBool());
  // The click gives the field focus before the key is sent. The expected "typed beforex" also
  // requires the caret to be at the end of the text.
  s.h.click_item(s.h.find("input", field));
  QTest::keyClick(s.h.window(), 'x');
  s.h.settle();
  EXPECT_EQ(s.w().get_backup_passphrase(), "typed beforex") << "typing writes the window's passphrase";
  QQuickItem* restore = s.find("restore_confirm");
  QQuickItem* cancel = s.find("restore_cancel");
  EXPECT_EQ(restore->height(), 44);
  EXPECT_EQ(s.h.rect_in(cancel, card).x(), s.h.rect_in(restore, card).right() + 10);
  // From top to bottom: 22 padding, title, 12, field, 12, the 44 px buttons, 22 padding. With a 20
  // px title and a 44 px field that makes 176.
  EXPECT_NEAR(card->height(), 22 + s.find("restore_title")->height() + 12 + field->height() + 12 + 44 + 22, 1e-6);
  s.h.click_item(restore);
  s.h.click_item(cancel);
  EXPECT_EQ(restores, 1);
  EXPECT_EQ(clears, 1);

  // The message line sits right under the card, red by `backup_status_is_error`; empty text shows none.
  for (bool failed : {true, false}) {
    s.w().set_backup_status_is_error(failed);
    s.w().set_backup_status_text("Could not read the file: No such file or directory");
    s.h.settle();
    QQuickItem* message = s.loaded("sign_in_message");
    ASSERT_TRUE(message);
    EXPECT_EQ(s.h.colour(message, "color"), QColor(failed ? "#FF6B74" : "#A9AED6"));
    EXPECT_NEAR(s.h.rect_in(message).y(), s.h.rect_in(card).bottom(), 1e-6);
    EXPECT_EQ(message->width(), 580);
  }
  s.w().set_backup_status_text("");
  s.h.settle();
  EXPECT_FALSE(s.loaded("sign_in_message"));

  // An empty path is what closes the card; the Cancel click above changed nothing on screen, as
  // its callback only counted.
  s.w().set_restore_file_path("");
  s.h.settle();
  EXPECT_TRUE(s.loaded("restore_offer"));
  EXPECT_FALSE(s.loaded("restore_card"));
}

// A backup that carries no passwords: the card says, under its title, what will have to be typed again, in
// the settings panel's sentence, and asks for no passphrase; the buttons take the field's place under the note.
TEST(SignInScreen, TheRestoreCardSaysWhatABackupWithoutPasswordsLeavesToType) {
  SignIn s({1000, 1150});
  ASSERT_TRUE(s.screen);
  s.w().set_restore_file_path("/home/anna/korvante-backup.json");
  s.h.settle();
  QQuickItem* card = s.loaded("restore_card");
  ASSERT_TRUE(card);
  QQuickItem* note = s.find("restore_note");
  ASSERT_TRUE(note);
  // The note's item exists even without a note and is merely inactive, so presence is read from
  // `active` and not from a null lookup.
  EXPECT_FALSE(s.h.get(note, "active").toBool());
  const double bare = card->height();
  QQuickItem* field = s.find("passphrase_field");
  ASSERT_TRUE(field);
  // The field goes away while a note is shown, so its position and height are saved as numbers
  // now. The pointer must not be used again until it has been looked up anew.
  const double field_y = s.h.rect_in(field, card).y();
  const double field_height = field->height();
  QQuickItem* restore = s.find("restore_confirm");

  const QString sentence =
      "This backup was saved without a passphrase, so it carries no passwords: after the restore, type the MAC "
      "address of “Box” again in its playlist editor (Settings › Playlists).";
  s.w().set_restore_password_note(sentence);
  s.h.settle();
  ASSERT_TRUE(s.h.get(note, "active").toBool());
  QQuickItem* text = s.find("restore_note_text");
  ASSERT_TRUE(text);
  EXPECT_EQ(s.h.get(text, "text").toString(), sentence);
  const QRectF title = s.h.rect_in(s.find("restore_title"), card);
  const QRectF placed = s.h.rect_in(text, card);
  EXPECT_EQ(placed.x(), 22);
  EXPECT_EQ(placed.width(), card->width() - 44);
  EXPECT_NEAR(placed.y(), title.bottom() + 12, 1e-6);
  // A height near the text's implicit height means no line is cut off; the 1 px allowance absorbs
  // rounding. The line count then confirms that the sentence really wrapped.
  EXPECT_GT(placed.height(), text->implicitHeight() - 1) << "the whole sentence, wrapped";
  EXPECT_GT(s.h.get(text, "lineCount").toInt(), 1);
  EXPECT_FALSE(s.find("passphrase_field")) << "no passphrase asked of a backup that has none";
  EXPECT_NEAR(s.h.rect_in(restore, card).y(), placed.bottom() + 12, 1e-6);
  // The note takes the field's slot with the same 12 px gap, so the gaps cancel out and the card
  // changes by the difference in height: a 60 px note in place of a 44 px field makes it 16 px
  // taller.
  EXPECT_NEAR(card->height(), bare + placed.height() + 12 - field_height - 12, 1e-6);
  // The list is a snapshot, so it has to be taken after the note has settled. It must contain the
  // sentence and no longer contain the passphrase field, which would otherwise still be announced.
  const auto nodes = s.h.accessible_nodes();
  EXPECT_NE(std::find(nodes.begin(), nodes.end(), AccessibleNode{QAccessible::StaticText, sentence}), nodes.end());
  EXPECT_EQ(std::find(nodes.begin(), nodes.end(),
                      AccessibleNode{QAccessible::EditableText, "Passphrase (if the backup has one)"}),
            nodes.end());

  s.w().set_restore_password_note("");
  s.h.settle();
  EXPECT_FALSE(s.h.get(note, "active").toBool());
  field = s.find("passphrase_field");
  ASSERT_TRUE(field);
  EXPECT_NEAR(s.h.rect_in(field, card).y(), field_y, 1e-6);
  EXPECT_NEAR(card->height(), bare, 1e-6);
}

TEST(SignInScreen, ScreenReaderTexts) {
  SignIn s;
  ASSERT_TRUE(s.screen);
  const auto nodes = s.h.accessible_nodes();
  // Role and name must both match, which tells the "Sign in" heading, a static text, from the
  // button of the same name.
  const auto has = [&](QAccessible::Role role, const QString& name) {
    return std::find(nodes.begin(), nodes.end(), AccessibleNode{role, name}) != nodes.end();
  };
  EXPECT_TRUE(has(QAccessible::StaticText, "Your TV, on your computer"));
  EXPECT_TRUE(has(QAccessible::StaticText, "Sign in"));
  EXPECT_TRUE(
      has(QAccessible::StaticText,
          "Use the details your IPTV provider gave you. KORVANTE is a player: it brings no channels of its own."));
  EXPECT_TRUE(has(QAccessible::Button, "Sign in"));
  EXPECT_TRUE(has(QAccessible::Button, "Restore a backup…"));
  EXPECT_TRUE(has(QAccessible::StaticText, "Moving from another computer?"));
  for (const char* label : {"Server address", "Username", "Password"})
    EXPECT_TRUE(has(QAccessible::EditableText, label));
  // The wordmark is one word, not eight one-letter labels.
  EXPECT_TRUE(has(QAccessible::StaticText, "KORVANTE"));
  for (const char* letter : {"K", "O", "R", "V", "A", "N", "T", "E"})
    EXPECT_FALSE(has(QAccessible::StaticText, letter));
}

}  // namespace
}  // namespace kr::test

namespace kr::test {
namespace {

TEST(SignInScreen, PressesOnTheBackgroundReachNothingBehind) {
  ComponentHarness h;
  // The root counts taps behind a screen that fills it. A tap handler on a parent can also receive
  // presses that land on a child and are not taken there, so the count stays at zero only if the
  // screen stops them itself.
  QQuickItem* root = h.load_qml(R"(Item {
      width: 1000; height: 700
      property int behind: 0
      TapHandler { onTapped: parent.behind++ }
      SignInScreen { anchors.fill: parent }
  })",
                                {1000, 700});
  ASSERT_TRUE(root);
  // All three points miss the controls: x = 10 and x = 990 lie outside the centred column, which
  // spans 210 to 790, and y = 20 is inside the 28 px top margin.
  for (QPointF at : {QPointF(10, 600), QPointF(500, 20), QPointF(990, 690)}) h.click(at);
  EXPECT_EQ(h.get(root, "behind").toInt(), 0);
}

}  // namespace
}  // namespace kr::test
