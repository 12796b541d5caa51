#include "Classes/ProtectedCredential.h"
#include "Classes/SecretServiceKey.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

// Points the process's master key at a key file of a fresh folder, with the Secret Service tried first.
class SecretServiceKeyTest : public testing::Test {
protected:
  SecretServiceKeyTest() { SetCredentialKeyLocation({KeyFile(), true}); }
  ~SecretServiceKeyTest() override { SetCredentialKeyLocation(DefaultCredentialKeyLocation()); }

  std::string KeyFile() const { return (fFolder.Path() / "credentials.key").string(); }

  TempFolder fFolder;
};

TEST_F(SecretServiceKeyTest, WithoutAnAnsweringSessionBusTheKeyFileServes)
{
  for (const char* address : {"", "unix:path=/nonexistent/orvalix-bus"}) {
    SCOPED_TRACE(address);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address, 1);
    SetCredentialKeyLocation({KeyFile(), true});
    EXPECT_FALSE(LookupSecretServiceKey());
    const std::string stored = TProtectedCredential::FromPlain("secret").Stored();
    EXPECT_TRUE(std::filesystem::exists(KeyFile()));
    EXPECT_EQ(TProtectedCredential::FromStored(stored).Reveal("Password"), "secret");
  }
}

// Runs beside a real keyring (tests/Fixtures/with_test_keyring.sh, a test of its own in ctest).
TEST_F(SecretServiceKeyTest, TheKeyringKeepsTheKeyAndNoKeyFileIsMade)
{
  if (!std::getenv("ORVALIX_TEST_SECRET_SERVICE"))
    GTEST_SKIP() << "needs a Secret Service: runs under with_test_keyring.sh";
  const std::string stored = TProtectedCredential::FromPlain("secret").Stored();
  EXPECT_FALSE(std::filesystem::exists(KeyFile()));
  EXPECT_TRUE(LookupSecretServiceKey());

  SetCredentialKeyLocation({KeyFile(), true});  // forgets the key: it comes back from the keyring
  EXPECT_EQ(TProtectedCredential::FromStored(stored).Reveal("Password"), "secret");
  EXPECT_FALSE(std::filesystem::exists(KeyFile()));
}

}  // namespace
