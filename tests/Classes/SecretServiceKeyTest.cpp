#include "Classes/ProtectedCredential.h"
#include "Classes/SecretServiceKey.h"

#include "FailureOf.h"
#include "TempFolder.h"
#include "TestKeyring.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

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
    EXPECT_EQ(LookupSecretServiceKey().Answer, TSecretServiceAnswer::Absent);
    const std::string stored = TProtectedCredential::FromPlain("secret").Stored();
    EXPECT_TRUE(std::filesystem::exists(KeyFile()));
    EXPECT_EQ(TProtectedCredential::FromStored(stored).Reveal("Password"), "secret");
  }
}

// These run beside a real keyring (tests/Fixtures/with_test_keyring.sh, a test of its own in ctest),
// one after the other in one process: the keyring keeps the key of the first for the others.
class SecretServiceKeyringTest : public SecretServiceKeyTest {
protected:
  void SetUp() override
  {
    if (!TestKeyringRuns())
      GTEST_SKIP() << "needs a Secret Service: runs under with_test_keyring.sh";
  }
};

TEST_F(SecretServiceKeyringTest, TheKeyringKeepsTheKeyAndNoKeyFileIsMade)
{
  const std::string stored = TProtectedCredential::FromPlain("secret").Stored();
  EXPECT_TRUE(stored.starts_with("$pv2$keyring$")) << stored;
  EXPECT_FALSE(std::filesystem::exists(KeyFile()));
  EXPECT_EQ(LookupSecretServiceKey().Answer, TSecretServiceAnswer::Found);

  SetCredentialKeyLocation({KeyFile(), true});  // forgets the key: it comes back from the keyring
  EXPECT_EQ(TProtectedCredential::FromStored(stored).Reveal("Password"), "secret");
  EXPECT_FALSE(std::filesystem::exists(KeyFile()));
}

TEST_F(SecretServiceKeyringTest, NoSecondKeyIsMadeWhileTheKeyringDoesNotAnswer)
{
  const std::string stored = TProtectedCredential::FromPlain("secret").Stored();
  {
    StoppedKeyring stopped;
    SetCredentialKeyLocation({KeyFile(), true});  // forgets the key: the keyring must be asked again
    const std::string failure = FailureOf([] { GetCredentialKey(); });
    EXPECT_NE(failure.find("The Secret Service did not answer in time"), std::string::npos) << failure;
    EXPECT_EQ(FailureOf([&] { TProtectedCredential::FromStored(stored).Reveal("Password"); }),
              "Cannot unprotect the credential \"Password\": the Secret Service did not answer in time");
    EXPECT_FALSE(std::filesystem::exists(KeyFile()));
  }
  SetCredentialKeyLocation({KeyFile(), true});
  EXPECT_EQ(TProtectedCredential::FromStored(stored).Reveal("Password"), "secret");
  EXPECT_FALSE(std::filesystem::exists(KeyFile()));
}

TEST_F(SecretServiceKeyringTest, WithAKeyInBothPlacesEachValueOpensWithItsOwn)
{
  const std::string inKeyring = TProtectedCredential::FromPlain("in keyring").Stored();
  // A key file beside the keyring's key, as a program made it while the keyring did not answer.
  std::ofstream(KeyFile()) << "0102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f20\n";
  ::chmod(KeyFile().c_str(), 0600);
  ::chmod(fFolder.Path().c_str(), 0700);
  SetCredentialKeyLocation({KeyFile(), true});

  // Sealed under the key file's key by an independent AES-GCM implementation (as in
  // ProtectedCredentialTest): the first form, which names no place, and the one naming the key file.
  for (const char* stored : {"$pv1$oKGio6SlpqeoqaqryrReFJjBqL4WqW5gHcWqV0NqQISv6Q==",
                             "$pv2$keyfile$sLGys7S1tre4ubq786ZMpvmfvV1UFPXjrxnw+Q8js2jWfg=="}) {
    SCOPED_TRACE(stored);
    EXPECT_EQ(TProtectedCredential::FromStored(stored).Reveal("Password"), "secret");
  }
  EXPECT_EQ(TProtectedCredential::FromStored(inKeyring).Reveal("Password"), "in keyring");
  EXPECT_TRUE(TProtectedCredential::FromPlain("new").Stored().starts_with("$pv2$keyring$"));
}

}  // namespace
