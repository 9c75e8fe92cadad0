// The real program, started as a user's machine would start it (under Xvfb with Mesa's software OpenGL),
// driven by its scripted-step switches. Each scenario checks the exit code, the output lines and the saved
// pictures.
#include <fstream>
#include <map>
#include <string>

#include "db/marks.h"
#include "db/playlists.h"
#include "e2e/e2e_harness.h"

namespace {

using namespace kr::e2e;

// Rows are positional aggregates in the field order of Scenario, so a `{}` in the middle holds the
// place of a skipped field. The row about the locked channel, for example, leaves video_pictures
// empty to reach prepare. Placeholders such as {m3u} stay as plain text here, and the lambdas call
// providers() only when they run, so building the table does not itself ask for the providers.
const std::vector<Scenario>& scenarios() {
  // Built on the first call and kept for the life of the process. The size taken for the parameter
  // range and the index used by a test therefore refer to the same rows.
  static const std::vector<Scenario> table = {
      {"fresh machine: folders, database, sign-in, snapshot",
       {kUntilEnd, {"KR_TEST_STEPS", "state; ;rail:guide;shot:home;end"}},
       0,
       {"step: state", "state: page=live login=true muted=false fullscreen=false channel= menu=false message=",
        "step: rail:guide", "step: shot:home", "frame saved: {dir}/home.png (1440x900)", "playing:  · Not playing",
        "time-pos: None  dropped frames: None  hwdec: None", "eof-reached: *",
        "frame saved: {dir}/shot.png (1440x900)"},
       {},
       {"home.png", "shot.png"}},
      {"mute switch with an empty value, and the page switch",
       {kUntilEnd, {"KR_MUTE", ""}, {"KR_TEST_PAGE", "settings"}, {"KR_TEST_STEPS", "state;end"}},
       0,
       {"step: state", "state: page=settings login=true muted=true fullscreen=false channel= menu=false message="},
       {},
       {"shot.png"}},
      {"malformed switches: usage and unknown invoke",
       {kUntilEnd, {"KR_TEST_ADD", "xtream|host|user"}, {"KR_TEST_STEPS", "invoke:nonsense;end"}},
       0,
       {"step: invoke:nonsense"},
       {"KR_TEST_ADD: xtream|server|user|pass or m3u|link", "KR_TEST_STEPS: unknown invoke nonsense"},
       {"shot.png"}},
      {"a data folder that cannot be made is fatal", {{"KR_DATA_DIR", "/proc/korvante-cannot-be-here"}}, 1, {}, {}, {}},
      {"an M3U link from the sign-in screen: imported with its guide, listed, tuned and playing",
       {kUntilEnd,
        {"KR_TEST_ADD", "m3u|{m3u}/list.m3u"},
        {"KR_TEST_STEPS", "until:imported;import;state;channel:2;until:picture;playing;end"}},
       0,
       {"import: failed=false Ready: 3 channels in 2 groups. TV guide for 2 of them.",
        "state: page=live login=false muted=false fullscreen=false channel=Alpha News *", "step: channel:2",
        "playing: Gamma Sport [640×360*", "playing: Gamma Sport · 640×360*"},
       {},
       {"shot.png"},
       {"shot.png"}},
      {"an Xtream account whose password needs encoding: imported and playing, the password shown nowhere",
       {kUntilEnd,
        {"KR_TEST_ADD", "xtream|{xtream}|demo|{secret}"},
        {"KR_TEST_STEPS", "until:imported;import;until:picture;playing;end"}},
       0,
       // The fake panel's guide is an old one: its programmes all ended before today, so it shows nothing.
       {"import: failed=false Ready: 4 channels in 2 groups, 3 films and 3 series. The TV guide holds nothing "
        "current for these channels. Every programme of the TV guide ended before this computer's date: the "
        "provider's guide is out of date, or this computer's clock or date is wrong (then set it right and update "
        "the playlist).",
        "playing: BBC One HD [640×360*", "playing: BBC One HD · 640×360*"},
       {},
       {"shot.png"},
       {"shot.png"}},
      {"a set-top-box portal: connected, imported and playing through a portal link",
       {kUntilEnd, {"KR_TEST_STEPS", "addportal:{portal}/c/,{mac};until:imported;import;until:picture;playing;end"}},
       0,
       // The portal's own guide has nothing for its channels: said as such, not as a wrong address.
       {"import: failed=false Ready: 3 channels in 1 group. No TV guide: the portal has no TV guide for these "
        "channels.",
        "playing: Portal One [640×360*", "playing: Portal One · 640×360*"},
       {},
       {"shot.png"},
       {"shot.png"}},
      {"an address where nothing listens: the sentence, and the sign-in screen stays",
       {kUntilEnd,
        {"KR_TEST_ADD", "m3u|http://127.0.0.1:9/list.m3u"},
        {"KR_TEST_STEPS", "until:imported;import;state;end"}},
       0,
       {"import: failed=true Could not reach the server. Check the address and your connection.",
        "state: page=live login=true *"},
       {},
       {"shot.png"}},
      {"a refused login: the sentence, and the sign-in screen stays",
       {kUntilEnd, {"KR_TEST_ADD", "xtream|{xtream}|demo|wrong"}, {"KR_TEST_STEPS", "until:imported;import;state;end"}},
       0,
       {"import: failed=true The provider refused the username or password.", "state: page=live login=true *"},
       {},
       {"shot.png"}},
      {"a web page instead of a playlist: the sentence, and the sign-in screen stays",
       {kUntilEnd, {"KR_TEST_ADD", "m3u|{m3u}/page.html"}, {"KR_TEST_STEPS", "until:imported;import;state;end"}},
       0,
       {"import: failed=true The provider sent a web page instead of the playlist*", "state: page=live login=true *"},
       {},
       {"shot.png"}},
      {"zapping from the resumed first channel to the next one",
       {kUntilEnd, {"KR_M3U", "{m3u}/list.m3u"}, {"KR_TEST_STEPS", "until:picture;tune:1;until:picture;end"}},
       0,
       {"playing: Beta Sport · 640×360*"},
       {},
       {"shot.png"},
       {"shot.png"}},
      {"a channel of a locked group shows the lock and plays nothing",
       {kUntilEnd,
        {"KR_M3U", "{m3u}/list.m3u"},
        {"KR_TEST_STEPS", "until:channels;channel:0;until:text:This channel is locked;playing;state;end"}},
       0,
       {"playing: Alpha News [Locked] · Not playing*", "state: page=live login=false *channel=Alpha News *",
        "playing: Alpha News · Not playing"},
       {},
       {"shot.png"},
       {},
       [](kr::Db& db) { ASSERT_TRUE(kr::set_flag(db, 1, "GROUP", "News", std::nullopt, true)); }},
      {"a film plays, stops and resumes where it stopped; an episode near its end moves on to the next",
       {kUntilEnd,
        {"KR_TEST_VOD", "films,0,0,play"},
        {"KR_TEST_STEPS",
         "until:picture;seekto:50;until:time:60;playing;invoke:vod-stop;vodstate;openposter;until:text:full size;"
         "posterstate;vplay;until:time:70;vodstate;invoke:vod-stop;rail:series;poster:0,0;episode:0;until:picture;"
         "seekto:97;until:title:Second;vodstate;playing;end"}},
       0,
       {"vod: title=Harbour mode=false at=none label=Resume from 1:1*",
        "poster: open=true saving=false saved=false note=300 × 450 · full size image=300x450",
        "vod: title=Harbour mode=true at=7*", "step: episode:0", "vod: title=Lighthouse · S1 E2 · Second mode=true *",
        "playing:  [*"},
       {},
       {},
       {},
       [](kr::Db& db) {
         // Writes the library directly, so the program starts with a playlist and its films
         // already there. An ASSERT here returns from this lambda alone, not from the test, and it
         // needs the lambda to return void.
         auto id = kr::add_playlist(db, "Films", kr::PlaylistKind::M3U, providers().m3u.url("/list.m3u"), std::nullopt);
         ASSERT_TRUE(id);
         kr::VodTitle film;
         film.source_key = "f1";
         film.name = "Harbour";
         // The expected "300 × 450 · full size" line is the size this picture is made with, so a
         // change to the poster's dimensions in the harness must be repeated in that line.
         film.poster = providers().m3u.url("/poster.png");
         // Uses the longer film and not the short clip, because a stop must leave enough still to
         // watch for a resume to be offered. A stop anywhere from 70 to 79 seconds reads 1:10 to
         // 1:19 and so matches the expected "Resume from 1:1*".
         film.stream_url = providers().m3u.url("/film.mp4");
         kr::SeriesTitle series;
         series.source_key = "s1";
         series.name = "Lighthouse";
         std::vector<kr::Episode> episodes(2);
         for (size_t i = 0; i < episodes.size(); ++i) {
           // Ties the episode to the series through its source_key "s1"; the two strings must stay
           // equal.
           episodes[i].series_key = "s1";
           // Keys and numbers count from 1 while the index counts from 0: i = 0 gives e1, number
           // 1, "First", and i = 1 gives e2, number 2, "Second". The steps open episode:0 and then
           // wait for "Second", which must be reported as "Lighthouse · S1 E2 · Second".
           episodes[i].source_key = "e" + std::to_string(i + 1);
           episodes[i].season = 1;
           episodes[i].number = static_cast<uint32_t>(i + 1);
           episodes[i].title = i == 0 ? "First" : "Second";
           // Both episodes share the 30-second clip, so a seek close to its end reaches the next
           // episode within a short wait.
           episodes[i].stream_url = providers().m3u.url("/clip.ts");
         }
         // Films, series and episodes go in with one call, under the playlist id returned above.
         // It has to succeed before the program starts, since the steps address the titles by
         // their place in the grid (poster:0,0).
         ASSERT_TRUE(kr::replace_vod_titles(db, *id, std::vector<kr::VodTitle>{film},
                                            std::vector<kr::SeriesTitle>{series}, episodes));
       }},
      {"the watched channel is recorded, stopped and its file played back",
       {kUntilEnd,
        {"KR_M3U", "{m3u}/list.m3u"},
        {"HOME", "{dir}"},
        {"XDG_CONFIG_HOME", "{dir}/config"},
        {"KR_TEST_STEPS",
         "until:channels;channel:0;until:picture;invoke:record;until:advanced:4;recstop:0;recplay:0;"
         "until:title:Alpha News;until:picture;playing;end"}},
       0,
       // No guide is loaded, so the recording is named after the channel.
       {"playing: * · 640×360*",
        "eof-reached: Some(\"no\")  pause: Some(\"no\")  vod: true  title: Alpha News · Alpha News · *"},
       {},
       {},
       {},
       {},
       {},
       expect_one_playable_recording},
      // The guide page keeps Enter for itself, so its full screen comes from the Watch route; Esc leaves
      // full screen whichever page is underneath.
      {"the window frame: rail, columns and menu row; full screen from the live view and from the guide",
       {kUntilEnd,
        {"KR_M3U", "{m3u}/list.m3u"},
        {"KR_TEST_STEPS",
         "until:picture;state;shot:live;key:enter;until:picture;shot:full;key:esc;rail:guide;shot:guide;full;"
         "shot:guidefull;key:esc;state;end"}},
       0,
       {"state: page=live login=false muted=false fullscreen=false *", "frame saved: {dir}/live.png (1440x900)",
        "step: key:enter", "frame saved: {dir}/full.png (1440x900)", "step: key:esc", "step: rail:guide",
        "frame saved: {dir}/guide.png (1440x900)", "frame saved: {dir}/guidefull.png (1440x900)", "step: key:esc",
        "state: page=guide login=false *fullscreen=false *"},
       {},
       {"live.png", "full.png", "guide.png", "guidefull.png"},
       {"full.png"},
       {},
       {{"live.png", 24, 600, QColor("#151518")},
        {"live.png", 34, 168, QColor("#F2F2F0")},
        {"live.png", 400, 800, QColor("#0B0B0D")},
        {"live.png", 1030, 50, QColor("#0B0B0D"), 3, true},
        {"full.png", 10, 10, QColor("#000000")},
        {"full.png", 720, 20, QColor("#000000")},
        {"guide.png", 34, 168, QColor("#151518")},
        {"guide.png", 24, 600, QColor("#151518")},
        {"guidefull.png", 10, 10, QColor("#000000")}}},
      {"nothing playing: the empty video card",
       {kUntilEnd, {"KR_M3U", "{m3u}/list.m3u"}, {"KR_TEST_STEPS", "until:channels;shot:empty;end"}},
       0,
       {"frame saved: {dir}/empty.png (1440x900)"},
       {},
       {"empty.png"},
       {},
       {},
       {{"empty.png", 900, 130, QColor("#050506")}, {"empty.png", 24, 600, QColor("#151518")}}},
  };
  return table;
}

// The parameter is a row's index and not the Scenario itself, so a failing case is reported by
// number: Scenarios/EndToEnd.Scenario/4 is the M3U link from the sign-in screen. A row put in the
// middle renumbers all the cases after it.
class EndToEnd : public testing::TestWithParam<size_t> {};

TEST_P(EndToEnd, Scenario) {
  // A folder of its own for each case, so no library, setting or picture from one scenario can
  // satisfy the checks of another.
  kr::test::TempDir dir;
  run_scenario(scenarios()[GetParam()], dir);
}

// A parental PIN made on the keypad and a backup saved with its sealed password; a second run in a fresh
// data folder restores it, and the restored account updates with its password.
TEST(EndToEndBackup, SavedThenRestoredIntoAFreshDataFolder) {
  // One folder for both runs: the second reads the backup.json that the first leaves there. Only
  // the data folder differs between them.
  kr::test::TempDir dir;
  // The order of the steps matters. The account is imported first so that there is something to
  // back up, the PIN is typed twice to make and confirm it, and the passphrase is given before
  // backup-save, which is what makes the result say "with the passwords (encrypted)". The PIN
  // steps must be echoed as hidden, never with their digits.
  const Scenario save{
      "save",
      {kUntilEnd,
       {"KR_TEST_ADD", "xtream|{xtream}|demo|{secret}"},
       {"KR_TEST_BACKUP_PATH", "{dir}/backup.json"},
       {"KR_TEST_STEPS",
        "until:imported;import;invoke:parental-create;pin:1234;pin:1234;state;pass:a long passphrase;"
        "invoke:backup-save;backup;end"}},
      0,
      {"import: failed=false Ready: 4 channels*", "step: pin:(hidden)", "step: pin:(hidden)", "state: page=live *",
       "backup: error=false Saved to {dir}/backup.json, with the passwords (encrypted)"},
      {},
      {"shot.png"}};
  run_scenario(save, dir);
  // Stops here if nothing was saved, as the second run would then fail for a reason that has
  // nothing to do with restoring.
  ASSERT_TRUE(std::filesystem::exists(dir.path() / "backup.json"));
  // No KR_TEST_ADD is set, so the account can come only from the backup. The first state line must
  // show the sign-in screen, which proves that the folder starts empty, and the last must not.
  // "Ready: 4 channels" after the restore means that the password came back intact, because the
  // panel refuses a wrong one.
  const Scenario restore{
      "restore",
      {kUntilEnd,
       {"KR_DATA_DIR", "{dir}/fresh"},
       {"KR_TEST_BACKUP_PATH", "{dir}/backup.json"},
       {"KR_TEST_STEPS",
        "state;pass:a long passphrase;invoke:backup-pick;invoke:backup-restore;until:backup;backup;"
        "until:imported;import;state;end"}},
      0,
      {"state: page=live login=true *", "backup: error=false Restored 1 playlist. Downloading its channels…",
       "import: failed=false Ready: 4 channels*", "state: page=live login=false *"},
      {},
      {"shot.png"}};
  run_scenario(restore, dir);
}

// A backup saved without a passphrase carries no secret: on a fresh computer the panel says so before
// Restore, and the playlist's editor takes it again (an account's user name and password, a portal's MAC
// address, an M3U account link); the playlist then updates and plays, with the favourite the backup brought
// back still there.
struct SecretRoad {
  // Used only for the trace that names the road in a failure message.
  const char* name;
  std::map<std::string, std::string> save_env;  // empty: the backup is written by hand instead
  std::string restore_note;                     // what the panel says is to be typed
  std::string restored;                         // what follows "its" in "Restored 1 playlist (its …)"
  std::string row;                              // the update's sentence, after the playlist's name
  std::string asked;                            // the editor's line, after the playlist's name
  std::string typed;                            // plsignin's argument
  // The start of the import sentence, expected both when the backup is saved and after the secret
  // is typed again. It is also the text the steps wait for on the screen.
  std::string channels;                         // "Ready: 4 channels"
  // The complete output line with its "account: " prefix, unlike `asked`, which gets that prefix
  // where the restore scenario is built.
  std::string account_after;
  // What the library's username column must hold at the end: the user name for an account, the MAC
  // address for a portal, and empty for a link.
  std::string username;
};

// Each road goes through the same stages: get a backup without secrets, restore it into an empty
// data folder, see the update fail with a sentence that says what to type, type it, and play. The
// library file is then opened to check what was stored.
TEST(EndToEndBackup, RestoredWithoutPasswordsTheEditorTakesThemAgain) {
  // There is no `pass:` step, which is what leaves the passwords out of the backup. The favourite
  // is set once the channel plays, so the backup carries one mark to look for after the restore.
  // The portal road puts its addportal step in front of these.
  const std::string saved_steps =
      "until:imported;import;channel:0;until:picture;invoke:favourite;invoke:backup-save;"
      "backup;end";
  // The panel's password, percent-encoded as a link carries it.
  const std::string encoded = "s3cr%2Ft%3F%23%25%26pw";
  // The “*” inside the sentences stands for a playlist name that the test does not fix. The link
  // road has to type the encoded password: in a raw one, the & would begin another query parameter
  // and the # would end the query.
  const SecretRoad roads[] = {
      {"an Xtream account",
       {{"KR_TEST_ADD", "xtream|{xtream}|demo|{secret}"}, {"KR_TEST_STEPS", saved_steps}},
       "the username and password of “*”",
       "Xtream username and password were not in the backup: type them in the playlist's editor",
       "The password for “*” is not saved on this computer: open Options on the playlist and type its username and "
       "password there.",
       "The password for “*” is not saved on this computer: type the username and password below and press Sign in.",
       "demo|{secret}",
       "Ready: 4 channels",
       "account: Active · *",
       "demo"},
      {"a portal",
       {{"KR_TEST_STEPS", "addportal:{portal}/c/,{mac};" + saved_steps}},
       "the MAC address of “*”",
       "MAC address was not in the backup: type it in the playlist's editor",
       "The MAC address of “*” is not saved on this computer: open Options on the playlist and type it there.",
       "The MAC address of “*” is not saved on this computer: type it below and press Sign in.",
       "{mac}|SN-E2E|",
       "Ready: 3 channels",
       "account: Active · *",
       kMac},
      // Another device's backup of an M3U account link, masked.
      {"an M3U account link",
       {},
       "the playlist link of “Links”",
       "playlist link was not in the backup: type it in the playlist's editor",
       "The playlist link of “Links” is not saved on this computer: open Options on the playlist and type it there.",
       "The playlist link of “Links” is not saved on this computer: type it below and press Sign in.",
       "{xtream}/get.php?username=demo&password=" + encoded + "&type=m3u_plus",
       "Ready: 4 channels",
       "account: Active · *",
       ""},
  };
  for (const SecretRoad& road : roads) {
    // Adds the road's name to each failure inside this pass of the loop, including those raised
    // within run_scenario, which otherwise look the same for every road.
    SCOPED_TRACE(road.name);
    // Made inside the loop, so that each road has its own backup.json and its own empty data
    // folder.
    kr::test::TempDir dir;
    if (!road.save_env.empty()) {
      // Not const, because the road's own switches are merged in below. The base holds no
      // KR_TEST_STEPS, so a road that saves must bring its own.
      Scenario save{"save without a passphrase",
                    {kUntilEnd, {"KR_TEST_BACKUP_PATH", "{dir}/backup.json"}},
                    0,
                    {"import: failed=false " + road.channels + "*",
                     "backup: error=false Saved to {dir}/backup.json, without the passwords"},
                    {},
                    {"shot.png"}};
      // Assignment through [] adds a switch or replaces one already in the base, so a road's value
      // wins over the common one.
      for (const auto& [key, value] : road.save_env) save.env[key] = value;
      run_scenario(save, dir);
    } else {
      // Both credentials in the link are masked with asterisks and encryptedCredentials is null,
      // so nothing in the file can sign in. Only the panel's address is filled in, by expand().
      // The stream is a temporary and closes at the end of this statement, so the file is complete
      // before the program reads it.
      std::ofstream(dir.path() / "backup.json") << providers().expand(
          R"({"format":"korvante-backup","schemaVersion":2,"playlists":[{"key":0,"type":"M3U","name":"Links",)"
          R"("url":"{xtream}/get.php?username=***&password=***&type=m3u_plus","position":0}],"profiles":[],)"
          R"("encryptedCredentials":null})");
    }
    // A fresh computer's data folder beside the one that saved the backup.
    const std::string data = road.save_env.empty() ? "data" : "fresh";
    // The first wait for `backup` is for the picked file, so that restorewarning has a text to
    // print; the second is for the restore itself. The first import is expected to fail, as the
    // secret is not there yet, and the wait for "open Options on the playlist" holds the steps
    // until that sentence is on screen. The editor is then opened, plsignin passes the typed
    // secret, and a second import must succeed. The echo of that step must show (hidden) in place
    // of the secret.
    const Scenario restore{
        "restore and type the secret again",
        {kUntilEnd,
         {"KR_DATA_DIR", "{dir}/" + data},
         {"KR_TEST_BACKUP_PATH", "{dir}/backup.json"},
         {"KR_TEST_STEPS",
          "invoke:backup-pick;until:backup;restorewarning;invoke:backup-restore;until:backup;backup;"
          "until:text:open Options on the playlist;import;state;plopen:0;until:text:below and press Sign in;account;"
          "shot:editor;plsignin:" +
              road.typed + ";until:text:" + road.channels +
              ";import;account;rail:live;channel:0;until:picture;"
              "shot:playing;end"}},
        0,
        {"restore: This replaces the playlists, profiles, favourites and history on this computer with the backup's 1 "
         "playlist: *. Recordings stay. This backup was saved without a passphrase, so it carries no passwords: after "
         "the restore, type " +
             road.restore_note + " again in its playlist editor (Settings › Playlists).",
         "backup: error=false Restored 1 playlist (its " + road.restored + "). Downloading its channels…",
         "import: failed=true " + road.row + " Its favourites, locks and hidden items stay.",
         "state: page=settings login=false *", "step: plopen:0", "account: " + road.asked,
         "frame saved: {dir}/editor.png (1440x900)", "step: plsignin:(hidden)",
         "import: failed=false " + road.channels + "*", road.account_after,
         "frame saved: {dir}/playing.png (1440x900)"},
        {},
        {"editor.png", "playing.png"},
        {"playing.png"}};
    run_scenario(restore, dir);
    // Opened only after run_scenario returns, when the program has ended, and from the same `data`
    // folder that KR_DATA_DIR named.
    auto db = kr::open_database(dir.path() / data / "library.db");
    // An ASSERT here leaves the whole test, so the remaining roads are not run after such a
    // failure.
    ASSERT_TRUE(db);
    auto playlists = kr::list_playlists(*db);
    ASSERT_TRUE(playlists);
    // Must hold before front() is used, as that is undefined on an empty list. It also shows that
    // signing in again updated the restored playlist and did not add a second one.
    ASSERT_EQ(playlists->size(), 1u);
    // A missing user name and an empty one count as the same, which is what the link road expects.
    EXPECT_EQ(playlists->front().username.value_or(""), road.username);
    if (road.save_env.empty()) {
      // The stored link keeps the user name and the type but has lost its password parameter,
      // although the full link was typed. The secret must not be readable in the library's
      // playlist row.
      EXPECT_EQ(playlists->front().url, providers().expand("{xtream}/get.php?username=demo&type=m3u_plus"));
      // The hand-written backup holds no favourite, so the check below applies only to the roads
      // that saved one.
      continue;
    }
    auto favourites = kr::list_favorite_refs(*db, 1, kr::kMarkChannel);
    ASSERT_TRUE(favourites);
    // The mark has passed through the backup, the failed update and the successful one. None would
    // mean that an update dropped it, and two that it was restored twice.
    EXPECT_EQ(favourites->size(), 1u) << "the restored favourite stays";
  }
}

// Range leaves out its end, so the 16 rows give the indices 0 to 15. The size is read from the
// table, so a new row is run without a change here.
INSTANTIATE_TEST_SUITE_P(Scenarios, EndToEnd, testing::Range<size_t>(0, scenarios().size()));

}  // namespace
