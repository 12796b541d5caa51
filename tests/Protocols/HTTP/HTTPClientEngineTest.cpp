#include "Classes/Engine.h"
#include "Classes/ParameterCache.h"
#include "Classes/ReadFile.h"
#include "Classes/ConfigFileHelpers.h"
#include "Classes/FakeConnection.h"
#include "CredentialKeyScope.h"
#include "FailureOf.h"
#include "Fixtures/HTTPTestServer.h"
#include "Protocols/HTTP/HTTPClientConnectionConfigData.h"
#include "ParameterCacheWait.h"
#include "Protocols/BuiltinConnectionTypes.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

TEST(HTTPClientEngine, AConfiguredConnectionPollsTheServerIntoTheCacheAndTheSavedFileHoldsNoPasswordInClear)
{
  RegisterBuiltinConnectionTypes();
  const CredentialKeyScope keys;
  HTTPTestServer server;
  server.Route("/status.json", THTTPTestRoute(R"({"studio":{"onAir":true,"level":-12.5},"mics":[1,2]})")
                                   .WithBasicAuth("op:clear-password"));
  TempFolder folder;
  std::ofstream(folder.Path() / "config.json")
      << R"({"Connections": [{"Type": "HTTPClient", "ID": "http-1", "URL": ")" << server.URL("/status.json")
      << R"(", "AuthUser": "op", "AuthPassword": "clear-password", "PollingInterval": 50, "ParseMode": "JSON"}]})";

  {
    TEngine engine(folder.Path().string() + "/");
    engine.Initialize();
    EXPECT_EQ(engine.ParameterCache().GetParametersOfConnection("http-1").size(), 1u);  // "poll"
    engine.StartEnabledConnections();
    EXPECT_TRUE(WaitForCaption(engine.ParameterCache(), "http-1", "data/studio/onAir", "true"));
    EXPECT_TRUE(WaitForCaption(engine.ParameterCache(), "http-1", "data/studio/level", "-12.5"));
    EXPECT_TRUE(WaitForCaption(engine.ParameterCache(), "http-1", "data/mics/1", "2"));
    EXPECT_GE(server.WaitForRequests(2).size(), 2u);  // polled again after the interval

    engine.SetSettings(engine.Settings());  // saves
    engine.Finalize();
  }

  const std::string saved = ReadWholeFile((folder.Path() / "config.json").string());
  EXPECT_EQ(saved.find("clear"), std::string::npos) << saved;
}

// However a configuration comes (the file, a new connection, an edited one), the user information
// of its URL is saved as the protected user and password, and the polls still authenticate with it.
TEST(HTTPClientEngine, AUserAndPasswordInTheURLAreSavedProtectedAndNotInTheURL)
{
  RegisterBuiltinConnectionTypes();
  const CredentialKeyScope keys;
  HTTPTestServer server;
  server.Route("/status.json", THTTPTestRoute(R"({"on":true})").WithBasicAuth("url-user:url@secret"));
  const std::string host = "127.0.0.1:" + std::to_string(server.Port());
  TempFolder folder;
  std::ofstream(folder.Path() / "config.json")
      << R"({"Connections": [{"Type": "HTTPClient", "ID": "from-file", "URL": "http://url-user:url%40secret@)" << host
      << R"(/status.json", "PollingInterval": 50, "ParseMode": "JSON"}]})";
  const auto config = [&](const std::string& iID, const std::string& iURL, const std::string& iAuthUser) {
    return ParsePersistentJSON(R"({"Type": "HTTPClient", "ID": ")" + iID + R"(", "URL": ")" + iURL +
                               R"(", "AuthUser": ")" + iAuthUser + R"(", "PollingEnabled": false})")
        ->AsObject();
  };
  struct Expected {
    const char* ID;
    std::string URL;
    const char* AuthUser;
  };
  const Expected expected[] = {
      {"from-file", server.URL("/status.json"), "url-user"},
      {"added", server.URL("/added?q=1#f"), "added-user"},
      // With a user of its own, the URL's were never sent.
      {"edited", server.URL("/edited"), "op"},
  };

  {
    TEngine engine(folder.Path().string() + "/");
    engine.Initialize();
    engine.AddConnection(config("added", "http://added-user:added-secret@" + host + "/added?q=1#f", ""));
    engine.AddConnection(config("edited", server.URL("/edited"), "op"));
    engine.SetConnectionConfig("edited", config("edited", "http://edited-user:edited-secret@" + host + "/edited", "op"));
    for (const Expected& e : expected) {
      SCOPED_TRACE(e.ID);
      const IPersistentObjectPtr saved = engine.GetConnectionConfig(e.ID);
      EXPECT_EQ(saved->FindString("URL", ""), e.URL);
      EXPECT_EQ(saved->FindString("AuthUser", ""), e.AuthUser);
    }
    engine.StartEnabledConnections();
    EXPECT_TRUE(WaitForCaption(engine.ParameterCache(), "from-file", "data/on", "true"));
    engine.Finalize();
  }

  const std::string saved = ReadWholeFile((folder.Path() / "config.json").string());
  for (const char* secret : {"secret", "url%40"})
    EXPECT_EQ(saved.find(secret), std::string::npos) << secret << " in " << saved;
}

