// The system keyring while it asks the person for a password: a Secret Service of our own on a private
// session bus holds each prompt open until the run has shown, in a saved picture, that the window went on
// meanwhile. A program that waited for the keyring on its UI thread would never save that picture, so the
// prompt would never be answered and the run would not end.
#include <QProcess>
#include <fstream>
#include <iterator>
#include <sstream>

#include "db/channels.h"
#include "db/downloads.h"
#include "db/recordings.h"
#include "e2e/e2e_harness.h"

namespace {

using namespace kr::e2e;

// A session bus of its own with the slow keyring on it; both end with the object.
class SlowKeyring {
 public:
  // `answer` is "accept" or "dismiss"; a prompt is answered once `answer_when` exists.
  SlowKeyring(const std::filesystem::path& dir, const std::string& answer, const std::filesystem::path& answer_when,
              const std::string& seed = {})
      : log_(dir / "keyring.log"), said_(dir / "keyring.err") {
    // What the bus and the service say on standard error goes to a file, where it can never fill a pipe that
    // nobody reads while a run goes on, and where a failure can show it.
    bus_.setStandardErrorFile(QString::fromStdString(said_.string()), QIODevice::Append);
    service_.setStandardErrorFile(QString::fromStdString(said_.string()), QIODevice::Append);
    bus_.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
    if (!bus_.waitForStarted(10'000) || !bus_.waitForReadyRead(10'000)) {
      ADD_FAILURE() << "no session bus";
      return;
    }
    address_ = bus_.readLine().trimmed().toStdString();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DBUS_SESSION_BUS_ADDRESS", QString::fromStdString(address_));
    service_.setProcessEnvironment(env);
    QStringList args{QStringLiteral(KR_SOURCE_DIR "/tests/support/slow_keyring.py"),
                     "--answer",
                     QString::fromStdString(answer),
                     "--answer-when",
                     QString::fromStdString(answer_when.string()),
                     "--log",
                     QString::fromStdString(log_.string())};
    if (!seed.empty()) args << "--seed" << QString::fromStdString(seed);
    service_.start("/usr/bin/python3", args);
    if (!service_.waitForStarted(10'000) || !service_.waitForReadyRead(20'000) ||
        !service_.readLine().startsWith("ready"))
      ADD_FAILURE() << "the slow keyring did not start: " << said();
  }
  ~SlowKeyring() {
    for (QProcess* p : {&service_, &bus_}) {
      p->kill();
      p->waitForFinished(5'000);
    }
  }
  const std::string& address() const { return address_; }
  // What the keyring did, without the times: "prompt shown: new keyring", "stored: playlist-1", ...
  std::vector<std::string> events() const {
    std::vector<std::string> out;
    std::ifstream in(log_);
    for (std::string line; std::getline(in, line);) out.push_back(line.substr(line.find(' ') + 1));
    return out;
  }
  // What the bus and the service said on standard error, and whether each still runs.
  std::string said() const {
    std::ifstream in(said_);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const auto& [name, p] : {std::pair{"bus", &bus_}, std::pair{"service", &service_}})
      text += std::string("\nthe ") + name + (p->state() == QProcess::Running ? " runs" : " has ended");
    return text;
  }

