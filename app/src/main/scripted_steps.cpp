/*
 * Plays a scripted run of the main window from environment variables, so that a whole session can
 * be driven and read without a person. setup_scripted_steps arms timers for the separate switches
 * and, for KR_TEST_STEPS, a repeating runner that takes one step per tick. A step is cut at its
 * first colon into a word and an argument; the word is looked up in tables of verbs that call the
 * window's callbacks, set its properties or print its state. An `until:` step parks the runner on
 * a condition, polled until it holds or a deadline passes. The run ends in one report with a frame
 * snapshot and then a quit, reached by the step `end` or by the snapshot time, whichever comes
 * first.
 */
#include "main/scripted_steps.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QQuickWindow>
#include <QWindow>
#include <charconv>
#include <chrono>
#include <climits>
#include <cstdio>
#include <functional>
#include <map>

#include "ads/ads_ui.h"
#include "base/text.h"
#include "main/layout_check.h"
#include "multiview/multiview.h"
#include "playback/status_text.h"
#include "recordings/quit_guard.h"
#include "screen_set.h"
#include "settings_sections.h"
#include "spine/event_actions.h"
#include "spine/slots.h"

// Qt's own entry for a mouse event from the window system, which its test library declares the same way.
Q_GUI_EXPORT void qt_handleMouseEvent(QWindow* window, const QPointF& local, const QPointF& global,
                                      Qt::MouseButtons state, Qt::MouseButton button, QEvent::Type type,
                                      Qt::KeyboardModifiers mods, int timestamp);

namespace kr {

void click_film_play_later(const WeakScreens<VodScreen>& window) {
  window.run([](const ScreenSet<VodScreen>& s) { s.vod.invoke_film_play_clicked(); });
}

// Takes "kind,index", so "films,2" plays film result 2 and "programmes" alone takes index 0. A
// kind other than the three named goes to the series branch, the same fallback search_rows_shown
// uses, so the two must change together. The lambda borrows its argument by reference and so
// relies on run() calling it before it returns.
void pick_search_result_later(const WeakScreens<SearchScreen>& window, const std::string& kind_and_index) {
  window.run([&](const ScreenSet<SearchScreen>& s) {
    const size_t comma = kind_and_index.find(',');
    const std::string kind = kind_and_index.substr(0, comma);
    const int32_t index = comma == std::string::npos ? 0 : step_number(kind_and_index.substr(comma + 1));
    if (kind == "channels") {
      s.search.invoke_open_search_channel(index);
    } else if (kind == "programmes") {
      s.search.invoke_remind_search_programme(index);
    } else if (kind == "films") {
      s.search.invoke_play_search_result(index);
    } else {
      s.search.invoke_play_search_vod_result(index);
    }
  });
}

void quit_after_step() { quit_without_asking(); }

// A value that is missing, not UTF-8, empty, too large or followed by other text gives
// kDefaultSnapshotAfter: "30" and "+30" read as 30, while "30s" and "-5" give the default.
uint64_t parse_snapshot_after(const std::optional<std::string>& value) {
  if (!value || !is_valid_utf8(*value)) return kDefaultSnapshotAfter;
  std::string_view text = *value;
  // std::from_chars takes no leading plus sign, so one is removed by hand.
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return kDefaultSnapshotAfter;
  uint64_t n = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  // The end check is what rejects trailing text: for "30s" from_chars succeeds with 30 but stops
  // at the "s".
  if (ec != std::errc() || end != text.data() + text.size()) return kDefaultSnapshotAfter;
  return n;
}

// Reads a whole signed number and turns everything else into 0, so a caller cannot tell "0" from
// junk or from a number too large for 32 bits. "-3" gives -3 and "+3" gives 3. Blanks are not
// trimmed, so " 3" gives 0.
int32_t step_number(std::string_view text) {
  if (text.starts_with('+')) {
    text.remove_prefix(1);
    // from_chars does accept a minus sign, so without this check "+-3" would read as -3 once the
    // plus is gone.
    if (text.starts_with('-')) return 0;
  }
  if (text.empty() || text.starts_with('+')) return 0;
  int32_t n = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc() || end != text.data() + text.size()) return 0;
  return n;
}

namespace {

// Keeps empty parts and gives at least one part: "a,,b" becomes "a", "" and "b", and an empty text
// becomes one empty part. Callers that compare parts.size() count on that.
std::vector<std::string> split_at(std::string_view text, char sep) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    size_t at = text.find(sep, start);
    parts.emplace_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) break;
    start = at + 1;
  }
  return parts;
}

// A reading that must be a well-formed number (unlike step_number, which turns junk into 0).
std::optional<int32_t> strict_number(std::string_view text) {
  std::string_view t = text;
  if (t.starts_with('+')) {
    t.remove_prefix(1);
    // As in step_number, "+-3" has to be refused here, because from_chars would take the remaining
    // "-3".
    if (t.starts_with('-')) return std::nullopt;
  }
  if (t.empty() || t.starts_with('+')) return std::nullopt;
  int32_t n = 0;
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
  if (ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
  return n;
}

}  // namespace

// Cuts at each semicolon, trims the pieces and drops the blank ones, so "key:up; ;state" gives
// "key:up" and "state". There is no escape for a semicolon, so an argument cannot hold one.
std::vector<std::string> split_step_list(std::string_view value) {
  std::vector<std::string> steps;
  for (const std::string& piece : split_at(value, ';')) {
    std::string t = trimmed(piece);
    if (!t.empty()) steps.push_back(std::move(t));
  }
  return steps;
}

// Parts that are not numbers are dropped before the count is checked, so "1,x,2,3" still gives 1,
// 2 and 3, while "1,2" gives nothing.
std::optional<std::array<int32_t, 3>> guide_step_numbers(std::string_view value) {
  std::vector<int32_t> numbers;
  for (const std::string& part : split_at(value, ',')) {
    if (auto n = strict_number(trim(part))) numbers.push_back(*n);
  }
  if (numbers.size() != 3) return std::nullopt;
  return std::array<int32_t, 3>{numbers[0], numbers[1], numbers[2]};
}

// The channel change comes four seconds before the snapshot and full screen two seconds before it,
// each at one second or later: 10 gives 6 and 8, and 3 gives 1 and 1. The comparison before the
// subtraction keeps a small unsigned value from wrapping round to a huge delay.
uint64_t zap_delay_seconds(uint64_t after) { return std::max<uint64_t>(after > 4 ? after - 4 : 0, 1); }
uint64_t fullscreen_delay_seconds(uint64_t after) { return std::max<uint64_t>(after > 2 ? after - 2 : 0, 1); }

