/*
 * Turns the condition text of a scripted step into a StepWait: a sentence for the person and a
 * predicate to be asked again until it holds. step_wait cuts the text at its first colon and
 * offers the word and the argument to three builders in turn, for the player, the window's state
 * and the items on screen; a builder that does not know the word returns none. What a single look
 * cannot tell, such as frames drawn or updates ended, is counted by WaitWitness from the window's
 * signals. A wait that measures progress takes its starting point when it is built, so it must be
 * built when the step begins.
 */
#include "main/step_waits.h"

#include <QAbstractItemModel>
#include <QGuiApplication>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <charconv>
#include <cmath>

#include "ads/ads_ui.h"
#include "live/channel_list.h"
#include "main/single_instance.h"
#include "multiview/multiview.h"
#include "playback/mpv_names.h"
#include "record_model.h"
#include "recording_records.h"
#include "screen_set.h"
#include "spine/event_actions.h"
#include "sync_records.h"

namespace kr {

// The connections and the timer use this object as their context, so Qt drops them when the
// witness is destroyed.
WaitWitness::WaitWitness(MainWindow& window, std::shared_ptr<Player> player) : player_(std::move(player)) {
  // A frame counts only while the player knows a picture size: frames of the stream that went do not.
  connect(&window, &MainWindow::video_frame_changed, this, [this] {
    if (player_ && player_->reported_int_property(mpv::kVideoWidth)) ++picture_frames_;
  });
  // Looked at once the event that changed the text or the flag is over: a job that starts sets its first
  // sentence before the running flag, which for a moment reads as an update that ended.
  const WeakScreens weak(window);
  // Changes within one event share a single look: look_pending_ stays true until the zero timer
  // fires, so a new sentence followed by a new flag leads to one update_seen call, which reads
  // both in their final state.
  const auto seen = [this, weak] {
    if (look_pending_) return;
    look_pending_ = true;
    QTimer::singleShot(0, this, [this, weak] {
      // Cleared before the look, so a change signalled from here on schedules another one.
      look_pending_ = false;
      weak.run([this](MainWindow& w) { update_seen(w); });
    });
  };
  // The flag is also read right here, not just in the delayed look: an update that starts and ends
  // before the timer fires would otherwise leave ran_ false and go uncounted.
  connect(&window, &MainWindow::update_running_changed, this, [this, weak, seen] {
    if (weak.run([](MainWindow& w) { return w.get_update_running(); })) ran_ = true;
    seen();
  });
  // The text needs its own signal: if the running flag falls while the sentence is still empty,
  // that look counts nothing, and the sentence's arrival brings the look that does.
  connect(&window, &MainWindow::update_status_text_changed, this, seen);
}

// An update has ended once it ran and nothing runs any more with a sentence shown; the sentence the window
// shows at start, before any update ran, is not one.
void WaitWitness::update_seen(const MainWindow& window) {
  // Example: a look with the flag on sets ran_; the next look, flag off and a sentence shown,
  // raises updates_ended_ from 0 to 1 and clears ran_. Later changes of the sentence then count
  // nothing until another update runs.
  if (window.get_update_running()) {
    ran_ = true;
  } else if (ran_ && !window.get_update_status_text().isEmpty()) {
    ++updates_ended_;
    ran_ = false;
  }
}

namespace {

// The whole text has to be one finite number of zero or more: "12.5" gives 12.5, while "", "12s",
// "-1" and "inf" give none. from_chars ignores the locale, so the decimal sign is a point
// everywhere.
std::optional<double> seconds_of(std::string_view text) {
  double v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v) || v < 0) return std::nullopt;
  return v;
}

bool on_screen(const QQuickItem* item) {
  if (!item->isVisible() || item->width() <= 0 || item->height() <= 0) return false;
  double opacity = 1;
  // opacity() is the item's own value, so the parents' values are multiplied in: an item at 1
  // inside a panel at 0.005 comes to 0.005 and counts as not shown.
  for (const QQuickItem* i = item; i; i = i->parentItem()) opacity *= i->opacity();
  if (opacity <= 0.01) return false;
  const QQuickWindow* window = item->window();
  if (!window) return false;
  // Compared in scene coordinates. A partial overlap is enough; an item parked wholly beyond the
  // window's edges fails.
  const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
  return box.intersects(QRectF(0, 0, window->width(), window->height()));
}

