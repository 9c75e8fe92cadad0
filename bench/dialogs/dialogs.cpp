// korvante-bench-dialogs: the window's overlays as a user feels them, each timed to the next frame drawn
// (a synchronous render of the window): a keystroke in the guide-matching search over a playlist with
// 20,000 guide channels to its new rows (match_filter_ms, median of 40; goal under 16, as it runs on the UI
// thread), a notice to the notice bar (toast_ms, median of 40) and the poster viewer's opening to its first
// frame (poster_open_ms, median of 20; goal under 50).
#include <QtQml/qqmlextensionplugin.h>

#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "ad_slots.h"
#include "db/channels.h"
#include "db/playlists.h"
#include "engine_binding.h"
#include "fonts.h"
#include "live/channel_list.h"
#include "main_window.h"
#include "playlists/guide_matching.h"
#include "spine/app_state.h"
#include "spine/event_actions.h"
#include "support/temp_dir.h"
#include "theme.h"
#include "wiring/flows.h"

// The QML module is linked in statically, and without this reference `import Korvante` below would
// find no plugin.
Q_IMPORT_QML_PLUGIN(KorvantePlugin)

namespace {

using Clock = std::chrono::steady_clock;

// Takes a copy, as it sorts. An even count gives the upper of the two middle values: of 40, the
// 21st smallest. An empty list gives 0.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Runs `change`, then draws the window once; the time of both.
double to_frame(QQuickWindow& window, const std::function<void()>& change) {
  const auto start = Clock::now();
  change();
  // Work that the change only queued is run here, so it falls inside the measured time and shows
  // in the frame grabbed next.
  QCoreApplication::processEvents();
  (void)window.grabWindow();
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  // Has to be set before QGuiApplication is constructed, which picks the platform then. A platform
  // the caller has set is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  (void)kr::register_ui_fonts();
  kr::test::TempDir dir;

  auto db = kr::open_database(dir.file("library.db"));
  if (!db) return 1;
  auto playlist = kr::add_playlist(*db, "Bench", kr::PlaylistKind::M3U, "http://127.0.0.1:1/list.m3u", std::nullopt);
  if (!playlist) return 1;
  kr::Channel channel;
  channel.playlist_id = *playlist;
  channel.source_key = "c0";
  channel.name = "Channel 0";
  channel.stream_url = "http://127.0.0.1:1/0.ts";
  (void)kr::replace_channels(*db, *playlist, std::vector<kr::Channel>{channel});
  (void)db->exec("BEGIN");
  {
    // The 20,000 rows go in under one transaction, as each insert would otherwise commit on its
    // own. The block finalizes the statement before the COMMIT and before the connection is moved
    // into the state.
    auto st = db->prepare("INSERT INTO guide_channels (playlist_id, epg_id, name_key) VALUES (?1, ?2, ?3)");
    if (!st) return 1;
    for (int i = 0; i < 20'000; ++i) {
      const std::string id = "channel" + std::to_string(i) + ".tv";
      st->bind_all(*playlist, id, "channel" + std::to_string(i));
      (void)st->run();
      // SQLite refuses new bindings on a statement that has been stepped and not reset.
      st->reset();
    }
  }
  (void)db->exec("COMMIT");

  // A second connection to the same file: the state below takes one as db and the other as
  // rows_db.
  auto rows = kr::open_database(dir.file("library.db"));
  if (!rows) return 1;
  kr::AppStateBox state = std::make_shared<kr::BorrowCell<kr::AppState>>();
  {
    auto s = state->write();
    // From here the state owns the connection, so everything written through the local `db` has to
    // come before this.
    s->db = std::move(*db);
    s->rows_db = std::make_shared<kr::Db>(std::move(*rows));
    s->db_path = dir.file("library.db");
    s->channels_shown = std::make_shared<const kr::ChannelList>(kr::ChannelList{channel});
  }

  // Theme, ads and window are declared before the engine, so they are destroyed after it and the
  // QML bound to them never outlives them.
  kr::Theme theme(nullptr);
  kr::AdSlots ads(nullptr);
  kr::MainWindow window(nullptr);
  const kr::ModuleStates modules;
  kr::install_module_hooks(modules);
  kr::install_window_flows(window, modules);
  kr::install_guide_matching(window, state, modules.playlists);
  QQmlEngine engine;
  engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
  // The three objects are bound before component.create(), because the loaders' expressions read
  // MainWindow as soon as they are built.
  kr::bind_to_engine(&engine, "Theme", &theme);
  kr::bind_to_engine(&engine, "AdSlots", &ads);
  kr::bind_to_engine(&engine, "MainWindow", &window);
  QQmlComponent component(&engine);
  // Each Loader builds its overlay when its condition turns true and destroys it when it turns
  // false, so a timed opening includes creating the items as well as drawing them.
  component.setData(
      "import QtQuick\nimport Korvante\n"
      "Item { anchors.fill: parent\n"
      " Loader { anchors.fill: parent; active: MainWindow.poster_viewer_open; sourceComponent: PosterViewer {} }\n"
      " Loader { anchors.fill: parent; active: MainWindow.toast_text !== ''; sourceComponent: NoticeBar {} }\n"
      " Loader { anchors.fill: parent; active: MainWindow.matching_open; sourceComponent: GuideMatchDialog {} } }\n",
      QUrl("qrc:/bench/dialogs.qml"));
  QQuickWindow view;
  view.resize(1440, 860);
  auto* root = qobject_cast<QQuickItem*>(component.create());
  if (!root) {
    std::fprintf(stderr, "%s\n", component.errorString().toStdString().c_str());
    return 1;
  }
  // This sets the visual parent only. The object from create() still belongs to this function,
  // hence the delete at the end, while view and engine are alive.
  root->setParentItem(view.contentItem());
  view.show();
  (void)view.grabWindow();

  // The dialog is opened and drawn once outside the timings, so the first keystroke doesn't pay
  // for building it.
  window.invoke_open_guide_matching(0);
  (void)view.grabWindow();
  std::vector<double> filter;
  const std::string typed = "channel12";
  // The typed text has 9 letters: 40 / 9 + 1 is 5 rounds of 9 prefixes, "c" to "channel12", so 45
  // keystrokes are timed. Each new round goes from the full text back to one letter.
  for (int round = 0; round < 40 / static_cast<int>(typed.size()) + 1; ++round) {
    for (size_t n = 1; n <= typed.size(); ++n) {
      const QString text = QString::fromStdString(typed.substr(0, n));
      filter.push_back(to_frame(view, [&] {
        window.set_matching_filter_text(text);
        window.invoke_filter_guide_channels(text);
      }));
    }
  }
  // Closed so that the notice and poster frames don't draw the dialog too.
  window.set_matching_open(false);

  std::vector<double> toast;
  for (int i = 0; i < 40; ++i) {
    toast.push_back(to_frame(view, [&] { kr::show_toast(window, QString("Notice number %1").arg(i)); }));
    // Clearing the text unloads the bar, so each notice builds it again. This frame's time is
    // dropped.
    to_frame(view, [&] { window.set_toast_text({}); });
  }

  // A plain image made in memory, so that poster_open_ms holds no download or decoding.
  QImage poster(600, 900, QImage::Format_RGB32);
  poster.fill(QColor("#804020"));
  std::vector<double> open;
  for (int i = 0; i < 20; ++i) {
    open.push_back(to_frame(view, [&] {
      window.set_poster_image(poster);
      window.set_poster_status_text("600 × 900 · full size");
      window.set_poster_viewer_open(true);
    }));
    // Closing is drawn but not recorded, and it makes the next round a real opening.
    to_frame(view, [&] { window.set_poster_viewer_open(false); });
  }

  std::printf("match_filter_ms: %.2f\ntoast_ms: %.2f\nposter_open_ms: %.2f\n", median(filter), median(toast),
              median(open));
  delete root;
  return 0;
}