// Taking the user information out of a URL leaves its scheme, or its lack of one, as it was: an
// address without a scheme is still fetched over plain HTTP.
TEST(HTTPClientEngine, AURLWithoutASchemeKeepsNoneWhenItsUserAndPasswordAreTakenOut)
{
  RegisterBuiltinConnectionTypes();
  const CredentialKeyScope keys;
  HTTPTestServer server;
  server.Route("/v2", THTTPTestRoute(R"({"on":true})").WithBasicAuth("alice:pw"));
  const std::string host = "127.0.0.1:" + std::to_string(server.Port());
  TempFolder folder;
  {
    TEngine engine(folder.Path().string() + "/");
    engine.Initialize();
    engine.AddConnection(ParsePersistentJSON(R"({"Type": "HTTPClient", "ID": "bare", "URL": "alice:pw@)" + host +
                                             R"(/v2", "PollingInterval": 50, "ParseMode": "JSON"})")
                             ->AsObject());
    const IPersistentObjectPtr saved = engine.GetConnectionConfig("bare");
    EXPECT_EQ(saved->FindString("URL", ""), host + "/v2");
    EXPECT_EQ(saved->FindString("AuthUser", ""), "alice");
    engine.StartConnection("bare");
    EXPECT_TRUE(WaitForCaption(engine.ParameterCache(), "bare", "data/on", "true"));
    engine.Finalize();
  }
  EXPECT_EQ(SavedConnections(folder.Path() / "config.json")[0]->FindString("URL", ""), host + "/v2");
}

// Such a URL cannot be polled, and a dialog refuses it; one that a file holds is kept as read, and
// its password never reaches the log.
TEST(HTTPClientEngine, AURLFromTheFileWhoseUserAndPasswordCannotBeTakenOutIsNeverLoggedWithThem)
{
  RegisterBuiltinConnectionTypes();
  const CredentialKeyScope keys;
  const char* const urls[] = {"http://alice:pw-secret@127.0.0.1:99999/v2", "alice:pw-secret@127.0.0.1:1/a b",
                              " http://alice:pw-secret@127.0.0.1:1/v2"};
  TempFolder folder;
  {
    IPersistentArrayPtr connections = NewPersistentArray();
    for (const char* url : urls)
      connections->Add(ParsePersistentJSON(R"({"Type": "HTTPClient", "PollingInterval": 50, "DebugLog": true})")
                           ->AsObject()
                           ->SetString("ID", std::to_string(connections->GetCount()))
                           ->SetString("URL", url));
    NewPersistentObject()->SetArray("Connections", connections)->Save((folder.Path() / "config.json").string(), true);
  }
  {
    TEngine engine(folder.Path().string() + "/");
    TBusRecorder recorder(engine.MessageBus());
    engine.Initialize();
    engine.StartEnabledConnections();
    EXPECT_TRUE(recorder.WaitForLogsStartingWith("URL using bad/illegal format", 2 * std::size(urls)));
    engine.SetSettings(engine.Settings());  // saves
    for (int i = 0; i < static_cast<int>(std::size(urls)); ++i)
      EXPECT_EQ(engine.GetConnectionConfig(std::to_string(i))->FindString("URL", ""), urls[i]);
    engine.Finalize();
    for (const TLogMessage& log : recorder.Logs())
      EXPECT_EQ(log.Text.find("pw-secret"), std::string::npos) << log.Text;
  }
}

// A credential is protected when a save writes it, or the save fails: never is it written in clear.
// The change stays in memory, and the next save tries again.
TEST(HTTPClientEngine, ACredentialThatCannotBeProtectedFailsTheSaveUntilTheKeyStoreAnswers)
{
  RegisterBuiltinConnectionTypes();
  const CredentialKeyScope keys;
  TempFolder folder;
  std::filesystem::create_directories(std::filesystem::path(keys.KeyFile()).parent_path());
  std::ofstream(keys.KeyFile()) << "not a key\n";  // a key store that cannot serve

  TEngine engine(folder.Path().string() + "/");
  engine.Initialize();
  // As the dialog hands it over: the typed password kept plain while no key is at hand.
  THTTPClientConnectionConfigData typed;
  typed.ID = "typed";
  typed.AuthUser = "op";
  typed.AuthPassword = TProtectedCredential::FromPlain("typed-secret");
  const IPersistentObjectPtr inURL = ParsePersistentJSON(
      R"({"Type": "HTTPClient", "ID": "in-url", "URL": "http://alice:url-secret@127.0.0.1:1/v2"})")->AsObject();
  for (const IPersistentObjectPtr& config : {typed.GetConfig(), inURL}) {
    const std::string id = config->FindString("ID", "");
    SCOPED_TRACE(id);
    const std::string failure = FailureOf([&] { engine.AddConnection(config); });
    EXPECT_TRUE(failure.starts_with("The configuration was not saved: the credentials of connection " + id +
                                    " cannot be protected. The credential key file " + keys.KeyFile() +
                                    " holds no valid key. Let the key store answer"))
        << failure;
    TConnectionInfo info;
    EXPECT_TRUE(engine.TryGetConnectionInfo(id, info));
  }
  for (const char* secret : {"typed-secret", "url-secret"})
    EXPECT_FALSE(AnyFileBelowHolds(folder.Path(), secret)) << secret;

  std::filesystem::remove(keys.KeyFile());  // a new key is made
  engine.SetSettings(engine.Settings());    // saves
  const std::string saved = ReadWholeFile((folder.Path() / "config.json").string());
  for (const char* secret : {"typed-secret", "url-secret"})
    EXPECT_EQ(saved.find(secret), std::string::npos) << secret << " in " << saved;
  for (const auto& [id, password] : {std::pair{"typed", "typed-secret"}, std::pair{"in-url", "url-secret"}}) {
    THTTPClientConnectionConfigData stored;
    stored.SetConfig(engine.GetConnectionConfig(id));
    EXPECT_EQ(stored.AuthPassword.Reveal("AuthPassword"), password) << id;
  }
}
