#include "Classes/Engine.h"
#include "Classes/ParameterCache.h"
#include "Classes/SimpleMQReceiver.h"
#include "Fixtures/FakeEmberPlusProvider.h"
#include "ParameterCacheWait.h"
#include "Protocols/BuiltinConnectionTypes.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

TEST(EmberPlusEngine, AConfiguredConnectionWalksTheProviderAndFillsTheCache)
{
  RegisterBuiltinConnectionTypes();
  FakeEmberPlusProvider provider;
  provider.ServeStudioTree();
  TempFolder folder;
  std::ofstream(folder.Path() / "config.json")
      << R"({"Connections": [{"Type": "EmberPlusConsumer", "ID": "ember-1", "Host": "127.0.0.1", "Port": )"
      << provider.Port() << R"(, "MatrixSupport": "Simple", "ParameterFilter": ["mixer", "router"]}]})";

  TEngine engine(folder.Path().string() + "/");
  engine.Initialize();
  EXPECT_TRUE(engine.ParameterCache().GetParametersOfConnection("ember-1").empty());  // all found at run time

  engine.StartEnabledConnections();
  provider.Accept();
  for (int request = 0; request < 4; ++request)
    provider.ReadFrame();
  EXPECT_TRUE(WaitForCaption(engine.ParameterCache(), "ember-1", "mixer/gain", "12.3"));
  EXPECT_TRUE(WaitForCaption(engine.ParameterCache(), "ember-1", "mixer/level", "-60.25"));
  EXPECT_TRUE(WaitForCaption(engine.ParameterCache(), "ember-1", "router/matrix", "1:3 2:1,5"));
  TParameterInfo info;
  ASSERT_TRUE(engine.ParameterCache().TryGetParameterInfo("ember-1", "mixer/gain", info));
  EXPECT_EQ(info.Caption, "Gain");

  // A set request reaches the provider, and the provider's report of it the cache.
  TSimpleMQThreadReceiver publisher(engine.MessageBus());
  publisher.PublishData(TSetParameterValueMessage("ember-1", "router/matrix", "+3:4", ""));
  using namespace HandGlow;
  EXPECT_EQ(provider.ReadRequest(), MatrixConnectionsWrite({2, 1}, {ConnectionWrite(3, {4}, 1)}));
  provider.Send(Frame(Root({Tlv(0x71, {Member(0, Oid({2, 1})),
                                       Member(5, Tlv(0x30, {Member(0, Tlv(0x70, {Member(0, Int(3)), Member(1, Oid({4})),
                                                                                 Member(2, Int(1))}))}))})})));
  EXPECT_TRUE(WaitForCaption(engine.ParameterCache(), "ember-1", "router/matrix", "1:3 2:1,5 3:4"));

  engine.Finalize();
}