namespace {

// QString::fromStdString and toStdString both go through UTF-8, so names with accents survive the
// way in and out.
QString q(const std::string& s) { return QString::fromStdString(s); }
std::string s(const QString& q) { return q.toStdString(); }
const char* flag(bool b) { return b ? "true" : "false"; }

// Sends one press and one release. A name in the table gives that special key; names are case
// sensitive, and an argument not found there is sent as typed text, with the key code taken from
// its first character. "a" gives the A key with text "a", and a longer word still makes a single
// press that carries the whole word.
void send_key(QQuickWindow* window, const std::string& arg) {
  static const std::map<std::string, Qt::Key> named = {
      {"backspace", Qt::Key_Backspace}, {"enter", Qt::Key_Return}, {"esc", Qt::Key_Escape},  {"up", Qt::Key_Up},
      {"down", Qt::Key_Down},           {"left", Qt::Key_Left},    {"right", Qt::Key_Right}, {"space", Qt::Key_Space}};
  int key = 0;
  QString text;
  if (auto it = named.find(arg); it != named.end()) {
    key = it->second;
    if (key == Qt::Key_Space) text = " ";
    if (key == Qt::Key_Return) text = "\r";
    // As a keyboard gives them: the screens that read the text of Escape see it.
    if (key == Qt::Key_Escape) text = QString(QChar(0x1B));
  } else {
    text = q(arg);
    // Empty text would make an empty key sequence with no first key to read, so the code stays 0.
    key = text.isEmpty() ? 0 : QKeySequence(text.left(1).toUpper())[0].key();
  }
  // Keys go to the focused item of the active window; a window no one has clicked yet (no window
  // manager under Xvfb) is made active first.
  if (!window->isActive()) {
    // Activation is answered by the window system later, so events are processed here in slices of
    // up to 20 ms for at most a second. Other timers can fire during that time. If the window is
    // still inactive afterwards, the key is sent all the same.
    window->requestActivate();
    QDeadlineTimer deadline(1000);
    while (!window->isActive() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
  // sendEvent delivers at once, so the window has handled both events when send_key returns, and
  // the two event objects can live on the stack.
  QCoreApplication::sendEvent(window, &press);
  QCoreApplication::sendEvent(window, &release);
}

// A left click at a point of the window, as the mouse gives it: a move there first (for hover looks), then
// a press and a release. They go through the window system's queue, not straight to the window, so that
// the pointer's press position is kept and a tap is told from a drag.
void send_click(QQuickWindow* window, const std::string& arg) {
  // Exactly two well-formed numbers are needed, as in "120,40". Anything else is dropped without a
  // message, since reading junk as 0 would click in the window's corner.
  const std::vector<std::string> parts = split_at(arg, ',');
  if (parts.size() != 2) return;
  const auto x = strict_number(trim(parts[0]));
  const auto y = strict_number(trim(parts[1]));
  if (!x || !y) return;
  const QPointF at(*x, *y);
  const QPointF global = window->mapToGlobal(at);
  // Event times count from the program's start: only their order and spacing matter to the window.
  const auto stamp = [] {
    // The 1 added keeps the stamp above zero even in the program's first millisecond.
    return static_cast<int>(
               std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - process_start())
                   .count()) +
           1;
  };
  // The first button argument is what is held once the event has happened, the second is the
  // button that changed. So the press has the left button in both, and the release has none held
  // but still names the left one.
  qt_handleMouseEvent(window, at, global, Qt::NoButton, Qt::NoButton, QEvent::MouseMove, Qt::NoModifier, stamp());
  qt_handleMouseEvent(window, at, global, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress, Qt::NoModifier,
                      stamp());
  // One more millisecond puts the release after the press even when both are made within the same
  // millisecond.
  qt_handleMouseEvent(window, at, global, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease, Qt::NoModifier,
                      stamp() + 1);
}

using InvokeTable = std::map<std::string, void (MainWindow::*)()>;
// Holds callbacks that take no argument, since all entries share one pointer-to-member type. A
// callback that needs a value cannot be listed here and gets a verb of its own.
const InvokeTable& invoke_table() {
  static const InvokeTable table = {
      {"record", &MainWindow::invoke_toggle_recording_current},
      {"lock-now", &MainWindow::invoke_lock_now},
      {"sync-now", &MainWindow::invoke_sync_now_clicked},
      {"toggle-sync", &MainWindow::invoke_toggle_sync},
      {"vod-stop", &MainWindow::invoke_stop_vod_playback},
      {"favourite", &MainWindow::invoke_toggle_current_favourite},
      {"lock-group", &MainWindow::invoke_toggle_group_lock},
      {"pin-cancel", &MainWindow::invoke_cancel_pin_prompt},
      {"pin-forgot", &MainWindow::invoke_forgot_pin},
      {"from-start", &MainWindow::invoke_show_programme_details},
      {"open-picker", &MainWindow::invoke_open_profile_picker},
      {"backup-save", &MainWindow::invoke_save_backup_clicked},
      {"backup-pick", &MainWindow::invoke_pick_backup_file},
      {"lock-channel", &MainWindow::invoke_toggle_current_channel_lock},
      {"profile-save", &MainWindow::invoke_save_profile_clicked},
      {"play-archive", &MainWindow::invoke_play_guide_programme},
      {"guide-record", &MainWindow::invoke_record_guide_programme},
      {"unlock-current", &MainWindow::invoke_unlock_current_channel},
      {"notice-dismiss", &MainWindow::invoke_dismiss_message},
      {"backup-restore", &MainWindow::invoke_restore_backup_clicked},
      {"parental-create", &MainWindow::invoke_create_parental_pin},
      {"parental-change", &MainWindow::invoke_change_parental_pin},
      {"parental-remove", &MainWindow::invoke_remove_parental_pin},
      {"view-poster", &MainWindow::invoke_poster_view_clicked},
  };
  return table;
}

// The search results of a kind ("channels", "programmes", "films", "series") hold a row.
bool search_rows_shown(const SearchScreen& w, const std::string& kind) {
  // The last branch takes any other kind, not just "series", to match pick_search_result_later.
  const auto& rows = kind == "channels"     ? w.get_search_channel_rows()
                     : kind == "programmes" ? w.get_search_guide_rows()
                     : kind == "films"      ? w.get_search_film_rows()
                                            : w.get_search_series_rows();
  // A model that is not set counts as having no rows.
  return rows && rows->rowCount() > 0;
}

// Moves the guide's time window and then selects a cell. "-2,3,1" shifts back twice and selects
// row 3, column 1; a shift of 0 goes straight to the selection. It does not open the guide page
// itself, and a value without exactly three numbers does nothing.
void guide_hook(GuideScreen& w, std::string_view value) {
  auto numbers = guide_step_numbers(value);
  if (!numbers) return;
  const auto [shift, row, column] = *numbers;
  const int step = shift > 0 ? 1 : -1;
  // The callback is given one step at a time, so a larger shift is repeated calls. The shift is
  // widened to 64 bits first because the absolute value of the smallest 32-bit number does not fit
  // in 32 bits.
  for (int64_t i = 0; i < std::abs(static_cast<int64_t>(shift)); ++i) w.invoke_shift_guide_time(step);
  w.invoke_select_guide_programme(row, column);
}

// "n,text" split at the first comma; nothing without one.
template <class F>
void with_number_and_text(const std::string& arg, F f) {
  const size_t comma = arg.find(',');
  if (comma == std::string::npos) return;
  // Only the first comma cuts, so "2,a,b" gives 2 and "a,b". A bad number becomes 0 and f is still
  // called.
  f(step_number(arg.substr(0, comma)), arg.substr(comma + 1));
}

}  // namespace

namespace {

// What a verb is given: the window, the program's parts, the text after the colon and that text as a number.
struct StepCall {
  // The references point into run_scripted_step's own frame and arguments. They hold for the
  // length of the verb's call, so a verb that leaves work for later must copy what it needs.
  MainWindow& w;
  const StepTarget& target;
  const std::string& arg;
  // The whole argument read by step_number: 50 for "seekto:50", but 0 for "winsize:800,600" or a
  // plain word. Verbs with several values read arg themselves.
  int32_t n;
};
using Verb = void (*)(const StepCall&);
using VerbTable = std::map<std::string, Verb, std::less<>>;

// The person's own input: keys and clicks sent to the window, a page of the rail, any callback by its name.
const VerbTable& input_verbs() {
  static const VerbTable table = {
      // The ads: the text after "ads:" is the ads module's own step.
      {"ads", [](const StepCall& c) { run_ads_step(*c.target.modules.ads, c.arg); }},
      {"key",
       [](const StepCall& c) {
         // The platform window can be null; the key is then dropped without a message.
         if (c.target.platform_window) send_key(c.target.platform_window, c.arg);
       }},
      {"click",
       [](const StepCall& c) {
         if (c.target.platform_window) send_click(c.target.platform_window, c.arg);
       }},
      {"rail", [](const StepCall& c) { c.w.invoke_show_page(q(c.arg)); }},
      {"invoke",
       [](const StepCall& c) {
         const auto& table = invoke_table();
         if (auto it = table.find(c.arg); it != table.end()) {
           (c.w.*(it->second))();
         } else {
           // A misspelt callback name would otherwise look like a callback that had no effect.
           print_err("KR_TEST_STEPS: unknown invoke " + c.arg);
         }
       }},
  };
  return table;
}

// The PIN dialog and the profiles: the digits pressed, a code typed, the editor and the picker.
const VerbTable& profile_verbs() {
  static const VerbTable table = {
      {"pin",
       [](const StepCall& c) {
         // Presses the digits one by one, then "ok" if the argument is at most 7 bytes long:
         // "1234" makes five presses. A longer argument gets no "ok".
         for (QChar ch : q(c.arg)) c.w.invoke_press_pin_key(QString(ch));
         if (c.arg.size() <= 7) c.w.invoke_press_pin_key("ok");
       }},
      {"keys",
       [](const StepCall& c) {
         // The same presses as `pin` but without the closing "ok", which leaves the dialog with a
         // partly typed PIN for `pinstate` to show.
         for (QChar ch : q(c.arg)) c.w.invoke_press_pin_key(QString(ch));
       }},
      {"text", [](const StepCall& c) { c.w.invoke_submit_pin(q(c.arg)); }},
      {"edit", [](const StepCall& c) { c.w.invoke_edit_profile(c.n); }},
      {"name", [](const StepCall& c) { c.w.set_profile_editor_name(q(c.arg)); }},
      {"kids", [](const StepCall& c) { c.w.set_profile_editor_kids(true); }},
      {"choose", [](const StepCall& c) { c.w.invoke_pick_profile(c.n); }},
      {"profilepin", [](const StepCall& c) { c.w.invoke_set_profile_pin(); }},
  };
  return table;
}

// The live screen: the channel finder, the groups and channels, their menus and sort, the typed number
// and the live controls.
const VerbTable& live_verbs() {
  static const VerbTable table = {
      {"find",
       [](const StepCall& c) {
         // The text is set as well as searched for, so that the finder's text property agrees with
         // the search that was run.
         c.w.set_channel_finder_text(q(c.arg));
         c.w.invoke_find_channel(q(c.arg));
       }},
      {"prev", [](const StepCall& c) { c.w.invoke_previous_channel(); }},
      {"gact",
       [](const StepCall& c) {
         // The number comes first and the action after the comma; without a comma nothing is
         // called.
         with_number_and_text(c.arg, [&](int32_t i, const std::string& a) { c.w.invoke_group_menu_action(i, q(a)); });
       }},
      {"chact",
       [](const StepCall& c) {
         with_number_and_text(c.arg, [&](int32_t i, const std::string& a) { c.w.invoke_channel_menu_action(i, q(a)); });
       }},
      {"group", [](const StepCall& c) { c.w.invoke_select_group(c.n); }},
      {"typed", [](const StepCall& c) { c.w.set_side_panel_text(q(c.arg)); }},
      {"golive", [](const StepCall& c) { c.w.invoke_resume_playback(); }},
      {"number", [](const StepCall& c) { c.w.invoke_type_channel_number(q(c.arg)); }},
      {"chsort", [](const StepCall& c) { c.w.invoke_choose_channel_sort(c.n); }},
      {"unhide", [](const StepCall& c) { c.w.invoke_unhide_item(c.n); }},
      {"channel", [](const StepCall& c) { c.w.invoke_play_channel_row(c.n); }},
      {"tune", [](const StepCall& c) { c.w.invoke_tune_channel_index(c.n); }},
      {"chtoggle", [](const StepCall& c) { c.w.invoke_toggle_channel_setting(q(c.arg)); }},
      {"livepause", [](const StepCall& c) { c.w.invoke_pause_clicked(); }},
  };
  return table;
}

// The player: the sound and picture panel, skipping back, a snapshot, full screen and the tuning screen.
const VerbTable& playback_verbs() {
  static const VerbTable table = {
      {"pic", [](const StepCall& c) { c.w.invoke_choose_picture_size(c.n); }},
      {"menu", [](const StepCall& c) { c.w.invoke_open_sound_and_picture(); }},
      {"subs", [](const StepCall& c) { c.w.invoke_choose_subtitle_track(c.n); }},
      {"back", [](const StepCall& c) { c.w.invoke_skip_step(-1); }},
      {"full", [](const StepCall& c) { c.w.invoke_toggle_fullscreen(); }},
      // "winsize:W,H": the window resized as a window manager would.
      {"winsize",
       [](const StepCall& c) {
         // The comma is what makes the argument usable: without one, or without a platform window,
         // the size is left alone.
         const size_t comma = c.arg.find(',');
         if (!c.target.platform_window || comma == std::string::npos) return;
         c.target.platform_window->resize(step_number(c.arg.substr(0, comma)), step_number(c.arg.substr(comma + 1)));
       }},
      {"shot",
       [](const StepCall& c) {
         // "shot:NAME" is written as NAME.png in the snapshot folder, which setup_scripted_steps
         // takes from the folder of KR_SNAPSHOT. Using a name twice names the same path twice.
         const std::string path = (c.target.snapshot_folder / (c.arg + ".png")).string();
         // The snapshot is asked for before the redraw, so that the request is already waiting
         // when the next frame is drawn. Flipping the repaint property gives the window a change
         // to draw even when nothing else on it moves.
         if (c.target.player) c.target.player->request_frame_snapshot(path);
         c.w.set_repaint_toggle(!c.w.get_repaint_toggle());
         request_main_redraw(c.target.platform_window);
       }},
      {"audio", [](const StepCall& c) { c.w.invoke_choose_audio_track(c.n); }},
      {"sleep", [](const StepCall& c) { c.w.invoke_choose_sleep_timer(c.n); }},
      {"tuning", [](const StepCall&) { postpone_playback_start(); }},
      // Full screen: holds the "Tuning in" screen as a stream that has not started yet would.
      {"holdtuning",
       [](const StepCall& c) {
         postpone_playback_start();
         c.w.set_stream_loading(true);
       }},
      {"closemenu", [](const StepCall& c) { c.w.set_sound_picture_open(false); }},
  };
  return table;
}

// The guide page: shown at a shift and a cell, a row's channel watched, the panel's watch later and
// reminder.
const VerbTable& guide_verbs() {
  static const VerbTable table = {
      {"guide",
       [](const StepCall& c) {
         // The page is opened first because guide_hook only shifts and selects. With "guide:1,0,2"
         // the page opens, the time moves one step forward and row 0, column 2 is selected; with a
         // bad argument the page still opens and nothing more happens.
         c.w.invoke_show_page("guide");
         guide_hook(c.w, c.arg);
       }},
      {"glater", [](const StepCall& c) { c.w.invoke_toggle_programme_watch_later(); }},
      {"gwatch", [](const StepCall& c) { c.w.invoke_watch_guide_programme(c.n); }},
      {"gremind", [](const StepCall& c) { c.w.invoke_toggle_programme_reminder(); }},
  };
  return table;
}

// Films and series: the categories, a poster and its viewer, the details' buttons and the player's bar.
const VerbTable& vod_verbs() {
  static const VerbTable table = {
      {"dvl", [](const StepCall& c) { c.w.invoke_download_film(); }},
      {"vplay", [](const StepCall& c) { c.w.invoke_film_play_clicked(); }},
      {"season", [](const StepCall& c) { c.w.invoke_choose_season(c.n); }},
      {"category", [](const StepCall& c) { c.w.invoke_vod_category_clicked(c.n); }},
      {"seekto", [](const StepCall& c) { c.w.invoke_seek_to_fraction(static_cast<float>(c.n) / 100.0f); }},
      {"follow", [](const StepCall& c) { c.w.invoke_toggle_follow_series(); }},
      {"poster",
       [](const StepCall& c) {
         // Wants two numbers after the parts that are not numbers have been dropped, so "1,x,4"
         // selects 1 and 4, while "1" selects nothing.
         std::vector<int32_t> numbers;
         for (const std::string& part : split_at(c.arg, ','))
           if (auto v = strict_number(trim(part))) numbers.push_back(*v);
         if (numbers.size() == 2) c.w.invoke_select_poster(numbers[0], numbers[1]);
       }},
      {"episode", [](const StepCall& c) { c.w.invoke_episode_play_clicked(c.n); }},
      {"trailer", [](const StepCall& c) { c.w.invoke_play_trailer(); }},
      {"saveposter", [](const StepCall& c) { c.w.invoke_save_poster_clicked(); }},
      {"openposter", [](const StepCall& c) { c.w.invoke_poster_view_clicked(); }},
  };
  return table;
}

// Recordings and downloads: the custom recording, the rows' buttons and the two folder buttons.
const VerbTable& recordings_verbs() {
  static const VerbTable table = {
      {"dlplay", [](const StepCall& c) { c.w.invoke_play_download(c.n); }},
      {"crsave", [](const StepCall& c) { c.w.invoke_schedule_custom_recording(); }},
      {"recstop", [](const StepCall& c) { c.w.invoke_cancel_recording(c.n); }},
      {"recplay", [](const StepCall& c) { c.w.invoke_play_recording(c.n); }},
      // The Recordings page's two folder buttons.
      {"recfolder", [](const StepCall& c) { c.w.invoke_open_recordings_folder(); }},
      {"dlfolder", [](const StepCall& c) { c.w.invoke_open_downloads_folder(); }},
      {"crstart", [](const StepCall& c) { c.w.set_custom_recording_start_text(q(c.arg)); }},
  };
  return table;
}

// The settings: the sections, playlists and their guide matching, keys, the general settings, the
// backup's passphrase and the diagnostic report.
const VerbTable& settings_verbs() {
  static const VerbTable table = {
      {"pass", [](const StepCall& c) { c.w.set_backup_passphrase(q(c.arg)); }},
      {"diag", [](const StepCall& c) { c.w.invoke_save_diagnostic_report(); }},
      {"plopen", [](const StepCall& c) { c.w.invoke_edit_playlist(c.n); }},
      // The edited playlist's missing secret typed again, then "Sign in": "user|password", "mac|serial|device id"
      // or a link.
      {"plsignin",
       [](const StepCall& c) {
         // Cuts at the first two bars only, so "a|b|c|d" gives "a", "b" and "c|d". With no bar the
         // whole argument is the first field, which is how a link is passed.
         const size_t one = c.arg.find('|');
         const size_t two = one == std::string::npos ? one : c.arg.find('|', one + 1);
         const auto field = [&](size_t from, size_t to) {
           // A start at or past the end gives an empty field, as for the second one of "user|";
           // this also keeps substr from throwing on a start beyond the end. When `to` is npos the
           // length comes out larger than what is left, and substr stops at the end of the text.
           return from == std::string::npos || from >= c.arg.size() ? QString() : q(c.arg.substr(from, to - from));
         };
         const QString first = field(0, one);
         const QString second = one == std::string::npos ? QString() : field(one + 1, two);
         const QString third = two == std::string::npos ? QString() : field(two + 1, std::string::npos);
         // The playlist's kind is not known here, so each value is put in all the properties it
         // could belong to: the first as user name and link, the second as password and serial.
         // The sign-in callback gets the same three values, so properties and arguments agree.
         c.w.set_editing_playlist_username(first);
         c.w.set_editing_playlist_link(first);
         c.w.set_editing_playlist_password(second);
         c.w.set_editing_playlist_serial(second);
         c.w.set_editing_playlist_device_id(third);
         c.w.invoke_sign_in_playlist(first, second, third);
       }},
      // A section by its key ("section:about"): a key that names none says so, and asks for the index no
      // section has.
      {"section",
       [](const StepCall& c) {
         const int index = SettingsSections::index(q(c.arg));
         if (index < 0) print_err("KR_TEST_STEPS: no settings section is named " + c.arg);
         c.w.invoke_choose_settings_section(index);
       }},
      {"refresh", [](const StepCall& c) { c.w.invoke_refresh_playlist_clicked(c.n); }},
      {"addform",
       [](const StepCall& c) {
         c.w.set_add_playlist_kind(q(c.arg));
         c.w.set_add_playlist_open(true);
       }},
      {"capture", [](const StepCall& c) { c.w.set_key_capture_action(q(c.arg)); }},
      {"keyreset", [](const StepCall& c) { c.w.invoke_reset_keys(q(c.arg)); }},
      {"aptoggle", [](const StepCall& c) { c.w.invoke_toggle_general_setting(q(c.arg)); }},
      {"apchoice",
       [](const StepCall& c) {
         // "key,2" chooses option 2 of the setting `key`. The number goes through step_number, so
         // junk after the comma chooses 0.
         const size_t comma = c.arg.find(',');
         if (comma == std::string::npos) return;
         c.w.invoke_choose_general_setting(q(c.arg.substr(0, comma)), step_number(c.arg.substr(comma + 1)));
       }},
      {"addportal",
       [](const StepCall& c) {
         const size_t comma = c.arg.find(',');
         // Without a comma substr takes the whole argument as the portal, and the MAC address is
         // left empty.
         const std::string portal = c.arg.substr(0, comma);
         const std::string mac = comma == std::string::npos ? std::string() : c.arg.substr(comma + 1);
         // The places are kind, name, server, user, password and link, as the KR_TEST_ADD calls
         // show. A portal's MAC address travels in the user's place, and the last two stay empty.
         c.w.invoke_add_playlist_submitted("stalker", "Portal", q(portal), q(mac), QString(), QString());
       }},
      // The guide matching dialog opened directly.
      {"match", [](const StepCall& c) { c.w.invoke_open_guide_matching(c.n); }},
      {"matchpick", [](const StepCall& c) { c.w.invoke_choose_guide_channel(c.n); }},
  };
  return table;
}

// The verbs that print what the window shows, for the whole-program tests to read.
const VerbTable& printing_verbs() {
  static const VerbTable table = {
      // "fits:NAME": what of the window's layout is cut or overlaps, under NAME.
      {"fits",
       [](const StepCall& c) {
         // Prints one line per fault and then a total. The total comes even with no faults, so a
         // reader can tell a clean layout from a check that did not run.
         const LayoutCheck check = check_layout(c.target.platform_window);
         for (const std::string& fault : check.faults) print_out("layout " + c.arg + ": " + fault);
         print_out("fits: " + c.arg + " " + std::to_string(check.faults.size()) + " faults in " +
                   std::to_string(check.controls) + " parts");
       }},
      {"state",
       [](const StepCall& c) {
         print_out("state: page=" + s(c.w.get_current_page()) + " login=" + flag(c.w.get_sign_in_needed()) +
                   " muted=" + flag(c.w.get_muted()) + " fullscreen=" + flag(c.w.get_fullscreen_mode()) +
                   " channel=" + s(c.w.get_current_channel_name()) + " menu=" + flag(c.w.get_sound_picture_open()) +
                   " message=" + s(c.w.get_toast_text()));
       }},
      {"backup",
       [](const StepCall& c) {
         print_out(std::string("backup: error=") + flag(c.w.get_backup_status_is_error()) + " " +
                   s(c.w.get_backup_status_text()));
       }},
      {"import",
       [](const StepCall& c) {
         print_out(std::string("import: failed=") + flag(c.w.get_update_failed()) + " " +
                   s(c.w.get_update_status_text()));
       }},
      {"account", [](const StepCall& c) { print_out("account: " + s(c.w.get_playlist_account_text())); }},
      {"restorewarning", [](const StepCall& c) { print_out("restore: " + s(c.w.get_restore_warning_text())); }},
      {"playing",
       [](const StepCall& c) {
         // With no player the line is still printed, with "Not playing" and no time, so its form
         // stays the same for the reader.
         const std::string status = c.target.player ? read_playback_status(*c.target.player) : "Not playing";
         const auto pos = c.target.player ? c.target.player->get_double_property("time-pos") : std::nullopt;
         print_out("playing: " + s(c.w.get_current_channel_name()) + " [" + s(c.w.get_current_stream_info()) + "] · " +
                   status + " · time " + debug_optional(pos));
       }},
      {"vodstate",
       [](const StepCall& c) {
         const auto pos = c.target.player ? c.target.player->get_double_property("time-pos") : std::nullopt;
         // Two fixed decimals make the number comparable as text: 0.5 prints as 0.50. snprintf is
         // given the buffer's size and so cannot write past its 16 bytes.
         char bar[16];
         std::snprintf(bar, sizeof bar, "%.2f", static_cast<double>(c.w.get_vod_player_progress()));
         // The position is cut to whole seconds, so 61.9 prints as 61, and it prints "none" when
         // there is no player or the player has no position.
         print_out("vod: title=" + s(c.w.get_vod_player_title()) + " mode=" + flag(c.w.get_vod_mode()) +
                   " at=" + (pos ? std::to_string(static_cast<int64_t>(*pos)) : std::string("none")) +
                   " label=" + s(c.w.get_vod_play_label()) + " toast=" + s(c.w.get_toast_text()) +
                   " elapsed=" + s(c.w.get_vod_position_text()) + " bar=" + bar);
       }},
      {"trailerid", [](const StepCall& c) { print_out("trailer: " + s(c.w.get_vod_trailer_key())); }},
      // The dialogs and notices: what each overlay shows. The message text is never printed: it may hold a
      // recovery code.
      {"dialogs",
       [](const StepCall& c) {
         // Rows that are not set count as 0. For the message, all that is shown is whether it has
         // a title.
         print_out("dialogs: notice=" + s(c.w.get_toast_text()) + " reminder=" + s(c.w.get_reminder_text()) +
                   " toast=" + s(c.w.get_notice_text()) + " recording=" + flag(c.w.get_custom_recording_open()) +
                   " matching=" + flag(c.w.get_matching_open()) + " match=" + s(c.w.get_matching_current_text()) +
                   " rows=" + std::to_string(c.w.get_matching_rows() ? c.w.get_matching_rows()->rowCount() : 0) +
                   " message=" + flag(!c.w.get_message_title().isEmpty()));
       }},
      {"posterstate",
       [](const StepCall& c) {
         // A picture that has not arrived is a null image, whose size prints as 0x0; that is how a
         // reader tells it from a loaded one.
         const QImage& img = c.w.get_poster_image();
         print_out(std::string("poster: open=") + flag(c.w.get_poster_viewer_open()) +
                   " saving=" + flag(c.w.get_poster_saving()) + " saved=" + flag(c.w.get_poster_saved()) +
                   " note=" + s(c.w.get_poster_status_text()) + " image=" + std::to_string(img.width()) + "x" +
                   std::to_string(img.height()));
       }},
      // The PIN dialog and the picker as the window shows them (never a typed digit or code), and the own
      // PIN of the profile open in the editor.
      {"pinstate",
       [](const StepCall& c) {
         // The length gives the number of digits typed so far, which lets a test check the key
         // presses without the digits being printed.
         print_out(
             std::string("pin: open=") + flag(c.w.get_pin_prompt_open()) + " title=" + s(c.w.get_pin_prompt_title()) +
             " error=" + s(c.w.get_pin_prompt_error()) + " length=" + std::to_string(c.w.get_pin_prompt_length()) +
             " forgot=" + flag(c.w.get_pin_prompt_mode_is_2()) + " code=" + flag(c.w.get_pin_prompt_mode_is_5()) +
             " picker=" + flag(c.w.get_profile_picker_open()) + " by_user=" + flag(c.w.get_profile_picker_by_user()));
       }},
      {"gstate",
       [](const StepCall& c) {
         print_out("guide: title=" + s(c.w.get_guide_programme_title()) + " time=" + s(c.w.get_guide_programme_time()) +
                   " selected=" + flag(c.w.get_guide_programme_selected()) + " live=" +
                   flag(c.w.get_guide_programme_is_live()) + " upcoming=" + flag(c.w.get_guide_programme_upcoming()) +
                   " archive=" + flag(c.w.get_guide_programme_in_archive()) +
                   " later=" + flag(c.w.get_guide_programme_in_watch_later()) +
                   " reminder=" + flag(c.w.get_guide_programme_reminder()) +
                   " recording=" + flag(c.w.get_guide_programme_recording()) +
                   " window=" + s(c.w.get_guide_time_label()) + " message=" + s(c.w.get_toast_text()));
       }},
  };
  return table;
}

// The multiview window's verbs.
const VerbTable& multiview_verbs() {
  // `untune` and `mvclose` call the same function, so a change to one word's meaning has to split
  // them.
  static const VerbTable table = {
      {"mv", [](const StepCall& c) { c.w.invoke_show_multiview(); }},
      {"untune", [](const StepCall& c) { multiview_step_close(*c.target.modules.multiview); }},
      {"mvcount", [](const StepCall& c) { multiview_step_layout(*c.target.modules.multiview, c.n); }},
      {"mvclose", [](const StepCall& c) { multiview_step_close(*c.target.modules.multiview); }},
      {"mvstate", [](const StepCall& c) { multiview_print_state(*c.target.modules.multiview); }},
      {"mvsel", [](const StepCall& c) { multiview_step_select(*c.target.modules.multiview, c.n); }},
      {"mvfull", [](const StepCall& c) { multiview_step_full(*c.target.modules.multiview, c.n); }},
      {"mvpick", [](const StepCall& c) { multiview_step_pick(*c.target.modules.multiview, c.n); }},
      {"mvfind", [](const StepCall& c) { multiview_step_find(*c.target.modules.multiview, c.arg); }},
      {"mvchoose", [](const StepCall& c) { multiview_step_choose(*c.target.modules.multiview, c.n); }},
      {"mvadd",
       [](const StepCall& c) {
         const size_t comma = c.arg.find(',');
         if (comma == std::string::npos) return;
         // A missing, negative or malformed number becomes 0 before the cast, since a negative
         // value cast to unsigned would turn into a very large index. "3,x" therefore gives 3 and
         // 0.
         const auto unsigned_at = [](const std::string& text) {
           const auto v = strict_number(trim(text));
           return v && *v >= 0 ? static_cast<uint32_t>(*v) : 0u;
         };
         multiview_add_channel(c.w, main_app(), *c.target.modules.multiview, unsigned_at(c.arg.substr(0, comma)),
                               unsigned_at(c.arg.substr(comma + 1)));
       }},
      {"mvshot",
       [](const StepCall& c) {
         // Uses the same folder and ending as `shot`, so the two verbs need different names within
         // one run.
         multiview_snapshot(*c.target.modules.multiview, (c.target.snapshot_folder / (c.arg + ".png")).string());
       }},
  };
  return table;
}

// Every group of verbs, those that act before those that print; a word belongs to one group only.
const std::vector<const VerbTable*>& verb_tables() {
  // Pointers can be kept because the tables are function-local statics that live until the program
  // exits. They are built on the first call.
  static const std::vector<const VerbTable*> tables = {
      &input_verbs(), &profile_verbs(),    &live_verbs(),     &playback_verbs(), &guide_verbs(),
      &vod_verbs(),   &recordings_verbs(), &settings_verbs(), &printing_verbs(), &multiview_verbs()};
  return tables;
}

}  // namespace

// The order is that of the tables and, within a table, alphabetical, as std::map keeps its keys
// sorted. `until` and `end` are missing from the list because ScriptedSteps::tick handles them
// before any table is searched.
std::vector<std::string> scripted_step_words() {
  std::vector<std::string> words;
  for (const VerbTable* table : verb_tables())
    for (const auto& [word, verb] : *table) words.push_back(word);
  return words;
}

// Echoes the step, then runs the first verb that matches its word. Just the first colon cuts, so
// "text:a:b" has the argument "a:b", and a step without a colon has an empty one. A word that no
// table holds leaves nothing but its echo.
void run_scripted_step(const StepTarget& target, const std::string& step) {
  const size_t colon = step.find(':');
  const std::string word = step.substr(0, colon);
  const std::string arg = colon == std::string::npos ? std::string() : step.substr(colon + 1);
  // A PIN, a recovery code or a passphrase typed by a step stays off standard output.
  const bool secret = word == "pin" || word == "keys" || word == "text" || word == "pass" || word == "plsignin";
  // The argument alone is hidden: "pin:1234" prints as "step: pin:(hidden)". A new verb that takes
  // a secret must be added to the list above, or its argument is printed in full.
  print_out("step: " + (secret && !arg.empty() ? word + ":(hidden)" : step));
  target.window.run([&](MainWindow& w) {
    const StepCall call{w, target, arg, step_number(arg)};
    for (const VerbTable* table : verb_tables()) {
      // The return leaves the lambda, which ends the search, so a word listed in two tables would
      // run just the earlier one.
      if (auto it = table->find(word); it != table->end()) return it->second(call);
    }
  });
}

// Runs the action once after the delay. The timer is a child of this object and the connection
// uses it as context, so an armed action dies with the object. The pointer returned is borrowed
// and must not be deleted by the caller.
QTimer* ScriptedSteps::arm(uint64_t delay_ms, std::function<void()> action) {
  auto* timer = new QTimer(this);
  timer->setSingleShot(true);
  connect(timer, &QTimer::timeout, this, std::move(action));
  // QTimer takes its interval as an int, so larger delays are cut to INT_MAX, about 24.8 days,
  // instead of turning negative.
  timer->start(static_cast<int>(std::min<uint64_t>(delay_ms, INT_MAX)));
  timers_.push_back(timer);
  return timer;
}

// Runs the action once the condition holds, or reports on standard error under the name `who` when
// the deadline passes first. The first check comes one poll interval after arming, so the action
// does not run inside this call even when the condition is already true.
void ScriptedSteps::arm_when(StepWait wait, std::function<void()> action, std::string who) {
  auto* timer = new QTimer(this);
  QElapsedTimer since;
  // The clock starts here and is copied into the lambda already running, so each poll measures
  // from the moment of arming.
  since.start();
  connect(timer, &QTimer::timeout, this,
          [this, timer, since, wait = std::move(wait), action = std::move(action), who = std::move(who)] {
            // The condition is read before the deadline, so one that comes true on the very last
            // poll still runs the action.
            const bool held = wait.holds();
            if (!held && since.elapsed() < wait_deadline_ms_) return;
            // The timer is stopped before the action, because the action may process events itself
            // and a live timer could then start it a second time.
            timer->stop();
            if (held) return action();
            print_err(who + ": gave up after " + std::to_string(since.elapsed()) + " ms waiting for " + wait.what);
          });
  timer->start(kStepWaitPollMs);
  timers_.push_back(timer);
}

// Calling this again replaces the witness, and what the earlier one had noted goes with it.
void ScriptedSteps::watch(MainWindow& window, std::shared_ptr<Player> player) {
  witness_ = std::make_unique<WaitWitness>(window, std::move(player));
}

// Kept so that end_run can run the report early. The timer is not owned here; it is the one arm
// returned.
void ScriptedSteps::set_report(QTimer* timer, std::function<void()> report) {
  report_timer_ = timer;
  report_ = std::move(report);
}

// Starts the list from its first step, which runs one interval later. Any earlier runner is
// destroyed as its replacement is stored.
void ScriptedSteps::start_step_runner(StepTarget target, std::vector<std::string> steps) {
  target_ = std::move(target);
  steps_ = std::move(steps);
  next_ = 0;
  // target_ has to be filled in before this line, since the lambda reads the player from it. A
  // witness set up earlier by watch is kept, along with what it has seen since.
  if (!witness_) target_.window.run([this](MainWindow& w) { watch(w, target_.player); });
  runner_ = std::make_unique<QTimer>();
  connect(runner_.get(), &QTimer::timeout, this, [this] { tick(); });
  runner_->start(kStepIntervalMs);
}

// Says what the run is still at, for the message printed when the snapshot time comes first. A
// wait is named ahead of the next step, because next_ has already moved past the `until:` step
// being waited on. Empty when the list is done or the runner has not started.
std::string ScriptedSteps::pending() const {
  if (waiting_) return "waiting for " + waiting_->what;
  if (runner_ && next_ < steps_.size()) return "the step " + steps_[next_] + " not run yet";
  return {};
}

// Does one thing per call: polls the current wait or takes the next step. The pause between steps
// gives the event loop time to show the effect of one step before the next.
void ScriptedSteps::tick() {
  if (!target_.window.here()) return;
  if (waiting_) {
    // Read once and kept, so that the deadline test and the message below speak of the same
    // answer.
    const bool held = waiting_->holds();
    if (!held && waited_.elapsed() < wait_deadline_ms_) return;
    if (held) {
      print_out("until: " + waiting_->what + " after " + std::to_string(waited_.elapsed()) + " ms");
    } else {
      print_err("KR_TEST_STEPS: gave up after " + std::to_string(waited_.elapsed()) + " ms waiting for " +
                waiting_->what);
    }
    // A wait that ran out is reported but does not end the run: either way the runner goes back
    // from the poll interval to the step interval, and the next step follows on a later tick.
    waiting_.reset();
    runner_->start(kStepIntervalMs);
    return;
  }
  // After the last step the runner keeps ticking with nothing to do. Without an `end` step it is
  // the snapshot timer that finishes the run.
  if (next_ >= steps_.size()) return;
  // The position moves on before the step runs, and the text is copied, so a step that processes
  // events, as `key` can, is not taken twice.
  const std::string step = steps_[next_++];
  // Steps after `end` are not run, as end_run stops the runner.
  if (step == "end") {
    print_out("step: end");
    return end_run();
  }
  // A step that asks for an update makes `until:imported` wait for that one, not one that ended before.
  if (witness_ && (step.starts_with("refresh:") || step.starts_with("addportal:")))
    witness_->updates_taken() = witness_->updates_ended();
  if (!step.starts_with("until:")) return run_scripted_step(target_, step);
  print_out("step: " + step);
  // 6 is the length of "until:", so "until:imported" leaves "imported".
  const std::string condition = step.substr(6);
  auto wait = witness_ ? step_wait(condition, target_.window, target_.platform_window, target_.player, target_.modules,
                                   *witness_)
                       : std::nullopt;
  // An unknown condition, or a run without a witness, is reported and passed over; the runner
  // keeps its pace and takes the next step on the next tick.
  if (!wait) return print_err("KR_TEST_STEPS: unknown condition " + condition);
  // A condition that already holds needs no polling, and the line has the same form as after a
  // wait, so a reader can look for one pattern.
  if (wait->holds()) return print_out("until: " + wait->what + " after 0 ms");
  waiting_ = std::move(wait);
  waited_.start();
  // Starting a running timer again replaces its interval, so from here on the ticks are polls of
  // the wait.
  runner_->start(kStepWaitPollMs);
}

// Stops both timers before the report, so that no further step runs and the snapshot timer cannot
// give the same report a second time while the program waits to quit.
void ScriptedSteps::end_run() {
  runner_->stop();
  if (report_timer_) report_timer_->stop();
  if (report_) report_();
}

// Returns an object in each case, but without KR_SNAPSHOT it has nothing armed and the KR_TEST
// switches are ignored. The caller has to keep it alive for as long as the run lasts, since the
// timers belong to it. Delays count from this call.
std::unique_ptr<ScriptedSteps> setup_scripted_steps(MainWindow& window, QQuickWindow* platform_window,
                                                    std::shared_ptr<Player> player, const ModuleStates& modules,
                                                    const EnvLookup& env) {
  // For switches whose text is used: a value that is not UTF-8 counts as not set. Switches read
  // with env directly are tested just for being there, so their text does not matter.
  auto text_switch = [&](const char* name) -> std::optional<std::string> {
    auto v = env(name);
    if (!v || !is_valid_utf8(*v)) return std::nullopt;
    return v;
  };
  auto snapshot = text_switch("KR_SNAPSHOT");
  auto steps = std::make_unique<ScriptedSteps>();
  if (!snapshot) return steps;
  const uint64_t after = parse_snapshot_after(env("KR_SNAPSHOT_AFTER"));
  const WeakScreens weak(window);
  const QPointer<QQuickWindow> weak_platform(platform_window);
  // The actions run seconds later, when the window may be gone, so they hold a weak handle and not
  // the reference passed in.
  const auto on_window = [weak](std::function<void(MainWindow&)> f) { return guarded(weak, std::move(f)); };

  if (auto add = text_switch("KR_TEST_ADD")) {
    // The delays put the switches in order when several are set: adding a playlist at 1 s,
    // removing, the guide and the film at 2 s, the reminder and the step list at 3 s, the search
    // at 5 s.
    steps->arm(1000, on_window([value = *add](MainWindow& w) {
                 // The number of parts is part of the test, so a password that holds a bar makes
                 // five parts and gets the usage line instead of a cut-off sign-in.
                 const auto parts = split_at(value, '|');
                 if (parts.size() == 4 && parts[0] == "xtream") {
                   w.invoke_add_playlist_submitted("xtream", QString(), q(parts[1]), q(parts[2]), q(parts[3]),
                                                   QString());
                 } else if (parts.size() == 2 && parts[0] == "m3u") {
                   w.invoke_add_playlist_submitted("m3u", QString(), QString(), QString(), QString(), q(parts[1]));
                 } else {
                   print_err("KR_TEST_ADD: xtream|server|user|pass or m3u|link");
                 }
               }));
  }
  if (env("KR_TEST_REMOVE")) steps->arm(2000, on_window([](MainWindow& w) { w.invoke_delete_playlist(0); }));
  if (auto guide = text_switch("KR_TEST_GUIDE")) {
    // Does not open the guide page, unlike the `guide` verb; KR_TEST_PAGE can choose the page.
    steps->arm(2000, on_window([value = *guide](MainWindow& w) { guide_hook(w, value); }));
  }
  // Comes a second after KR_TEST_GUIDE, so that the reminder falls on the programme selected
  // there.
  if (env("KR_TEST_REMIND")) steps->arm(3000, on_window([](MainWindow& w) { w.invoke_toggle_programme_reminder(); }));
  if (auto vod = text_switch("KR_TEST_VOD")) {
    // A plain pointer is enough, because the timer that holds the lambda is a child of this object
    // and goes with it.
    ScriptedSteps* owner = steps.get();
    steps->arm(2000, on_window([value = *vod, owner, weak, film = WeakScreens<VodScreen>(window)](MainWindow& w) {
                 const auto parts = split_at(value, ',');
                 // "PAGE,0,3" opens the page and selects poster 0, 3; a fourth part "play" also
                 // starts the film. With fewer than three parts nothing is done.
                 if (parts.size() < 3) return;
                 w.invoke_show_page(q(parts[0]));
                 w.invoke_select_poster(step_number(parts[1]), step_number(parts[2]));
                 // Play once the details are there.
                 if (parts.size() > 3 && parts[3] == "play")
                   owner->arm_when(
                       {"the film's details",
                        guarded(weak, [](MainWindow& shown) { return !shown.get_vod_detail_title().isEmpty(); })},
                       [film] { click_film_play_later(film); }, "KR_TEST_VOD");
               }));
  }
  if (auto query = text_switch("KR_TEST_SEARCH")) {
    ScriptedSteps* owner = steps.get();
    steps->arm(
        5000, on_window([value = *query, owner, weak, env, found = WeakScreens<SearchScreen>(window)](MainWindow& w) {
          w.invoke_show_page("search");
          w.set_search_query_text(q(value));
          w.invoke_search_text_changed(q(value));
          // Looked up when the timer fires, through a copy of env held by the lambda.
          auto pick = env("KR_TEST_SEARCH_PICK");
          // Pick once the results are in.
          if (pick && is_valid_utf8(*pick)) {
            owner->arm_when(
                {"the search results", guarded(weak,
                                               [kind = pick->substr(0, pick->find(','))](MainWindow& shown) {
                                                 // Not being busy is not enough, since that can also
                                                 // be so before a search has begun; rows of the
                                                 // wanted kind must be there too. A search that finds
                                                 // none of that kind therefore ends in the deadline's
                                                 // message and no pick.
                                                 return !shown.get_search_busy() && search_rows_shown(shown, kind);
                                               })},
                [found, pick = *pick] { pick_search_result_later(found, pick); }, "KR_TEST_SEARCH");
          }
        }));
  }
  if (auto list = text_switch("KR_TEST_STEPS")) {
    // Set up now and not when the steps start three seconds later, so that the witness also sees
    // what happens in between.
    steps->watch(window, player);
    StepTarget target{weak, weak_platform, player, std::filesystem::path(*snapshot).parent_path(), modules};
    ScriptedSteps* owner = steps.get();
    steps->arm(3000, [owner, target, list = *list] { owner->start_step_runner(target, split_step_list(list)); });
  }
  // Set at once, without a timer, so the timed switches find the page already chosen.
  if (auto page = text_switch("KR_TEST_PAGE")) window.set_current_page(q(*page));
  if (env("KR_TEST_ZAP")) {
    steps->arm(zap_delay_seconds(after) * 1000, on_window([](MainWindow& w) { w.invoke_tune_channel_index(1); }));
  }
  if (env("KR_TEST_FULLSCREEN")) {
    steps->arm(fullscreen_delay_seconds(after) * 1000, on_window([](MainWindow& w) { w.invoke_toggle_fullscreen(); }));
  }
  // Holds copies and weak handles because it runs later, and it is used twice: by the snapshot
  // timer and, through set_report, by end_run.
  const auto report = [weak, weak_platform, player, path = *snapshot] {
    snapshot_report_tick(weak, weak_platform, player, path);
  };
  ScriptedSteps* owner = steps.get();
  // Multiplying a very large number of seconds would wrap round to a short delay, so it is capped
  // first and arm then cuts it to what a timer can take. A usual value such as 30 gives 30000 ms.
  QTimer* timer = steps->arm(after > UINT64_MAX / 1000 ? UINT64_MAX : after * 1000, [owner, report] {
    // A report before the steps ended says what they were still at.
    if (const std::string left = owner->pending(); !left.empty())
      print_err("KR_TEST_STEPS: the snapshot time came first, " + left);
    report();
  });
  steps->set_report(timer, report);
  return steps;
}

// Prints the playback lines, asks for the final snapshot and schedules the quit. With no player it
// returns at once and does none of these.
void snapshot_report_tick(const WeakScreens<MainWindow>& window, const QPointer<QQuickWindow>& platform_window,
                          const std::shared_ptr<Player>& player, const std::string& path) {
  if (!player) return;
  window.run([&](MainWindow& w) {
    print_out("playing: " + s(w.get_current_channel_name()) + " · " + read_playback_status(*player));
    print_out("time-pos: " + debug_optional(player->get_double_property("time-pos")) +
              "  dropped frames: " + debug_optional(player->get_int_property("frame-drop-count")) +
              "  hwdec: " + debug_optional(player->get_text_property("hwdec-current")));
    print_out("eof-reached: " + debug_optional(player->get_text_property("eof-reached")) +
              "  pause: " + debug_optional(player->get_text_property("pause")) + "  vod: " + flag(w.get_vod_mode()) +
              "  title: " + s(w.get_vod_player_title()));
    // The same order as in `shot`: the request first, then the redraw that lets it be met.
    player->request_frame_snapshot(path);
    request_main_redraw(platform_window);
    // The quit waits for kStepFollowUpMs because the snapshot has merely been asked for here;
    // quitting at once would leave no time for the frame to be drawn and saved.
    QTimer::singleShot(kStepFollowUpMs, [] { quit_after_step(); });
  });
}

}  // namespace kr