// Walks the visual tree (items made by loaders and repeaters are not always the QObject children of the
// item they show in).
template <class F>
bool any_item_under(QQuickItem* item, F& matches) {
  for (QQuickItem* child : item->childItems()) {
    // An invisible item hides its children in Qt Quick, so the whole branch can be left out.
    if (!child->isVisible()) continue;
    // A match that is not on screen does not end the search: its children are still walked, since
    // a child may lie outside its parent's box.
    if ((matches(child) && on_screen(child)) || any_item_under(child, matches)) return true;
  }
  return false;
}

// The search starts below the content item, which is itself not offered to `matches`. A null or
// hidden window has no match.
template <class F>
bool any_item(QQuickWindow* window, F matches) {
  return window && window->isVisible() && any_item_under(window->contentItem(), matches);
}

// The main window, and any other window of the program (multiview).
template <class F>
bool any_window_item(QQuickWindow* main, F matches) {
  if (any_item(main, matches)) return true;
  // Top-level windows that are not Qt Quick ones fail the cast and are passed over; the main one
  // was searched above.
  for (QWindow* w : QGuiApplication::topLevelWindows())
    if (auto* quick = qobject_cast<QQuickWindow*>(w); quick && quick != main && any_item(quick, matches)) return true;
  return false;
}

// A row of a record model that `matches`; none when the model holds other records.
template <class Record, class F>
bool any_record(const std::shared_ptr<QAbstractItemModel>& model, F matches) {
  // A null model takes the same way out as one of another record type, because casting a null
  // pointer gives null.
  const auto* records = dynamic_cast<const RecordListModel<Record>*>(model.get());
  if (!records) return false;
  for (const Record& r : records->rows())
    if (matches(r)) return true;
  return false;
}

}  // namespace

bool item_named_on_screen(QQuickWindow* window, const QString& name) {
  // "outer/name": an item named `name` inside one named `outer`.
  const qsizetype slash = name.lastIndexOf('/');
  // Cut at the last slash: "panel/save" gives outer "panel" and own "save". Without a slash the
  // index is -1, so outer stays empty and mid(0) keeps the whole name.
  const QString outer = slash < 0 ? QString() : name.left(slash);
  const QString own = name.mid(slash + 1);
  return any_window_item(window, [&](QQuickItem* item) {
    if (item->objectName() != own) return false;
    if (!outer.isEmpty()) {
      // The outer item may be an ancestor at any depth, not just the direct parent.
      const QQuickItem* up = item->parentItem();
      while (up && up->objectName() != outer) up = up->parentItem();
      if (!up) return false;
    }
    // Images say when they are loaded (QQuickImageBase::Ready is 1); the window's own image items hold one.
    const QVariant status = item->property("status");
    // Both properties are asked for, since `status` alone does not make an image: a Loader has one
    // too, with its own meaning.
    if (status.isValid() && item->property("sourceSize").isValid() && status.toInt() != 1) return false;
    const QVariant image = item->property("image");
    // An `image` property of another type than QImage says nothing about loading, so the item
    // passes.
    return !image.isValid() || image.metaType() != QMetaType::fromType<QImage>() || !image.value<QImage>().isNull();
  });
}

// A case-sensitive part of the text is enough. Items without a `text` property give an invalid
// variant and are skipped.
bool item_text_on_screen(QQuickWindow* window, const QString& text) {
  return any_window_item(window, [&](QQuickItem* item) {
    const QVariant shown = item->property("text");
    return shown.isValid() && shown.toString().contains(text);
  });
}

// The name is compared whole here, so the "outer/name" form is not understood. An item without a
// `text` property reads as empty and does not match.
bool item_filled_on_screen(QQuickWindow* window, const QString& name) {
  return any_window_item(window, [&](QQuickItem* item) {
    return item->objectName() == name && !item->property("text").toString().isEmpty();
  });
}

