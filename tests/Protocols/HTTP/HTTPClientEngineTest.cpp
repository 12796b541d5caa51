#include "Classes/Engine.h"
#include "Classes/ParameterCache.h"
#include "Classes/ReadFile.h"
#include "CredentialKeyScope.h"
#include "Fixtures/HTTPTestServer.h"
#include "ParameterCacheWait.h"
#include "Protocols/BuiltinConnectionTypes.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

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
