#include "Classes/ProtectedCredential.h"

#include "CredentialKeyScope.h"
#include "FailureOf.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr char Secret[] = "p@ss word \xC3\x84&#";

mode_t ModeOf(const std::string& iPath)
{
  struct stat status {};
  EXPECT_EQ(::stat(iPath.c_str(), &status), 0) << iPath;
  return status.st_mode & 07777;
}

class ProtectedCredentialTest : public testing::Test {
protected:
  CredentialKeyScope fKeys;
};

TEST_F(ProtectedCredentialTest, RoundTripThroughTheKeyFile)
{
  const std::string stored = TProtectedCredential::FromPlain(Secret).Stored();
  EXPECT_TRUE(stored.starts_with("$pv2$keyfile$")) << stored;
  EXPECT_EQ(stored.find("p@ss"), std::string::npos);
  EXPECT_EQ(ModeOf(fKeys.KeyFile()), 0600u);
  EXPECT_EQ(ModeOf(std::filesystem::path(fKeys.KeyFile()).parent_path()), 0700u);

  // The key comes back from the file, not from memory.
  SetCredentialKeyLocation({fKeys.KeyFile(), false});
  EXPECT_EQ(TProtectedCredential::FromStored(stored).Reveal("Password"), Secret);
  EXPECT_EQ(TProtectedCredential::FromStored(stored).Stored(), stored);
}

TEST_F(ProtectedCredentialTest, EachValueGetsItsOwnNonceButASavedValueStaysPut)
{
  const auto credential = TProtectedCredential::FromPlain(Secret);
  const std::string first = credential.Stored();
  EXPECT_EQ(credential.Stored(), first);
  EXPECT_NE(TProtectedCredential::FromPlain(Secret).Stored(), first);
}

TEST_F(ProtectedCredentialTest, PlainTextIsReadAndProtectedAtTheNextSave)
{
  const auto credential = TProtectedCredential::FromStored("hand-written");
  EXPECT_EQ(credential.Reveal("Token"), "hand-written");
  const std::string stored = credential.Stored();
  EXPECT_TRUE(IsProtectedCredentialText(stored));
  EXPECT_EQ(TProtectedCredential::FromStored(stored).Reveal("Token"), "hand-written");
}

TEST_F(ProtectedCredentialTest, EmptyStaysEmptyWithoutAKey)
{
  EXPECT_EQ(TProtectedCredential().Stored(), "");
  EXPECT_EQ(TProtectedCredential::FromStored("").Reveal("Token"), "");
  EXPECT_FALSE(std::filesystem::exists(fKeys.KeyFile()));
}

TEST_F(ProtectedCredentialTest, AnUnreadableValueFailsWithTheKeyAndIsKeptAsStored)
{
  const std::string good = TProtectedCredential::FromPlain(Secret).Stored();
  std::string flipped = good;
  flipped[10] = flipped[10] == 'A' ? 'B' : 'A';
  const std::string otherKey = ProtectCredential(Secret, {TCredentialKeyPlace::KeyFile, TCredentialKey{1, 2, 3}});

  for (const std::string& stored : {flipped, good.substr(0, good.size() - 4), std::string("$pv1$!!!!"),
                                    std::string("$pv1$"), otherKey}) {
    SCOPED_TRACE(stored);
    const auto credential = TProtectedCredential::FromStored(stored);
    const std::string failure = FailureOf([&] { credential.Reveal("AuthToken"); });
    EXPECT_TRUE(failure.starts_with("Cannot unprotect the credential \"AuthToken\": ")) << failure;
    EXPECT_EQ(failure.find("p@ss"), std::string::npos);
    EXPECT_EQ(credential.Stored(), stored);
  }
}

