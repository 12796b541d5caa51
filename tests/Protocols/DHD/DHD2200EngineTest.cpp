#include "Classes/Engine.h"
#include "Classes/SimpleMQReceiver.h"
#include "Fixtures/FakeDHD2200Console.h"
#include "ParameterCacheWait.h"
#include "Protocols/BuiltinConnectionTypes.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

TEST(DHD2200Engine, AConfiguredConnectionRunsAgainstTheConsoleAndFillsTheCache)
{
  RegisterBuiltinConnectionTypes();
  FakeDHD2200Console console;
  console.SetFaderState(2, 0x1000, 0x0004);
  console.SetSource(2, 42);
  TempFolder folder;
  std::ofstream(folder.Path() / "config.json")
      << R"({"Connections": [{"Type": "DHD2200", "ID": "rm-1", "Host": "127.0.0.1", "Port": )" << console.Port()
      << "}]}";

  TEngine engine(folder.Path().string() + "/");
  engine.Initialize();
  TParameterInfo info;
  ASSERT_TRUE(engine.ParameterCache().TryGetParameterInfo("rm-1", "fader/16/status/loadsetup", info));
  EXPECT_EQ(info.Caption, "Fader 16 Status Enable Load Channel Setup");
  EXPECT_EQ(engine.ParameterCache().GetParametersOfConnection("rm-1").size(), 466u);

  engine.StartEnabledConnections();
  console.Accept();
  for (int frame = 1; frame <= 17; ++frame)
    console.ReadFrame();
  console.SendLCD(2, 7, "Studio\x80");
  EXPECT_TRUE(WaitForCaption(engine.ParameterCache(), "rm-1", "fader/2/cue", "true"));
  EXPECT_TRUE(WaitForCaption(engine.ParameterCache(), "rm-1", "fader/2/status/faderstart", "true"));
  EXPECT_TRUE(WaitForCaption(engine.ParameterCache(), "rm-1", "fader/2/source", "42"));
  EXPECT_TRUE(WaitForCaption(engine.ParameterCache(), "rm-1", "main/lcd/2", "Studio\xE2\x82\xAC"));

  // A set request published on the engine's bus reaches the console and is echoed into the cache.
  TSimpleMQThreadReceiver publisher(engine.MessageBus());
  publisher.PublishData(TSetParameterValueMessage("rm-1", "fader/9/on", TParameterValue(true), ""));
  EXPECT_EQ(console.ReadFrame(), "FD 03 4A 09 01");
  EXPECT_TRUE(WaitForCaption(engine.ParameterCache(), "rm-1", "fader/9/on", "true"));

  engine.Finalize();
}
