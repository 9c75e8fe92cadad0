#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "providers/provider.h"
#include "stalker/device.h"

namespace kr {
namespace {

Playlist playlist_of(PlaylistKind kind, std::optional<std::string> username) {
  Playlist p;
  p.id = 7;
  p.kind = kind;
  p.url = "http://provider.test:8080/get.php?username=u&password=***";
  p.username = std::move(username);
  return p;
}

TEST(Providers, EveryKindHasOneEntryThatAnswersEveryQuestion) {
  std::set<PlaylistKind> seen;
  for (const Provider& p : providers()) {
    SCOPED_TRACE(std::string(playlist_kind_text(p.kind)));
    EXPECT_TRUE(seen.insert(p.kind).second);
    EXPECT_EQ(&provider(p.kind), &p);
    // The stored kind text reads back as this kind.
    EXPECT_EQ(playlist_kind_from_text(playlist_kind_text(p.kind)), p.kind);
    for (std::string_view text :
         {p.label, p.report_word, p.secret_subject, p.secret_name, p.type_in_options, p.checking})
      EXPECT_FALSE(text.empty());
    ASSERT_NE(p.job_source, nullptr);
    ASSERT_NE(p.backup_item, nullptr);
    ASSERT_NE(p.check_sign_in, nullptr);
    ASSERT_NE(p.read_form, nullptr);
    ASSERT_NE(p.sync_identity, nullptr);
    ASSERT_NE(p.takes, nullptr);
    ASSERT_NE(p.secrets, nullptr);
    ASSERT_NE(p.update, nullptr);
    // The editor opens the add form's tab of the kind.
    EXPECT_EQ(&provider_of_form(p.form_kind), &p);
    for (std::string_view text : {p.form_label, p.form_fields, p.form_note, p.sign_in_again})
      EXPECT_FALSE(text.empty());
    for (const void* call : {(const void*)p.stream_address, (const void*)p.series_episodes, (const void*)p.reachable,
                             (const void*)p.kept_sign_in, (const void*)p.masked_words, (const void*)p.check_asks_secret,
                             (const void*)p.account_to_check})
      EXPECT_NE(call, nullptr);
    // A kind asks through a session exactly when its references are asked of its provider.
    EXPECT_EQ(p.session != nullptr, p.road == StreamRoad::Portal);
  }
  // The add form's tabs, in the table's order.
  std::vector<std::string_view> tabs;
  for (const Provider& p : providers()) tabs.push_back(p.form_label);
  EXPECT_EQ(tabs, (std::vector<std::string_view>{"Xtream Codes", "M3U link", "Stalker portal"}));
  for (PlaylistKind kind : {PlaylistKind::M3U, PlaylistKind::Xtream, PlaylistKind::Stalker})
    EXPECT_TRUE(seen.contains(kind));
  EXPECT_EQ(&provider_of_form("M3U"), &provider(PlaylistKind::M3U));
}

// The identity peers derive their keys from, as each kind writes it; a secret is asked only where it is written.
TEST(Providers, EachKindWritesItsSyncIdentity) {
  const struct {
    PlaylistKind kind;
    std::string url;
    std::optional<std::string> username;
    std::optional<std::string> secret;
    std::optional<std::string> identity;
  } cases[] = {
      {PlaylistKind::M3U, "HTTP://Box:80/list/", std::nullopt, std::nullopt, "m3u\nhttp://box:80/list"},
      {PlaylistKind::M3U, "http://box/l?password=***", std::nullopt, "a b", "m3u\nhttp://box:80/l?password=a%20b"},
      {PlaylistKind::M3U, "box/list", std::nullopt, std::nullopt, std::nullopt},
      {PlaylistKind::Xtream, "http://a", "user ", "pw", "xtream\nuser \npw"},
      {PlaylistKind::Xtream, "http://a", "   ", "pw", std::nullopt},
      {PlaylistKind::Xtream, "http://a", "user", std::nullopt, std::nullopt},
      {PlaylistKind::Xtream, "http://a", "user", " ", std::nullopt},
      {PlaylistKind::Stalker, "http://portal/c/", " 00:1a:79:ab:cd:ef ", "{\"sn\":\"1\"}",
       "stalker\nhttp://portal:80/c\n00:1A:79:AB:CD:EF"},
      {PlaylistKind::Stalker, "http://portal/c/", "  ", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    Playlist p = playlist_of(c.kind, c.username);
    p.url = c.url;
    bool asked = false;
    EXPECT_EQ(provider(c.kind).sync_identity(p,
                                             [&] {
                                               asked = true;
                                               return c.secret;
                                             }),
              c.identity);
    if (c.kind == PlaylistKind::Stalker) {
      EXPECT_FALSE(asked);
    }
  }
}

// The texts no sentence of a kind's update or sign-in may show.
TEST(Providers, EachKindNamesTheSecretsOfItsRequest) {
  Device device;
  device.serial = "SN12345";
  device.device_id = "DID6789";
  const struct {
    jobs::JobSource source;
    std::vector<std::string> secrets;
  } cases[] = {
      {jobs::M3uSource{"http://h/l.m3u?username=anna&password=pw123", "saved"}, {"saved", "pw123"}},
      {jobs::XtreamSource{"http://h", "anna", "pass1", "http://h/get.php?username=anna&password=fbpass1"},
       {"pass1", "fbpass1"}},
      {jobs::StalkerSource{"http://h/c/", " 00:1a:79:00:00:01 ", device},
       {"00:1a:79:00:00:01", "00:1A:79:00:00:01", "SN12345", "DID6789"}},
  };
  for (const auto& c : cases) {
    const Provider& kind = provider_of(c.source);
    SCOPED_TRACE(std::string(kind.label));
    EXPECT_TRUE(kind.takes(c.source));
    const std::vector<std::string> secrets = kind.secrets(c.source);
    for (const std::string& secret : c.secrets)
      EXPECT_NE(std::find(secrets.begin(), secrets.end(), secret), secrets.end()) << secret;
  }
}

// The references a kind's readers store take the road its entry names.
TEST(Providers, AKindsReferencesTakeItsRoad) {
  const struct {
    PlaylistKind kind;
    std::string_view ref;
  } cases[] = {
      {PlaylistKind::M3U, "http://host/live/1.ts"},
      {PlaylistKind::Xtream, "xtream:live:12"},
      {PlaylistKind::Xtream, "xtream:movie:3.mkv"},
      {PlaylistKind::Stalker, "stalker-itv:ffrt http://localhost/ch/1"},
      {PlaylistKind::Stalker, "stalker-vod:/media/7.mpg"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.ref));
    EXPECT_EQ(StreamRef::read(c.ref).road(), provider(c.kind).road);
    EXPECT_EQ(&provider_of(StreamRef::read(c.ref)), &provider(c.kind));
  }
}

// What the UI thread makes of a reference at once: an account's address once its password is known, a link's
// address as it is; a portal's is asked on a worker.
TEST(Providers, AReferencesAddressIsBuiltByItsKind) {
  const Playlist account = playlist_of(PlaylistKind::Xtream, "an n");
  const struct {
    std::string_view ref;
    std::optional<std::string> secret;
    std::optional<std::string> address;
  } cases[] = {
      {"xtream:live:12", "p/w", "http://provider.test:8080/live/an%20n/p%2Fw/12.ts"},
      {"xtream:movie:3.mkv", "pw", "http://provider.test:8080/movie/an%20n/pw/3.mkv"},
      {"xtream:live:12", std::nullopt, std::nullopt},
      {"http://host/live/1.ts", std::nullopt, "http://host/live/1.ts"},
      {"stalker-itv:ffrt http://localhost/ch/1", "{}", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.ref));
    const StreamRef ref = StreamRef::read(c.ref);
    EXPECT_EQ(provider_of(ref).stream_address(ref, account, c.secret), c.address);
  }
}

// The editor checks an account, or the account an account link names; a plain link and a box have none.
TEST(Providers, TheEditorChecksTheAccountItsKindSignsInTo) {
  Playlist account = playlist_of(PlaylistKind::Xtream, "ann");
  account.url = "http://panel.test:8080";
  Playlist link = playlist_of(PlaylistKind::M3U, std::nullopt);
  link.url = "http://provider.test:8080/get.php?username=u&type=m3u_plus";  // kept without its password
  Playlist plain = playlist_of(PlaylistKind::M3U, std::nullopt);
  plain.url = "http://cdn.test/list.m3u";
  const Playlist box = playlist_of(PlaylistKind::Stalker, "00:1A:79:00:00:01");
  const struct {
    const Playlist* playlist;
    std::optional<std::string> secret;
    std::optional<std::string> server;  // of the account checked
    std::string password;
  } cases[] = {
      {&account, "pw", "http://panel.test:8080", "pw"},
      {&account, std::nullopt, std::nullopt, ""},
      {&account, "", std::nullopt, ""},
      {&link, "pw", "http://provider.test:8080", "pw"},
      {&plain, "pw", std::nullopt, ""},
      {&box, "{}", std::nullopt, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.playlist->url + " " + c.secret.value_or("-"));
    const auto check = provider(c.playlist->kind).account_to_check(*c.playlist, c.secret);
    ASSERT_EQ(check.has_value(), c.server.has_value());
    if (!check) continue;
    EXPECT_EQ(check->server, *c.server);
    EXPECT_EQ(check->password, c.password);
  }
  // An account link that still holds its password needs nothing of the credential store.
  Playlist whole = link;
  whole.url = "http://provider.test:8080/get.php?username=u&password=p";
  EXPECT_FALSE(provider(PlaylistKind::M3U).check_asks_secret(whole));
  EXPECT_TRUE(provider(PlaylistKind::M3U).check_asks_secret(plain));
  EXPECT_TRUE(provider(PlaylistKind::Xtream).check_asks_secret(account));
}

// Signing in again from the editor keeps the user name, the link and the secret where the edited kind keeps them.
TEST(Providers, SigningInAgainKeepsWhatTheEditedKindKeeps) {
  const Provider& link = provider(PlaylistKind::M3U);
  const Provider& account = provider(PlaylistKind::Xtream);
  const Provider& portal = provider(PlaylistKind::Stalker);
  const struct {
    FormRequest request;
    const Provider* edited;
    KeptSignIn kept;
  } cases[] = {
      {{jobs::XtreamSource{"http://h", "ann", "pw", std::nullopt}, "pw"}, &account, {"ann", std::nullopt, "pw"}},
      // An account link typed for an M3U playlist stays an M3U link.
      {{jobs::XtreamSource{"http://h", "ann", "pw", "http://h/get.php?username=ann"}, "pw"},
       &link,
       {std::nullopt, "http://h/get.php?username=ann", "pw"}},
      {{jobs::StalkerSource{"http://h/c/", "00:1A:79:00:00:01", {}}, "{}"},
       &portal,
       {"00:1A:79:00:00:01", std::nullopt, "{}"}},
      {{jobs::M3uSource{"http://h/list.m3u?password=pw", std::nullopt}, "pw"},
       &link,
       {std::nullopt, jobs::strip_link_password("http://h/list.m3u?password=pw"), "pw"}},
  };
  for (const auto& c : cases) {
    const KeptSignIn kept = provider_of(c.request.source).kept_sign_in(c.request, *c.edited);
    EXPECT_EQ(kept.username, c.kept.username);
    EXPECT_EQ(kept.url, c.kept.url);
    EXPECT_EQ(kept.secret, c.kept.secret);
  }
  // An update's texts hide a box's MAC address in both cases; nothing else is a word to hide.
  const jobs::JobSource box = jobs::StalkerSource{"http://h/c/", "00:1A:79:AB:CD:EF", {}};
  EXPECT_EQ(provider_of(box).masked_words(box), (std::vector<std::string>{"00:1A:79:AB:CD:EF", "00:1a:79:ab:cd:ef"}));
  const jobs::JobSource plain = jobs::M3uSource{"http://h/list.m3u", std::nullopt};
  EXPECT_TRUE(provider_of(plain).masked_words(plain).empty());
}

TEST(Providers, TheUpdateRoadGetsTheSecretWhereItsKindKeepsIt) {
  const Playlist link = playlist_of(PlaylistKind::M3U, std::nullopt);
  const auto m3u = provider(PlaylistKind::M3U).job_source(link, "s3cret");
  ASSERT_TRUE(std::holds_alternative<jobs::M3uSource>(m3u));
  EXPECT_EQ(std::get<jobs::M3uSource>(m3u).url, link.url);
  EXPECT_EQ(std::get<jobs::M3uSource>(m3u).password, "s3cret");

  const auto xtream = provider(PlaylistKind::Xtream).job_source(playlist_of(PlaylistKind::Xtream, "ann"), "pw");
  ASSERT_TRUE(std::holds_alternative<jobs::XtreamSource>(xtream));
  EXPECT_EQ(std::get<jobs::XtreamSource>(xtream).username, "ann");
  EXPECT_EQ(std::get<jobs::XtreamSource>(xtream).password, "pw");
  EXPECT_EQ(std::get<jobs::XtreamSource>(xtream).fallback_link, std::nullopt);

  const Device device{"SN1", "ID1", "ID2", "SIG"};
  const auto portal = provider(PlaylistKind::Stalker)
                          .job_source(playlist_of(PlaylistKind::Stalker, "00:1A:79:00:00:01"), device_to_json(device));
  ASSERT_TRUE(std::holds_alternative<jobs::StalkerSource>(portal));
  EXPECT_EQ(std::get<jobs::StalkerSource>(portal).mac, "00:1A:79:00:00:01");
  EXPECT_EQ(std::get<jobs::StalkerSource>(portal).device, device);
  // A record that does not read is no device, not a failed update.
  const auto broken = provider(PlaylistKind::Stalker).job_source(playlist_of(PlaylistKind::Stalker, "m"), "{");
  EXPECT_EQ(std::get<jobs::StalkerSource>(broken).device, Device{});
}

TEST(Providers, ARequestSignsInWithTheKindOfItsRoad) {
  // An account link typed as a link is an account's request.
  EXPECT_EQ(provider_of(jobs::XtreamSource{"http://h", "u", "p", "http://h/get.php?username=u"}).kind,
            PlaylistKind::Xtream);
  EXPECT_EQ(provider_of(jobs::StalkerSource{"http://h/c/", "00:1A:79:00:00:01", {}}).kind, PlaylistKind::Stalker);
  const jobs::JobSource link = jobs::M3uSource{"http://h/list.m3u", std::nullopt};
  EXPECT_EQ(provider_of(link).kind, PlaylistKind::M3U);
  // A plain link asks nothing at sign-in: its download is its check.
  const SignInAnswer answer = provider_of(link).check_sign_in(link);
  EXPECT_TRUE(answer.taken);
  EXPECT_EQ(answer.line, "");
}

TEST(Providers, TheBackupCarriesEachKindsSecretItem) {
  int asked = 0;
  const auto secret = [&](std::optional<std::string> value) {
    return [&asked, value] {
      ++asked;
      return value;
    };
  };
  const Device device{"SN1", "ID1", "", "SIG"};
  const struct {
    PlaylistKind kind;
    std::optional<std::string> username;
    std::optional<std::string> secret;
    std::optional<std::string> item;
  } cases[] = {
      {PlaylistKind::M3U, std::nullopt, "pw", std::nullopt},
      {PlaylistKind::Xtream, "ann", "pw", "x|ann|pw"},
      {PlaylistKind::Xtream, "ann", std::nullopt, std::nullopt},
      {PlaylistKind::Xtream, std::nullopt, "pw", std::nullopt},
      {PlaylistKind::Stalker, "00:1A", device_to_json(device), "s|00:1A|SN1|ID1||SIG"},
      {PlaylistKind::Stalker, "00:1A", std::nullopt, "s|00:1A||||"},
      {PlaylistKind::Stalker, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(playlist_kind_text(c.kind)) + " " + c.username.value_or("-"));
    EXPECT_EQ(provider(c.kind).backup_item(playlist_of(c.kind, c.username), secret(c.secret)), c.item);
  }
  // What a backup seals, a restore reads back by the item's own form, whatever kind the playlist says it is.
  for (const auto& c : cases) {
    if (!c.item) continue;
    SCOPED_TRACE(*c.item);
    const BackupCredentials read = read_backup_item(*c.item);
    EXPECT_EQ(read.username, c.username);
    if (c.kind == PlaylistKind::Stalker)
      EXPECT_EQ(read.secret, device_to_json(c.secret ? *read_device_json(*c.secret) : Device{}));
    else
      EXPECT_EQ(read.secret, c.secret);
  }
  EXPECT_EQ(read_backup_item("q|ann|pw").username, std::nullopt);
  EXPECT_EQ(read_backup_item("x|no bar").secret, std::nullopt);
  for (const Provider& p : providers()) {
    EXPECT_EQ(provider_named(playlist_kind_text(p.kind)), &p);
    ASSERT_NE(p.read_backup_item, nullptr);
  }
  EXPECT_EQ(provider_named("Xtream"), nullptr);
  // A link's password goes inside its sealed address, so the lookup is not asked for it.
  asked = 0;
  (void)provider(PlaylistKind::M3U).backup_item(playlist_of(PlaylistKind::M3U, std::nullopt), secret("pw"));
  EXPECT_EQ(asked, 0);
}

}  // namespace
}  // namespace kr
