// The engine beside the test's own Secret Service (tests/Fixtures/with_test_keyring.sh), while that
// does not answer.

#include "Classes/Engine.h"

#include "Classes/FakeConnection.h"
#include "Classes/ConfigFileHelpers.h"
#include "FailureOf.h"
#include "Protocols/BuiltinConnectionTypes.h"
#include "Protocols/HTTP/HTTPClientConnectionConfigData.h"
#include "TempFolder.h"
#include "TestKeyring.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace {

class EngineKeyringTest : public testing::Test {
protected:
  void SetUp() override
  {
    if (!TestKeyringRuns())
      GTEST_SKIP() << "needs a Secret Service: runs under with_test_keyring.sh";
    RegisterBuiltinConnectionTypes();
    ForgetKeys();
  }
  void TearDown() override { SetCredentialKeyLocation(DefaultCredentialKeyLocation()); }

  // The keys are asked for again, and a key store that did not answer is asked again too.
  void ForgetKeys() { SetCredentialKeyLocation({(fKeyFolder.Path() / "credentials.key").string(), true}); }
  std::string DataFolder() const { return fData.Path().string() + "/"; }

  // An HTTP client connection with a user and password, as the dialog hands it over.
  static IPersistentObjectPtr WithPassword(const std::string& iID, const std::string& iURL, const std::string& iPassword)
  {
    THTTPClientConnectionConfigData config;
    config.ID = iID;
    config.URL = iURL;
    config.AuthUser = "op";
    config.AuthPassword = TProtectedCredential::FromPlain(iPassword);
    config.PollingInterval = 50;
    return config.GetConfig();
  }

  bool AnyFileHolds(const std::string& iText) const { return AnyFileBelowHolds(fData.Path(), iText); }

  TempFolder fData;
  TempFolder fKeyFolder;
};

TEST_F(EngineKeyringTest, ACredentialAddedWhileTheKeyringDoesNotAnswerIsNeverWrittenInClear)
{
  TEngine engine(DataFolder());
  engine.Initialize();
  engine.AddConnection(WithPassword("kept", "http://127.0.0.1:1/", "kept-secret"));
  {
    StoppedKeyring stopped;
    ForgetKeys();
    const std::string failure =
        FailureOf([&] { engine.AddConnection(WithPassword("added", "http://127.0.0.1:1/", "added-secret")); });
    EXPECT_NE(failure.find("The configuration was not saved: the credentials of connection added cannot be "
                           "protected. The Secret Service did not answer in time"),
              std::string::npos)
        << failure;
    EXPECT_EQ(engine.GetConnections().size(), 2u);
    for (const char* secret : {"kept-secret", "added-secret"})
      EXPECT_FALSE(AnyFileHolds(secret)) << secret;
  }
  ForgetKeys();
  engine.SetSettings(engine.Settings());  // the next save, once the keyring answers
  for (const char* secret : {"kept-secret", "added-secret"})
    EXPECT_FALSE(AnyFileHolds(secret)) << secret;
  THTTPClientConnectionConfigData added;
  added.SetConfig(engine.GetConnectionConfig("added"));
  EXPECT_TRUE(added.AuthPassword.Stored().starts_with("$pv2$keyring$"));
  EXPECT_EQ(added.AuthPassword.Reveal("AuthPassword"), "added-secret");
}

// The window starts the engine and its connections on its own thread: none of that waits for the
// key store. The connection that needs its credential waits for it on its own thread.
TEST_F(EngineKeyringTest, TheStartDoesNotWaitForAKeyringThatDoesNotAnswer)
{
  {
    TEngine engine(DataFolder());
    engine.Initialize();
    engine.AddConnection(WithPassword("polled", "http://127.0.0.1:1/", "secret"));
    engine.StartConnection("polled");
    engine.Finalize();
  }
  StoppedKeyring stopped;
  ForgetKeys();
  const auto start = std::chrono::steady_clock::now();
  TEngine engine(DataFolder());
  TBusRecorder recorder(engine.MessageBus());
  engine.Initialize();
  engine.StartEnabledConnections();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));  // the key store's time-out is 5 s
  EXPECT_EQ(engine.GetConnectionState("polled").State, TConnectionState::csRunning);
  EXPECT_TRUE(recorder.WaitForLog(
      "Cannot unprotect the credential \"AuthPassword\": the Secret Service did not answer in time"));
  engine.Finalize();
}

}  // namespace
