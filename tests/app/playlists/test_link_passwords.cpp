// A library made before plain M3U links kept their passwords apart: at start each such password goes to the
// credential store, and the library's file holds it no more once the store has taken it.
#include <cstdlib>

#include "playlists/link_passwords.h"
#include "support/db_fixture.h"
#include "support/locked_keyring.h"
#include "test_playlist_fixture.h"

namespace kr::test {
namespace {

class LinkPasswords : public PlaylistUiTest {
 protected:
  std::string url_of(int64_t id) {
    for (const Playlist& p : playlists())
      if (p.id == id) return p.url;
    ADD_FAILURE() << "no playlist " << id;
    return {};
  }
  // What another program reads of the library while it is open here.
  std::string library_bytes() const { return library_file_bytes(dir_.file("library.db")); }
};

TEST_F(LinkPasswords, APasswordInAPlainLinkMovesToTheStoreAndLeavesTheFile) {
  // First in the list, so its save is answered before the others'.
  const int64_t retyped = add_row("Retyped", PlaylistKind::M3U, "http://h.example/r.m3u?password=rpass-4");
  const int64_t query = add_row("Query", PlaylistKind::M3U, "http://h.example/list.m3u?username=u&password=qpass-1");
  const int64_t address = add_row("Address", PlaylistKind::M3U, "http://u:apass-2@h.example/list.m3u");
  const int64_t account =
      add_row("Account", PlaylistKind::M3U, "http://h.example/get.php?username=u&password=gpass-3&type=m3u");
  const int64_t plain = add_row("Plain", PlaylistKind::M3U, "http://h.example/tv.m3u");
  LockedKeyringScope keyring({});
  move_link_passwords_to_store(state_);
  // Until the keyring has taken a password, the link keeps it.
  EXPECT_EQ(url_of(query), "http://h.example/list.m3u?username=u&password=qpass-1");
  {
    auto s = state_->write();
    ASSERT_TRUE(set_playlist_url(s->db, retyped, "http://h.example/r2.m3u"));
  }
  keyring.unlock();
  EXPECT_TRUE(wait_until([&] { return url_of(account) == "http://h.example/get.php?username=u&type=m3u"; }));
  EXPECT_TRUE(wait_until([&] { return url_of(address) == "http://u:***@h.example/list.m3u"; }));
  EXPECT_TRUE(wait_until([&] { return url_of(query) == "http://h.example/list.m3u?username=u&password=***"; }));
  EXPECT_EQ(url_of(plain), "http://h.example/tv.m3u");
  // A link typed again while the keyring was asked stays as it was typed.
  EXPECT_EQ(url_of(retyped), "http://h.example/r2.m3u");
  EXPECT_EQ(get_playlist_password(query), "qpass-1");
  EXPECT_EQ(get_playlist_password(address), "apass-2");
  EXPECT_EQ(get_playlist_password(account), "gpass-3");
  EXPECT_FALSE(get_playlist_password(plain));

  const std::string bytes = library_bytes();
  for (const char* password : {"qpass-1", "apass-2", "gpass-3"})
    EXPECT_EQ(bytes.find(password), std::string::npos) << password;
}

// With no credential store (the secrets last the run) the link keeps its password: nothing would keep it
// after the run.
TEST_F(LinkPasswords, WithoutACredentialStoreTheLinkKeepsItsPassword) {
  const std::string link = "http://h.example/list.m3u?username=u&password=qpass-1";
  const int64_t id = add_row("Query", PlaylistKind::M3U, link);
  // Set here: CTest hands this binary only the first of the variables its entries list.
  setenv("KR_SECRETS", "memory", 1);
  move_link_passwords_to_store(state_);
  EXPECT_EQ(url_of(id), link);
  EXPECT_FALSE(get_playlist_password(id));
}

}  // namespace
}  // namespace kr::test
