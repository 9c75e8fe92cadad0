// The add-playlist form (checks, tidying, names, the account link on the M3U tab) and the handler of the
// playlist job's events on the window.
#include <gtest/gtest.h>

#include <QDir>

#include "db/channels.h"
#include "playlists/playlist_form.h"
#include "playlists/test_playlist_fixture.h"
#include "support/http_server.h"

namespace kr {
namespace {

using test::PlaylistUiTest;

// Checks the add-playlist form by two routes: read_playlist_form called directly, with its request
// inspected without a window or library, and submit() on the fixture's window, where a real job
// may follow. The events of a job are then handed straight to the installed hook, so what the
// handler does to the library, the saved passwords and the window can be seen without a download.
// Where a test loops over cases, they share one window and one library, so what one case leaves
// behind has to be reset before the next.
struct FormCase {
  const char* kind;
  const char* name;
  const char* address;
  const char* second;
  const char* third;
  const char* fourth;
  const char* refusal;
};

class PlaylistForm : public PlaylistUiTest {};

TEST_F(PlaylistForm, RefusedFormsSayWhyAndStartNothing) {
  // Blank and quote-only fields count as empty: an address of two spaces and a user name of two
  // quotes get the same refusal as a missing password. The MAC rows cover dashes for colons, a
  // missing last digit, a G that is no hex digit and a seventh pair. The link rows cover another
  // scheme, a single slash after http: and nothing at all.
  const FormCase cases[] = {
      {"xtream", "", "http://tv.example", "bob", "", "", "Fill in the server address, username and password."},
      {"xtream", "", "  ", "bob", "pw", "", "Fill in the server address, username and password."},
      {"xtream", "", "http://tv.example", " \"\" ", "pw", "", "Fill in the server address, username and password."},
      {"stalker", "", "http://portal.example", "", "", "", "Fill in the portal address and the MAC address."},
      {"stalker", "", "", "00:1A:79:12:34:56", "", "", "Fill in the portal address and the MAC address."},
      {"stalker", "", "http://p", "00-1A-79-12-34-56", "", "", "The MAC address must look like 00:1A:79:12:34:56."},
      {"stalker", "", "http://p", "00:1A:79:12:34:5", "", "", "The MAC address must look like 00:1A:79:12:34:56."},
      {"stalker", "", "http://p", "00:1A:79:12:34:5G", "", "", "The MAC address must look like 00:1A:79:12:34:56."},
      {"stalker", "", "http://p", "00:1A:79:12:34:56:78", "", "", "The MAC address must look like 00:1A:79:12:34:56."},
      {"m3u", "", "", "", "", "ftp://tv.example/list.m3u", "The playlist link starts with http:// or https://."},
      {"m3u", "", "", "", "", "http:/tv.example/list.m3u", "The playlist link starts with http:// or https://."},
      {"m3u", "", "", "", "", "", "The playlist link starts with http:// or https://."},
  };
  for (const FormCase& c : cases) {
    // Raised by hand before each submit, so that finding it down afterwards shows the refusal
    // cleared it, not that it was never set.
    window_.set_update_running(true);
    submit(c.kind, c.name, c.address, c.second, c.third, c.fourth);
    EXPECT_EQ(status(), c.refusal) << c.kind << " " << c.address << " " << c.second << " " << c.fourth;
    EXPECT_TRUE(window_.get_update_failed());
    EXPECT_FALSE(window_.get_update_running());
    EXPECT_EQ(playlist_jobs_running(*modules_.playlists), 0u);
  }
}

TEST(PlaylistFormFields, TidyingKeepsPasswordBlanksAndTrimsUserNameQuotes) {
  // The user name sits in curly quotes and the name ends in a no-break space, so tidying has to
  // know more than the ASCII blanks and quotes. It works on the ends: the straight quote inside
  // the user name stays.
  auto xtream = read_playlist_form("xtream", "  My TV \u00A0", " \"http://tv.example:8080\" ", " \u201Cbob\"s\u201D ",
                                   " pass word ", "");
  ASSERT_TRUE(xtream) << xtream.error();
  EXPECT_EQ(xtream->name, "My TV");
  const auto& x = std::get<jobs::XtreamSource>(xtream->source);
  EXPECT_EQ(x.server, "http://tv.example:8080");
  EXPECT_EQ(x.username, "bob\"s");  // inner characters kept
  // A blank can be part of a password, so both the source and the secret get it exactly as typed.
  // Trimming it would send a different password from the one entered.
  EXPECT_EQ(x.password, " pass word ");
  EXPECT_EQ(xtream->secret, std::optional<std::string>(" pass word "));
  EXPECT_FALSE(x.fallback_link);

  auto portal = read_playlist_form("stalker", "", " http://portal.example/c/ ", " 00:1a:79:ab:cd:ef ", "  SN123  ",
                                   " \"dev 1\" ");
  ASSERT_TRUE(portal) << portal.error();
  const auto& p = std::get<jobs::StalkerSource>(portal->source);
  // A MAC address typed in lower case is accepted and turned into upper case, so the same box has
  // one spelling.
  EXPECT_EQ(p.mac, "00:1A:79:AB:CD:EF");
  EXPECT_EQ(p.device.serial, "SN123");
  EXPECT_EQ(p.device.device_id, "dev1");  // the fourth field goes through the form clean-up
  // For a portal the secret is no password but the device details as JSON, built from the tidied
  // serial and device id.
  EXPECT_EQ(portal->secret, device_to_json(p.device));
}

TEST(PlaylistFormFields, PortalWithoutSerialOrDeviceKeepsNoSecret) {
  auto portal = read_playlist_form("stalker", "Box", "http://portal.example", "00:1A:79:12:34:56", " ", "");
  ASSERT_TRUE(portal);
  // A serial of one blank counts as not given. With neither detail there is nothing to keep, so
  // the secret must be absent rather than JSON with empty fields.
  EXPECT_FALSE(portal->secret);
}

TEST(PlaylistFormFields, UnnamedPlaylistsAreNamedAfterTheHost) {
  const std::tuple<const char*, const char*, const char*, const char*> cases[] = {
      // kind, address, link, name
      {"xtream", "mytv:8080", "", "mytv"},
      {"xtream", "http://tv.example:8080/panel/", "", "tv.example"},
      {"xtream", "https://tv.example?x=1", "", "tv.example"},
      {"xtream", "http://:8080/", "", "Playlist"},
      {"m3u", "", "https://", "Playlist"},
      {"m3u", "", "https://lists.example/my.m3u", "lists.example"},
      {"m3u", "", "http://u:p@lists.example:8000/get.php?x=1", "lists.example"},
      {"m3u", "", "http://u@lists.example/a@b.m3u", "lists.example"},
      // A kind that is not "m3u" exactly is read as M3U but named after the address field.
      {"M3U", "", "https://lists.example/my.m3u", "Playlist"},
  };
  for (const auto& [kind, address, link, name] : cases) {
    // The name argument is empty in each case, so the host has to supply it. The user name and
    // password are there for the account rows, which would be refused without them.
    auto request = read_playlist_form(kind, "", address, "user", "pass", link);
    ASSERT_TRUE(request) << kind << " " << address << link << ": " << request.error();
    EXPECT_EQ(request->name, name) << kind << " " << address << link;
  }
}

// A playlist file on this computer goes on the M3U tab by its path or its file link, named after the file.
TEST(PlaylistFormFields, APlaylistFileIsTakenByItsPathOrItsLink) {
  // The tilde stands for the home folder of whoever runs the test, so the expected link is put
  // together at run time.
  const std::string home = QDir::homePath().toStdString();
  // The three spellings end as a file link with the blank written as %20. A link that is already
  // escaped must not be escaped again, which would turn %20 into %2520.
  const std::pair<const char*, std::string> cases[] = {
      {" /srv/tv/my list.m3u ", "file:///srv/tv/my%20list.m3u"},
      {"file:///srv/tv/my%20list.m3u", "file:///srv/tv/my%20list.m3u"},
      {"~/tv/my list.m3u", "file://" + home + "/tv/my%20list.m3u"},
  };
  for (const auto& [typed, link] : cases) {
    auto request = read_playlist_form("m3u", "", "", "", "", typed);
    ASSERT_TRUE(request) << typed << ": " << request.error();
    EXPECT_EQ(std::get<jobs::M3uSource>(request->source).url, link) << typed;
    // The name is taken from the unescaped file name without its ending: my%20list.m3u gives my
    // list.
    EXPECT_EQ(request->name, "my list") << typed;
    EXPECT_EQ(request->secret, std::nullopt);
  }
}

TEST(PlaylistFormFields, AccountLinkOnTheM3uTabBecomesAnAccountWhoseFallbackHasNoPassword) {
  auto request =
      read_playlist_form("m3u", "", "", "", "", "http://tv.example:8080/get.php?username=bob&password=s3cret&type=m3u");
  ASSERT_TRUE(request);
  // get_if gives null when the link stayed a plain M3U source, so the pointer is asserted before
  // the fields are read through it.
  const auto* x = std::get_if<jobs::XtreamSource>(&request->source);
  ASSERT_NE(x, nullptr);
  // The link is split up: scheme, host and port make the server, and the two query values make the
  // user name and the password.
  EXPECT_EQ(x->server, "http://tv.example:8080");
  EXPECT_EQ(x->username, "bob");
  EXPECT_EQ(x->password, "s3cret");
  ASSERT_TRUE(x->fallback_link);
  // The fallback link goes into the library if the account route fails, so it must not carry the
  // password. Looking for the user name as well keeps an empty or cut-off link from passing.
  EXPECT_EQ(x->fallback_link->find("s3cret"), std::string::npos) << *x->fallback_link;
  EXPECT_NE(x->fallback_link->find("get.php?username=bob"), std::string::npos) << *x->fallback_link;
  EXPECT_EQ(request->secret, std::optional<std::string>("s3cret"));
  EXPECT_EQ(request->name, "tv.example");

  // Any other link stays an M3U link; a password in it is a secret to keep apart all the same.
  auto plain = read_playlist_form("m3u", "", "", "", "", "http://tv.example/list.m3u?password=x");
  ASSERT_TRUE(plain);
  EXPECT_TRUE(std::holds_alternative<jobs::M3uSource>(plain->source));
  EXPECT_EQ(plain->secret, std::optional<std::string>("x"));
  auto bare = read_playlist_form("m3u", "", "", "", "", "http://tv.example/list.m3u");
  ASSERT_TRUE(bare);
  EXPECT_FALSE(bare->secret);
}

// A plain link with its password, added on the M3U tab: it is fetched with the password, which goes to the
// credential store, and the library keeps the link with "***" in its place.
TEST_F(PlaylistForm, APlainLinksPasswordGoesToTheCredentialStore) {
  test::HttpServer server;
  server.route("/list.m3u", test::Reply::text("#EXTM3U\n#EXTINF:-1,One\nhttp://s.test/1.ts\n", "audio/x-mpegurl"));
  submit("m3u", "", "", "", "", server.url("/list.m3u?username=u&password=s3cret-pw"));
  ASSERT_TRUE(wait_for_jobs());
  // Only the start is compared, as the text goes on with a note about the TV guide. The entry has
  // no group-title, hence 0 groups.
  EXPECT_TRUE(status().starts_with("Ready: 1 channel in 0 groups.")) << status();
  ASSERT_EQ(playlists().size(), 1u);
  EXPECT_EQ(playlists()[0].url, server.url("/list.m3u?username=u&password=***"));
  EXPECT_EQ(get_playlist_password(playlists()[0].id), std::optional<std::string>("s3cret-pw"));
  // One request, and it carried the real password: the stars are for the stored link, not for the
  // fetch.
  ASSERT_EQ(server.request_count("/list.m3u"), 1u);
  EXPECT_EQ(server.requests()[0].param("password"), "s3cret-pw");
}

// ---- the job's events ----

class PlaylistJobEvents : public PlaylistUiTest {
 protected:
  // Keys, names and positions count up from 0, so the rows are distinct and Channel 0 comes first.
  // With n at 0 an empty list is stored, which the case without channels relies on.
  void add_channels(int64_t playlist, int n) {
    std::vector<Channel> channels;
    for (int i = 0; i < n; ++i) {
      Channel c;
      c.playlist_id = playlist;
      c.source_key = "k" + std::to_string(i);
      c.name = "Channel " + std::to_string(i);
      c.stream_url = "http://127.0.0.1:1/live/" + std::to_string(i) + ".ts";
      c.position = static_cast<uint32_t>(i);
      channels.push_back(c);
    }
    auto s = state_->write();
    // A failing ASSERT leaves this helper and not the test that called it; it also needs the
    // helper to return void.
    ASSERT_TRUE(replace_channels(s->db, playlist, channels));
  }
  // Counts loadfile commands alone, so other commands sent to the player do not matter. An empty
  // command is ruled out before its first word is read, and each comparison adds 0 or 1.
  size_t loads() const {
    size_t n = 0;
    for (const auto& c : player_->commands) n += !c.empty() && c[0] == "loadfile";
    return n;
  }
};

TEST_F(PlaylistJobEvents, CreatedSavesTheFormsSecretAndPlainDropsIt) {
  const int64_t a = add_row("A", PlaylistKind::Xtream, "http://a.example", "bob");
  const int64_t b = add_row("B", PlaylistKind::M3U, "http://b.example/list.m3u");
  // With the second field false the secret is saved under the row's id. With true it is dropped
  // although the event carries one, so nothing may be stored for b.
  event(job_events::Created{a, false, "pw-a"});
  EXPECT_EQ(get_playlist_password(a), std::optional<std::string>("pw-a"));
  event(job_events::Created{b, true, "pw-b"});
  EXPECT_FALSE(get_playlist_password(b));
}

TEST_F(PlaylistJobEvents, AFailureTakesBackOnlyThePlaylistAddedOnTheSignInScreen) {
  struct Case {
    bool added_on_sign_in;
    size_t rows_left;
  };
  for (const Case c : {Case{true, 0}, Case{false, 1}}) {
    const int64_t id = add_row("First", PlaylistKind::Xtream, "http://a.example", "bob");
    // Created comes first, as in a real job, so there is a saved password that the failure can
    // take back or leave.
    event(job_events::Created{id, false, "pw"});
    ASSERT_EQ(get_playlist_password(id), std::optional<std::string>("pw"));
    // The second field of Failed names the row to take back. Without an id, both the row and its
    // password stay.
    event(job_events::Failed{QStringLiteral("The provider refused the username or password."),
                             c.added_on_sign_in ? std::optional<int64_t>(id) : std::nullopt});
    EXPECT_EQ(playlists().size(), c.rows_left) << c.added_on_sign_in;
    EXPECT_EQ(get_playlist_password(id).has_value(), c.rows_left == 1) << c.added_on_sign_in;
    EXPECT_EQ(status(), "The provider refused the username or password.");
    EXPECT_TRUE(window_.get_update_failed());
    EXPECT_FALSE(window_.get_update_running());
    // The case that keeps its row would spoil the count of a case after it. The loop walks a copy
    // of the list, so removing rows does not disturb it.
    for (const Playlist& p : playlists()) ASSERT_TRUE(remove_playlist(state_->write()->db, p.id));
  }
}

TEST_F(PlaylistJobEvents, DoneTunesTheFirstChannelOnlyWhenNothingPlays) {
  struct Case {
    bool playing;
    int channels;
    size_t loads;
  };
  // Three channels and nothing playing give one load; a channel already playing is left alone; an
  // empty playlist has no first channel to tune.
  const Case cases[] = {{false, 3, 1}, {true, 3, 0}, {false, 0, 0}};
  for (const Case& c : cases) {
    {
      // The inner block ends this hold on the state before add_row and the event need it for
      // themselves.
      auto s = state_->write();
      const auto rows = list_playlists(s->db);
      ASSERT_TRUE(rows);
      for (const Playlist& p : *rows) ASSERT_TRUE(remove_playlist(s->db, p.id));
      // The second case leaves Elsewhere as the current channel. Without this reset the empty
      // playlist would cause no load for the wrong reason.
      s->current_channel.reset();
      s->channel_index.reset();
    }
    // loads() counts from the last clear: the first case's loadfile would otherwise turn up in the
    // second, which expects 0.
    player_->commands.clear();
    const int64_t id = add_row("P", PlaylistKind::M3U, "http://p.example/list.m3u");
    add_channels(id, c.channels);
    if (c.playing) {
      Channel other;
      other.playlist_id = 99;
      other.source_key = "x";
      other.name = "Elsewhere";
      state_->write()->current_channel = other;
    }
    // The window starts as the opposite of what Done must leave: sign-in screen up, another page,
    // form open. Done has to change all three even when there is no channel to tune.
    window_.set_sign_in_needed(true);
    window_.set_current_page(QStringLiteral("settings"));
    window_.set_add_playlist_open(true);
    // Done brings its text ready-made, so the status says 3 channels in the empty case too. What
    // was really loaded is checked through channels_shown.
    event(job_events::Done{QStringLiteral("Ready: 3 channels in 0 groups."), id});
    // The lists are read again on a worker, and the first channel tuned once they are in.
    wait_for_jobs();
    EXPECT_EQ(loads(), c.loads) << c.playing << " " << c.channels;
    EXPECT_EQ(state_->read()->channels_shown->size(), static_cast<size_t>(c.channels));
    EXPECT_EQ(status(), "Ready: 3 channels in 0 groups.");
    EXPECT_FALSE(window_.get_update_running());
    EXPECT_FALSE(window_.get_update_failed());
    EXPECT_FALSE(window_.get_sign_in_needed());
    EXPECT_FALSE(window_.get_add_playlist_open());
    EXPECT_EQ(window_.get_current_page(), QStringLiteral("live"));
  }
}

TEST_F(PlaylistJobEvents, StepShowsProgress) {
  // A failure is set beforehand because a step has to clear it as well as raise the running flag.
  window_.set_update_failed(true);
  event(job_events::Step{QStringLiteral("Downloading the channel list…")});
  EXPECT_EQ(status(), "Downloading the channel list…");
  EXPECT_TRUE(window_.get_update_running());
  EXPECT_FALSE(window_.get_update_failed());
}

}  // namespace
}  // namespace kr
