#include "Classes/ProtectedCredential.h"

#include "CredentialKeyScope.h"
#include "FailureOf.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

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
  EXPECT_TRUE(stored.starts_with("$pv1$")) << stored;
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
  const std::string otherKey = ProtectCredential(Secret, TCredentialKey{1, 2, 3});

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

TEST_F(ProtectedCredentialTest, AKeyFileThatHoldsNoKeyIsNeverReplaced)
{
  std::filesystem::create_directories(std::filesystem::path(fKeys.KeyFile()).parent_path());
  std::ofstream(fKeys.KeyFile()) << "not a key\n";
  SetCredentialKeyLocation({fKeys.KeyFile(), false});

  const std::string failure = FailureOf([] { TProtectedCredential::FromPlain(Secret).Stored(); });
  EXPECT_NE(failure.find("holds no valid key"), std::string::npos) << failure;
  std::ifstream file(fKeys.KeyFile());
  std::string content;
  std::getline(file, content);
  EXPECT_EQ(content, "not a key");
}

}  // namespace