TEST_F(ProtectedCredentialTest, EachFormOpensWithTheKeyOfTheKeyFile)
{
  // Sealed by an independent AES-GCM implementation under the key 01 02 ... 20, the prefix as
  // additional data: the first form, which names no place, and the form naming the key file.
  std::filesystem::create_directories(std::filesystem::path(fKeys.KeyFile()).parent_path());
  std::ofstream(fKeys.KeyFile()) << "0102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f20\n";
  ::chmod(fKeys.KeyFile().c_str(), 0600);
  for (const char* stored : {"$pv1$oKGio6SlpqeoqaqryrReFJjBqL4WqW5gHcWqV0NqQISv6Q==",
                             "$pv2$keyfile$sLGys7S1tre4ubq786ZMpvmfvV1UFPXjrxnw+Q8js2jWfg=="}) {
    SCOPED_TRACE(stored);
    EXPECT_EQ(TProtectedCredential::FromStored(stored).Reveal("Password"), "secret");
  }
  // A value naming the Secret Service does not open without it.
  const std::string keyring = "$pv2$keyring$sLGys7S1tre4ubq786ZMpvmfvV1UFPXjrxnw+Q8js2jWfg==";
  const std::string failure = FailureOf([&] { TProtectedCredential::FromStored(keyring).Reveal("Password"); });
  EXPECT_EQ(failure, "Cannot unprotect the credential \"Password\": no Secret Service answers on the session bus");
  EXPECT_EQ(TProtectedCredential::FromStored(keyring).Stored(), keyring);
}

TEST_F(ProtectedCredentialTest, AKeyFileOpenToOthersIsClosedToThemWithOneLogLine)
{
  const std::string stored = TProtectedCredential::FromPlain(Secret).Stored();
  const std::string folder = std::filesystem::path(fKeys.KeyFile()).parent_path().string();
  ASSERT_EQ(::chmod(fKeys.KeyFile().c_str(), 0644), 0);
  ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
  std::vector<std::string> log;
  SetCredentialKeyLog([&log](const std::string& iText) { log.push_back(iText); });
  SetCredentialKeyLocation({fKeys.KeyFile(), false});  // forgets the key: it is read again

  EXPECT_EQ(TProtectedCredential::FromStored(stored).Reveal("Password"), Secret);
  EXPECT_EQ(TProtectedCredential::FromStored(stored).Reveal("Password"), Secret);
  SetCredentialKeyLog(nullptr);
  EXPECT_EQ(ModeOf(fKeys.KeyFile()), 0600u);
  EXPECT_EQ(ModeOf(folder), 0700u);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log.front(), "The credential key file " + fKeys.KeyFile() +
                             " was open to other users: it now has mode 0600, its folder 0700");
}

TEST_F(ProtectedCredentialTest, AKeyFileOpenToOthersThatCannotBeClosedIsRefused)
{
  // Another user than the key file's owner may not change its mode: root takes that part.
  if (::geteuid() != 0)
    GTEST_SKIP() << "needs root, to act as a user who does not own the key file";
  const std::string stored = TProtectedCredential::FromPlain(Secret).Stored();
  const std::filesystem::path folder = std::filesystem::path(fKeys.KeyFile()).parent_path();
  for (const std::filesystem::path& open : {folder.parent_path(), folder})
    ASSERT_EQ(::chmod(open.c_str(), 0755), 0);
  ASSERT_EQ(::chmod(fKeys.KeyFile().c_str(), 0644), 0);

  constexpr uid_t Nobody = 65534;
  EXPECT_EXIT(
      {
        if (::setuid(Nobody) != 0)
          std::_Exit(2);
        SetCredentialKeyLocation({fKeys.KeyFile(), false});
        std::cerr << FailureOf([&] { TProtectedCredential::FromStored(stored).Reveal("Password"); });
        std::_Exit(0);
      },
      testing::ExitedWithCode(0),
      "Cannot unprotect the credential \"Password\": The credential key file .*credentials.key is open to other "
      "users and cannot be closed to them \\(Operation not permitted\\): it is not used");
  EXPECT_EQ(ModeOf(fKeys.KeyFile()), 0644u);
}

TEST_F(ProtectedCredentialTest, AKeyFileThatHoldsNoKeyIsNeverReplaced)
{
  std::filesystem::create_directories(std::filesystem::path(fKeys.KeyFile()).parent_path());
  std::ofstream(fKeys.KeyFile()) << "not a key\n";
  SetCredentialKeyLocation({fKeys.KeyFile(), false});

  const std::string failure = FailureOf([] { GetCredentialKey(); });
  EXPECT_NE(failure.find("holds no valid key"), std::string::npos) << failure;
  // Without a key a new value stays plain, for the engine's save to protect or refuse.
  EXPECT_EQ(TProtectedCredential::FromPlain(Secret).Stored(), Secret);
  std::ifstream file(fKeys.KeyFile());
  std::string content;
  std::getline(file, content);
  EXPECT_EQ(content, "not a key");
}

}  // namespace
