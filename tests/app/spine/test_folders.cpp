/*
 * Checks how the data, cache and profile folders and the computer name follow from environment
 * variables. Each test builds its FolderContext through context(), whose env looks names up in a
 * map, so a case sees just the variables it lists.
 */
#include <gtest/gtest.h>

#include <map>

#include "spine/folders.h"

namespace kr {
namespace {

FolderContext context(std::map<std::string, std::string> vars) {
  FolderContext ctx;
  ctx.working_folder = "/work/here";
  // The map is captured by value because the lambda leaves with the returned context, after vars
  // is gone. A name that is not in the map gives nullopt, as an unset variable would.
  ctx.env = [vars](const char* name) -> std::optional<std::string> {
    auto it = vars.find(name);
    return it == vars.end() ? std::nullopt : std::optional(it->second);
  };
  return ctx;
}

TEST(Folders, DataAndCacheFolders) {
  struct Case {
    std::map<std::string, std::string> env;
    std::string data, cache;
  };
  // KR_DATA_DIR wins over the other variables and is used as it stands, with the cache inside it;
  // the platform's folders get KORVANTE appended.
  const std::vector<Case> cases = {
      {{{"KR_DATA_DIR", "/d"}, {"XDG_DATA_HOME", "/x"}, {"HOME", "/h"}}, "/d", "/d/cache"},
      {{{"XDG_DATA_HOME", "/x"}, {"XDG_CACHE_HOME", "/c"}}, "/x/KORVANTE", "/c/KORVANTE"},
      {{{"HOME", "/h"}}, "/h/.local/share/KORVANTE", "/h/.cache/KORVANTE"},
      // An empty platform variable counts as none.
      {{{"XDG_DATA_HOME", ""}, {"HOME", "/h"}}, "/h/.local/share/KORVANTE", "/h/.cache/KORVANTE"},
      // Neither: KORVANTE under the working folder, and the caches directly in the working folder.
      {{}, "/work/here/KORVANTE", "/work/here"},
  };
  for (const auto& c : cases) {
    const auto ctx = context(c.env);
    EXPECT_EQ(data_folder(ctx), std::filesystem::path(c.data));
    EXPECT_EQ(cache_root(ctx), std::filesystem::path(c.cache));
  }
}

TEST(Folders, UserProfileAndComputerNameFallBack) {
  EXPECT_EQ(user_profile_folder(context({{"USERPROFILE", "/u"}, {"HOME", "/h"}})), "/u");
  EXPECT_EQ(user_profile_folder(context({{"HOME", "/h"}})), "/h");
  EXPECT_EQ(computer_name(context({{"COMPUTERNAME", "DESK"}})), "DESK");
  EXPECT_FALSE(computer_name(context({})).empty());
}

}  // namespace
}  // namespace kr
