#include "Classes/Engine.h"
#include "Classes/FakeConnection.h"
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
#include <sys/stat.h>

#include <filesystem>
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

TEST(DHDRESTEngine, AKeyFileOpenToOthersIsClosedToThemAndTheLogSaysSo)
{
  RegisterBuiltinConnectionTypes();
  const CredentialKeyScope keys;
  TProtectedCredential::FromPlain("made").Stored();  // makes the key file
  const std::string keyFolder = std::filesystem::path(keys.KeyFile()).parent_path().string();
  ASSERT_EQ(::chmod(keys.KeyFile().c_str(), 0644), 0);
  ASSERT_EQ(::chmod(keyFolder.c_str(), 0755), 0);
  SetCredentialKeyLocation({keys.KeyFile(), false});  // forgets the key: it is read again
  TempFolder folder;
  std::ofstream(folder.Path() / "config.json")
      << R"({"Connections": [{"Type": "DHDREST", "ID": "rest-1", "Host": "127.0.0.1", "Token": "clear"}]})";

  TEngine engine(folder.Path().string() + "/");
  TBusRecorder recorder(engine.MessageBus());
  engine.Initialize();
  engine.SetSettings(engine.Settings());  // the save protects the token
  EXPECT_TRUE(recorder.WaitForLog("The credential key file " + keys.KeyFile() +
                                  " was open to other users: it now has mode 0600, its folder 0700"));
  EXPECT_EQ(std::filesystem::status(keys.KeyFile()).permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  EXPECT_EQ(std::filesystem::status(keyFolder).permissions(), std::filesystem::perms::owner_all);
  engine.Finalize();
}
