#include "Classes/Engine.h"
#include "Classes/SimpleMQReceiver.h"
#include "Fixtures/FakeProdysCodec.h"
#include "ParameterCacheWait.h"
#include "Protocols/BuiltinConnectionTypes.h"
#include "Protocols/Prodys/IkusNetProtocol.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

TEST(IkusNetEngine, AConfiguredUnitRunsAgainstTheFakeAndFillsTheCache)
{
  RegisterBuiltinConnectionTypes();
  FakeProdysCodec codec(FakeProdysCodec::TDialect::IkusNet);
  codec.SetLine(101, {.Status = 6, .Number = "10.1.2.3", .DisconnectionCode = 0x10010, .CallType = 1});
  TempFolder folder;
  std::ofstream(folder.Path() / "config.json")
      << R"({"Connections": [{"Type": "IkusNet", "ID": "ikus-1", "Host": "127.0.0.1", "Port": )" << codec.Port()
      << R"(, "LineCount": 2, "User": "ops", "Password": "secret"}]})";

  TEngine engine(folder.Path().string() + "/");
  engine.Initialize();
  TParameterInfo info;
  ASSERT_TRUE(engine.ParameterCache().TryGetParameterInfo("ikus-1", "codec/2/line/2/disconnectioncode", info));
  EXPECT_EQ(info.Caption, "Codec 2 Line 2 Disconnection Code");
  EXPECT_EQ(engine.ParameterCache().GetParametersOfConnection("ikus-1").size(), 2u * (7u + 2u * 5u));

  engine.StartEnabledConnections();
  EXPECT_TRUE(WaitForCaption(engine.ParameterCache(), "ikus-1", "codec/2/line/2/status", "Connected_Received"));
  EXPECT_TRUE(WaitForCaption(engine.ParameterCache(), "ikus-1", "codec/2/line/2/connected", "true"));
  EXPECT_TRUE(WaitForCaption(engine.ParameterCache(), "ikus-1", "codec/2/line/2/address", "10.1.2.3"));
  EXPECT_TRUE(WaitForCaption(engine.ParameterCache(), "ikus-1", "codec/2/line/2/disconnectioncode", "16"));
  EXPECT_TRUE(WaitForCaption(engine.ParameterCache(), "ikus-1", "codec/2/line/2/calltype", "UnicastBidirectional"));
  EXPECT_TRUE(WaitForCaption(engine.ParameterCache(), "ikus-1", "codec/1/line/1/status", "NoPhysicalLine"));

  // A set request published on the engine's bus reaches the codec and is echoed into the cache.
  TSimpleMQThreadReceiver publisher(engine.MessageBus());
  publisher.PublishData(TSetParameterValueMessage("ikus-1", "codec/2/action/answer", TParameterValue::NewTrigger(), ""));
  const int answer = codec.WaitForCode(IkusNetCodeAnswer);
  ASSERT_NE(answer, -1);
  EXPECT_EQ(codec.Requests()[static_cast<size_t>(answer)].Data, std::string("\x01\0\0\0", 4));
  EXPECT_TRUE(WaitForCaption(engine.ParameterCache(), "ikus-1", "codec/2/action/answer", "(Trigger)"));

  engine.Finalize();
}
