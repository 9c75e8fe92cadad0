// The in-process runs keep to themselves: no test reaches the person's keyring or starts a sync on the network.
#include <gtest/gtest.h>

#include <cstdlib>

#include "spine/folders.h"
#include "spine/password_store.h"
#include "sync/sync_ui.h"

namespace kr {
namespace {

TEST(RunEnvironment, SecretsStayInMemoryAndSyncIsOff) {
  const char* secrets = std::getenv("KR_SECRETS");
  EXPECT_TRUE(secrets_in_memory_only()) << "KR_SECRETS=" << (secrets ? secrets : "(unset)");
  EXPECT_TRUE(read_sync_switches(process_env).off) << "KR_SYNC=" << process_env("KR_SYNC").value_or("(unset)");
}

}  // namespace
}  // namespace kr
