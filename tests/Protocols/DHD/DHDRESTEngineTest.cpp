#include "Classes/Engine.h"
#include "Classes/ParameterCache.h"
#include "Classes/ProtectedCredential.h"
#include "Classes/ReadFile.h"
#include "Classes/SimpleMQReceiver.h"
#include "CredentialKeyScope.h"
#include "Fixtures/HTTPTestServer.h"
#include "ParameterCacheWait.h"
#include "Protocols/BuiltinConnectionTypes.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

TEST(DHDRESTEngine, AConfiguredConnectionSendsItsRequestsAndTheSavedFileHoldsNoTokenInClear)
{
  RegisterBuiltinConnectionTypes();
  const CredentialKeyScope keys;
  HTTPTestServer server;
  TempFolder folder;
  std::ofstream(folder.Path() / "config.json")
      << R"({"Connections": [{"Type": "DHDREST", "ID": "rest-1", "Host": "127.0.0.1", "Port": )" << server.Port()
      << R"(, "Token": "clear&token"}]})";

  {
    TEngine engine(folder.Path().string() + "/");
    engine.Initialize();
    EXPECT_EQ(engine.ParameterCache().GetParametersOfConnection("rest-1").size(), 1074u);
    engine.StartEnabledConnections();

    TSimpleMQThreadReceiver publisher(engine.MessageBus());
    publisher.PublishData(TSetParameterValueMessage("rest-1", "channel/7/label", TParameterValue("On Air"), ""));
    EXPECT_TRUE(WaitForCaption(engine.ParameterCache(), "rest-1", "channel/7/label", "On Air"));
    const auto requests = server.WaitForRequests(1);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Target, "/action/setchannellabel?Token=clear%26token&ObjectID=7&Name=On+Air");

    engine.SetSettings(engine.Settings());  // saves
    engine.Finalize();
  }

  const std::string saved = ReadWholeFile((folder.Path() / "config.json").string());
  EXPECT_EQ(saved.find("clear"), std::string::npos) << saved;
  const std::string token = ParsePersistentJSON(saved)->AsObject()->GetValue("Connections")->AsArray()->GetItem(0)
                                ->AsObject()->FindString("Token", "");
  EXPECT_EQ(TProtectedCredential::FromStored(token).Reveal("Token"), "clear&token");
}