 private:
  std::filesystem::path log_;
  std::filesystem::path said_;
  QProcess bus_;
  QProcess service_;
  std::string address_;
};

// A run on the keyring's bus with the system credential store; `extra` adds switches of its own.
Scenario keyring_run(const char* name, const SlowKeyring& keyring, std::string steps,
                     std::map<std::string, std::string> extra, std::vector<std::string> out,
                     std::vector<std::string> err, std::vector<std::string> pictures,
                     std::vector<std::string> video_pictures = {}) {
  std::map<std::string, std::string> env{kUntilEnd,
                                         {"KR_SECRETS", "system"},
                                         {"DBUS_SESSION_BUS_ADDRESS", keyring.address()},
                                         {"KR_TEST_STEPS", std::move(steps)}};
  env.merge(extra);
  return Scenario{name, env, 0, std::move(out), std::move(err), std::move(pictures), std::move(video_pictures)};
}

const std::pair<const std::string, std::string> kSignIn{"KR_TEST_ADD", "xtream|{xtream}|demo|{secret}"};

std::vector<std::string> playlist_names(const std::filesystem::path& dir) {
  auto db = kr::open_database(dir / "data" / "library.db");
  EXPECT_TRUE(db);
  std::vector<std::string> names;
  if (!db) return names;
  if (auto playlists = kr::list_playlists(*db))
    for (const kr::Playlist& p : *playlists) names.push_back(p.name);
  return names;
}

// Sign-in with an account while the keyring asks for the password of a new keyring: the first update
// ends, the first channel plays and the window draws it, all before the prompt is answered.
TEST(KeyringRun, SignInGoesOnWhileTheKeyringAsksAndThePasswordIsSavedOnceItIsAnswered) {
  kr::test::TempDir dir;
  {
    SlowKeyring keyring(dir.path(), "accept", dir.path() / "live.png");
    const Scenario s =
        keyring_run("sign-in", keyring, "until:imported;import;state;until:picture;shot:live;end", {kSignIn},
                    {"import: failed=false Ready: 4 channels*", "state: page=live login=false *",
                     "frame saved: {dir}/live.png (1440x900)"},
                    {}, {"live.png"}, {"live.png"});
    run_scenario(s, dir);
    // The exit waited for the keyring to take the password.
    const std::vector<std::string> want{"prompt shown: new keyring", "prompt answered: new keyring accepted",
                                        "stored: playlist-1"};
    std::vector<std::string> events = keyring.events();
    std::erase_if(events, [](const std::string& e) { return e.starts_with("searched") || e == "ready"; });
    EXPECT_EQ(events, want);
  }

  // A download queued and a recording due when the program closed: at the next start they wait for the
  // keyring too, and neither is given up for a missing password.
  int64_t download_id = 0;
  int64_t recording_id = 0;
  {
    auto db = kr::open_database(dir.path() / "data" / "library.db");
    ASSERT_TRUE(db);
    auto first = kr::list_first_channels(*db, 1, 1);
    ASSERT_TRUE(first && *first && !(*first)->empty());
    const kr::Channel channel = (**first)[0];
    const int64_t now =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    auto download =
        kr::add_download(*db, "1:film", "movie", "Film", channel.playlist_id, channel.stream_url, std::nullopt);
    auto recording = kr::add_recording(*db, channel.playlist_id, channel.source_key, channel.name, "News", now - 60'000,
                                       now + 600'000, kr::RecordingState::Scheduled, std::nullopt, 0, 0);
    ASSERT_TRUE(download && recording);
    download_id = *download;
    recording_id = *recording;
  }

  // The next start, with the keyring locked: the last channel waits for it (the window going on meanwhile)
  // and plays once it has given the password.
  SlowKeyring locked(dir.path(), "accept", dir.path() / "waiting.png", std::string("playlist-1=") + kSecret);
  const Scenario next =
      keyring_run("next start", locked,
                  "until:text:Waiting for the system keyring;shot:waiting;until:picture;shot:playing;state;end", {},
                  {"frame saved: {dir}/waiting.png (1440x900)", "frame saved: {dir}/playing.png (1440x900)",
                   "state: page=live login=false *"},
                  {}, {"waiting.png", "playing.png"}, {"playing.png"});
  run_scenario(next, dir);
  const std::vector<std::string> events = locked.events();
  std::ostringstream seen;
  for (const std::string& e : events) seen << "\n  " << e;
  EXPECT_NE(std::find(events.begin(), events.end(), "prompt answered: unlock accepted"), events.end())
      << "what the keyring saw:" << seen.str() << "\nwhat it said:\n"
      << locked.said();
  {
    auto db = kr::open_database(dir.path() / "data" / "library.db");
    ASSERT_TRUE(db);
    auto downloads = kr::list_downloads(*db);
    auto recording = kr::get_recording(*db, recording_id);
    ASSERT_TRUE(downloads && recording && *recording);
    const auto download = std::ranges::find(*downloads, download_id, &kr::Download::id);
    ASSERT_NE(download, downloads->end());
    EXPECT_NE(download->error.value_or(""), "The password for this playlist is missing");
    EXPECT_NE((*recording)->error.value_or(""), "The playlist's password is missing");
  }

  // A backup with the passwords, asked for while the keyring is still locked, waits for it rather than
  // leaving the password out.
  SlowKeyring again(dir.path(), "accept", dir.path() / "backup-waiting.png", std::string("playlist-1=") + kSecret);
  const Scenario backup =
      keyring_run("backup while locked", again,
                  "pass:secret-passphrase;invoke:backup-save;backup;shot:backup-waiting;until:picture;backup;end",
                  {{"KR_TEST_BACKUP_PATH", "{dir}/backup.json"}},
                  {"backup: error=false Waiting for the system keyring to give the password\u2026",
                   "frame saved: {dir}/backup-waiting.png (1440x900)",
                   "backup: error=false Saved to {dir}/backup.json, with the passwords (encrypted)"},
                  {}, {"backup-waiting.png"});
  run_scenario(backup, dir);

  // A film's Play while the keyring is locked: the film's page says Play waits (no notice that would go
  // after two seconds) until the keyring has given the password, and then the film starts, ahead of the
  // channel that was waiting for the same answer.
  SlowKeyring film(dir.path(), "accept", dir.path() / "film-waiting.png", std::string("playlist-1=") + kSecret);
  const Scenario play =
      keyring_run("film while locked", film,
                  "rail:films;until:text:Heat;poster:0,0;until:details:Heat;vplay;until:shown:vod_detail_status;"
                  "until:text:Waiting for the system keyring;state;shot:film-waiting;until:title:Heat;vodstate;end",
                  {},
                  {"step: vplay", "until: \"Waiting for the system keyring\" on screen after *",
                   "state: page=films * message=", "frame saved: {dir}/film-waiting.png (1440x900)",
                   "vod: title=Heat (1995) mode=true *"},
                  {}, {"film-waiting.png"});
  run_scenario(play, dir);
}

// A library from before links kept their passwords apart: at start the link's password goes to the keyring and the
// library keeps the link with "***" in its place; the update after it puts the password back to fetch the list.
TEST(KeyringRun, AnOlderLibrarysLinkPasswordMovesToTheKeyringAtStart) {
  kr::test::TempDir dir;
  const std::filesystem::path answer_now = dir.path() / "answer-now";
  std::ofstream(answer_now) << "prompts are answered at once\n";
  SlowKeyring keyring(dir.path(), "accept", answer_now);
  const std::string list = providers().m3u.url("/list.m3u") + "?username=old&password=";
  Scenario s = keyring_run("older library", keyring, "refresh:0;until:imported;import;end", {},
                           {"import: failed=false Ready: 3 channels*"}, {}, {});
  s.prepare = [&](kr::Db& db) {
    ASSERT_TRUE(kr::add_playlist(db, "Old", kr::PlaylistKind::M3U, list + "plainpw", std::nullopt));
  };
  const size_t fetched_before = providers().m3u.request_count("/list.m3u");
  run_scenario(s, dir);
  EXPECT_GT(providers().m3u.request_count("/list.m3u"), fetched_before);
  auto db = kr::open_database(dir.path() / "data" / "library.db");
  ASSERT_TRUE(db);
  auto playlists = kr::list_playlists(*db);
  ASSERT_TRUE(playlists && playlists->size() == 1u);
  EXPECT_EQ((*playlists)[0].url, list + "***") << "the library keeps no password";
  const std::vector<std::string> events = keyring.events();
  EXPECT_NE(std::find(events.begin(), events.end(), "stored: playlist-1"), events.end());
}

// A keyring prompt that is cancelled: the person is told, the account stays and plays this run, and the
// next start finds the playlist (without its password, which it says).
TEST(KeyringRun, CancelledPromptIsSaidAndTheAccountStays) {
  kr::test::TempDir dir;
  SlowKeyring keyring(dir.path(), "dismiss", dir.path() / "live.png");
  const Scenario s = keyring_run("cancelled", keyring,
                                 "until:imported;import;until:picture;shot:live;until:text:The system keyring did not "
                                 "save the password;shot:unsaved;state;end",
                                 {kSignIn},
                                 {"import: failed=false Ready: 4 channels*", "frame saved: {dir}/live.png (1440x900)",
                                  "frame saved: {dir}/unsaved.png (1440x900)", "state: page=live login=false *"},
                                 {"keychain: *"}, {"live.png", "unsaved.png"}, {"live.png"});
  run_scenario(s, dir);
  EXPECT_EQ(playlist_names(dir.path()).size(), 1u);

  const Scenario next = keyring_run(
      "next start", keyring, "until:text:The password for this playlist is missing;shot:next;refresh:0;import;end", {},
      {"frame saved: {dir}/next.png (1440x900)",
       "import: failed=true The password for * is not saved on this computer: *"},
      {}, {"next.png"});
  run_scenario(next, dir);
  EXPECT_EQ(playlist_names(dir.path()).size(), 1u);
}

}  // namespace
