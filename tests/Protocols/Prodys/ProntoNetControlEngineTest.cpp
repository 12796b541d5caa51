#include "Classes/Engine.h"
#include "Classes/SimpleMQReceiver.h"
#include "Fixtures/FakeProdysCodec.h"
#include "ParameterCacheWait.h"
#include "Protocols/BuiltinConnectionTypes.h"
#include "Protocols/Prodys/ProntoNetControlProtocol.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

TEST(ProntoNetControlEngine, AConfiguredCodecRunsAgainstTheFakeAndFillsTheCache)
{
  RegisterBuiltinConnectionTypes();
  FakeProdysCodec codec(FakeProdysCodec::TDialect::ProntoNet);
  codec.SetLine(1, {.Status = 5, .Number = "studio b", .DisconnectionCode = 16, .CallType = 1});
  TempFolder folder;
  std::ofstream(folder.Path() / "config.json")
      << R"({"Connections": [{"Type": "ProntoNetControl", "ID": "pronto-1", "Host": "127.0.0.1", "Port": )"
      << codec.Port() << R"(, "LineCount": 2}]})";

  TEngine engine(folder.Path().string() + "/");
  engine.Initialize();
  TParameterInfo info;
  ASSERT_TRUE(engine.ParameterCache().TryGetParameterInfo("pronto-1", "line/2/action/callfrombook", info));
  EXPECT_EQ(info.Caption, "Line 2 Call From Phonebook");
  EXPECT_EQ(engine.ParameterCache().GetParametersOfConnection("pronto-1").size(), 22u);

  engine.StartEnabledConnections();
  EXPECT_TRUE(WaitForCaption(engine.ParameterCache(), "pronto-1", "line/2/status", "Connected_Called"));
  EXPECT_TRUE(WaitForCaption(engine.ParameterCache(), "pronto-1", "line/2/connected", "true"));
  EXPECT_TRUE(WaitForCaption(engine.ParameterCache(), "pronto-1", "line/2/number", "studio b"));
  EXPECT_TRUE(WaitForCaption(engine.ParameterCache(), "pronto-1", "line/2/disconnectioncode", "16"));
  EXPECT_TRUE(WaitForCaption(engine.ParameterCache(), "pronto-1", "line/2/calltype", "UnicastUnidirectional_Tx"));
  EXPECT_TRUE(WaitForCaption(engine.ParameterCache(), "pronto-1", "line/1/status", "NoPhysicalLine"));

  // A set request published on the engine's bus reaches the codec and is echoed into the cache.
  TSimpleMQThreadReceiver publisher(engine.MessageBus());
  publisher.PublishData(TSetParameterValueMessage("pronto-1", "line/2/action/hangup", TParameterValue::NewTrigger(), ""));
  const int hangup = codec.WaitForCode(ProntoNetCodeHangup);
  ASSERT_NE(hangup, -1);
  EXPECT_EQ(codec.Requests()[static_cast<size_t>(hangup)].Data, std::string("\x01\0\0\0", 4));
  EXPECT_TRUE(WaitForCaption(engine.ParameterCache(), "pronto-1", "line/2/action/hangup", "(Trigger)"));

  engine.Finalize();
}