namespace {

// Waits on the player and the pictures drawn.
std::optional<StepWait> playback_wait(std::string_view word, const std::string& arg,
                                      const std::shared_ptr<Player>& player, const ModuleStates& modules,
                                      WaitWitness& witness) {
  // Holds its own share of the player, so a predicate that outlives the step's caller can still
  // ask. None when there is no player or no position has been reported.
  const auto position = [player]() -> std::optional<double> {
    return player ? player->reported_double_property(mpv::kTimePos) : std::nullopt;
  };
  if (word == "picture") {
    // The count is frozen now: with 10 frames seen so far, the wait holds at 12.
    const uint64_t from = witness.picture_frames();
    return StepWait{"the video's picture in the window",
                    [&witness, from] { return witness.picture_frames() >= from + 2; }};
  }
  if (word == "tiles") {
    return StepWait{"a picture on every multiview tile",
                    [multiview = modules.multiview] { return multiview_tiles_pictured(*multiview); }};
  }
  if (word == "time" || word == "advanced") {
    const auto seconds = seconds_of(arg);
    // A bad number makes the condition unknown: the other two builders do not know these words
    // either, so step_wait returns none.
    if (!seconds) return std::nullopt;
    if (word == "time") {
      return StepWait{"the player's position at " + arg + " s", [position, at = *seconds] {
                        const auto pos = position();
                        return pos && *pos >= at;
                      }};
    }
    // Shared, because std::function may be copied and the copies must agree on one starting point.
    // Without a position yet, the first poll that gets one sets it.
    auto from = std::make_shared<std::optional<double>>(position());
    return StepWait{"the player's position " + arg + " s on", [position, from, by = *seconds] {
                      const auto pos = position();
                      if (!pos) return false;
                      if (!*from) *from = pos;
                      // Example: "advanced:5" begun at 30 s holds from 35 s. If the first position
                      // only turns up later, at 3 s, it holds from 8 s.
                      return *pos >= **from + by;
                    }};
  }
  return std::nullopt;
}

// Waits on the window's own state and on the program's other parts.
std::optional<StepWait> window_wait(std::string_view word, const std::string& arg,
                                    const WeakScreens<MainWindow>& window, const ModuleStates& modules,
                                    WaitWitness& witness) {
  if (word == "imported") {
    // Nothing runs (an update asked for by the step before has its turn) and one ended since the last wait.
    return StepWait{"the playlist update to end", guarded(window, [&witness](MainWindow& w) {
                      if (w.get_update_running()) return false;
                      if (witness.updates_ended() <= witness.updates_taken()) return false;
                      // Takes all updates ended so far, not one: with 3 ended and 1 taken, taken
                      // becomes 3 and the next such wait needs a fourth.
                      witness.updates_taken() = witness.updates_ended();
                      return true;
                    })};
  }
  // The answer comes from channel_lists_reading and not from the window; guarded merely ties the
  // question to the window's life.
  if (word == "lists") {
    return StepWait{"the channel lists read whole",
                    guarded(window, [](MainWindow&) { return !channel_lists_reading(); })};
  }
  if (word == "channels") {
    return StepWait{"rows in the channel list", guarded(window, [](MainWindow& w) {
                      return w.get_channel_rows() && w.get_channel_rows()->rowCount() > 0;
                    })};
  }
  // The empty argument is turned away here, because any title contains the empty text and the wait
  // would hold at once.
  if (word == "details" && !arg.empty()) {
    return StepWait{"the details of " + arg, guarded(window, [title = QString::fromStdString(arg)](MainWindow& w) {
                      return w.get_vod_detail_title().contains(title);
                    })};
  }
  // The page must match exactly, unlike the titles, where a part is enough.
  if (word == "page" && !arg.empty()) {
    return StepWait{"the page " + arg, guarded(window, [page = QString::fromStdString(arg)](MainWindow& w) {
                      return w.get_current_page() == page;
                    })};
  }
  if (word == "backup") {
    return StepWait{"the backup's file to be read and checked",
                    guarded(window, [](MainWindow& w) { return !w.get_backup_busy(); })};
  }
  // Counted since the program started, so a second start answered before this wait began satisfies
  // it as well. The ad feed below works the same way.
  if (word == "raised") return StepWait{"a second start", [] { return second_starts_answered() > 0; }};
  if (word == "adfeed") return StepWait{"the ad feed", [ads = modules.ads] { return ads_feed_fetches(*ads) > 0; }};
  if (word == "ads" && !arg.empty()) {
    return StepWait{"the ads state to show " + arg,
                    [arg, ads = modules.ads] { return ads_state_line(*ads).find(arg) != std::string::npos; }};
  }
  if (word == "synced") {
    return StepWait{"a device synced with", guarded(window, [](MainWindow& w) {
                      return any_record<SyncPeerRowData>(w.get_sync_peer_rows(), [](const SyncPeerRowData& r) {
                        // Reads the row's display text, so a change of that wording has to be made
                        // here too.
                        return r.status.contains(QStringLiteral(" · synced "));
                      });
                    })};
  }
  if (word == "seasons") {
    return StepWait{"the series' seasons", guarded(window, [](MainWindow& w) {
                      return w.get_vod_season_rows() && w.get_vod_season_rows()->rowCount() > 0;
                    })};
  }
  // One completed row is enough, including one that was there before the wait began.
  if (word == "downloaded") {
    return StepWait{"a finished download on the Recordings page", guarded(window, [](MainWindow& w) {
                      return any_record<DownloadRowData>(w.get_download_rows(),
                                                         [](const DownloadRowData& r) { return r.completed; });
                    })};
  }
  if (word == "title" && !arg.empty()) {
    return StepWait{"the title " + arg + " playing",
                    guarded(window, [title = QString::fromStdString(arg)](MainWindow& w) {
                      return w.get_vod_player_title().contains(title);
                    })};
  }
  return std::nullopt;
}

// Waits on the items the scene shows.
std::optional<StepWait> screen_wait(std::string_view word, const std::string& arg,
                                    const QPointer<QQuickWindow>& platform_window) {
  // The QPointer turns null when the main window is destroyed; the search then still covers the
  // program's other windows.
  if (word == "shown" && !arg.empty()) {
    return StepWait{"the item " + arg + " on screen", [platform_window, name = QString::fromStdString(arg)] {
                      return item_named_on_screen(platform_window, name);
                    }};
  }
  if (word == "keys" && !arg.empty()) {
    return StepWait{"the keys inside the item " + arg, [platform_window, name = QString::fromStdString(arg)] {
                      if (!platform_window) return false;
                      // Walks up from the item with the keyboard focus, so the focus may be on the
                      // named item itself or on something inside it.
                      for (QQuickItem* item = platform_window->activeFocusItem(); item; item = item->parentItem())
                        if (item->objectName() == name) return true;
                      return false;
                    }};
  }
  // Compared as text, so the argument needs the exact form "1280x720", without spaces and with a
  // small x.
  if (word == "size" && !arg.empty()) {
    return StepWait{"the window at " + arg, [platform_window, want = QString::fromStdString(arg)] {
                      return platform_window &&
                             QStringLiteral("%1x%2").arg(platform_window->width()).arg(platform_window->height()) ==
                                 want;
                    }};
  }
  // The plain opposite of `shown`: an item that is transparent, still loading its image or was
  // never created also counts as gone.
  if (word == "hidden" && !arg.empty()) {
    return StepWait{"the item " + arg + " gone from the screen", [platform_window, name = QString::fromStdString(arg)] {
                      return !item_named_on_screen(platform_window, name);
                    }};
  }
  if (word == "text" && !arg.empty()) {
    return StepWait{"\"" + arg + "\" on screen", [platform_window, text = QString::fromStdString(arg)] {
                      return item_text_on_screen(platform_window, text);
                    }};
  }
  if (word == "filled" && !arg.empty()) {
    return StepWait{"text in the field " + arg, [platform_window, name = QString::fromStdString(arg)] {
                      return item_filled_on_screen(platform_window, name);
                    }};
  }
  return std::nullopt;
}

}  // namespace

// A text without a colon is all word with an empty argument. With one, only the first colon cuts:
// "title:Part: Two" gives the word "title" and the argument "Part: Two".
std::optional<StepWait> step_wait(std::string_view condition, const WeakScreens<MainWindow>& window,
                                  const QPointer<QQuickWindow>& platform_window, const std::shared_ptr<Player>& player,
                                  const ModuleStates& modules, WaitWitness& witness) {
  const size_t colon = condition.find(':');
  const std::string_view word = condition.substr(0, colon);
  // Copied into a string of its own, since the predicates run after the caller's text may have
  // gone.
  const std::string arg(colon == std::string_view::npos ? std::string_view() : condition.substr(colon + 1));
  if (auto wait = playback_wait(word, arg, player, modules, witness)) return wait;
  if (auto wait = window_wait(word, arg, window, modules, witness)) return wait;
  return screen_wait(word, arg, platform_window);
}

}  // namespace kr
