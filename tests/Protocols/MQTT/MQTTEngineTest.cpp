#include "Classes/Engine.h"
#include "Classes/ParameterCache.h"
#include "Classes/ReadFile.h"
#include "Classes/SimpleMQReceiver.h"
#include "CredentialKeyScope.h"
#include "Fixtures/MQTTTestPeer.h"
#include "Fixtures/MosquittoBroker.h"
#include "ParameterCacheWait.h"
#include "Protocols/BuiltinConnectionTypes.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

TEST(MQTTEngine, AConfiguredConnectionTalksToTheBrokerAcrossARestart)
{
  RegisterBuiltinConnectionTypes();
  const CredentialKeyScope keys;
  MosquittoBroker broker;
  TempFolder folder;
  std::ofstream(folder.Path() / "config.json")
      << R"({"Connections": [{"Type": "MQTT", "ID": "mqtt-1", "Host": "127.0.0.1", "Port": )" << broker.Port()
      << R"(, "User": "hub", "Password": "clear-pass", "SubscribedTopics": ["studio/on-air", "studio/+/level"],)"
      << R"( "PublishedTopics": ["studio/cmd"]}]})";
  {
    MQTTTestPeer peer(broker.Port());
    peer.Publish("studio/on-air", "\xC3\xA4", true);
  }

  {
    TEngine engine(folder.Path().string() + "/");
    engine.Initialize();
    EXPECT_EQ(engine.ParameterCache().GetParametersOfConnection("mqtt-1").size(), 2u);
    engine.StartEnabledConnections();
    EXPECT_TRUE(WaitForCaption(engine.ParameterCache(), "mqtt-1", "studio/on-air", "\u00E4"));

    {
      MQTTTestPeer peer(broker.Port(), {"studio/cmd"});
      TSimpleMQThreadReceiver publisher(engine.MessageBus());
      publisher.PublishData(TSetParameterValueMessage("mqtt-1", "studio/cmd", TParameterValue("take 1"), ""));
      EXPECT_EQ(peer.WaitForMessages(1), (std::vector<MQTTTestPeer::TMessage>{{"studio/cmd", "take 1"}}));
    }

    // The connection tries again every 5 s: the restarted broker hears from it within that time.
    broker.Stop();
    broker.Start();
    MQTTTestPeer peer(broker.Port());
    peer.Publish("studio/2/level", "-6", true);
    EXPECT_TRUE(WaitForCaption(engine.ParameterCache(), "mqtt-1", "studio/2/level", "-6"));

    engine.SetSettings(engine.Settings());  // saves
    engine.Finalize();
  }
  const std::string saved = ReadWholeFile((folder.Path() / "config.json").string());
  EXPECT_EQ(saved.find("clear-pass"), std::string::npos) << saved;
}
