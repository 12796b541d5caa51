#include "Classes/Engine.h"
#include "Classes/ParameterCache.h"
#include "Classes/SimpleMQReceiver.h"
#include "Fixtures/FakeDHD2200Console.h"
#include "Protocols/BuiltinConnectionTypes.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

namespace {

// The cache is fed on its own thread: waits until the parameter holds the value.
bool WaitForCaption(const TParameterCache& iCache, const std::string& iParameter, const std::string& iCaption)
{
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    TParameterState state;
    if (iCache.TryGetParameterState("rm-1", iParameter, state) && state.GetCurrentValueCaption() == iCaption)
      return true;
    if (std::chrono::steady_clock::now() > deadline)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

}  // namespace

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
  EXPECT_TRUE(WaitForCaption(engine.ParameterCache(), "fader/2/cue", "true"));
  EXPECT_TRUE(WaitForCaption(engine.ParameterCache(), "fader/2/status/faderstart", "true"));
  EXPECT_TRUE(WaitForCaption(engine.ParameterCache(), "fader/2/source", "42"));
  EXPECT_TRUE(WaitForCaption(engine.ParameterCache(), "main/lcd/2", "Studio\xE2\x82\xAC"));

  // A set request published on the engine's bus reaches the console and is echoed into the cache.
  TSimpleMQThreadReceiver publisher(engine.MessageBus());
  publisher.PublishData(TSetParameterValueMessage("rm-1", "fader/9/on", TParameterValue(true), ""));
  EXPECT_EQ(console.ReadFrame(), "FD 03 4A 09 01");
  EXPECT_TRUE(WaitForCaption(engine.ParameterCache(), "fader/9/on", "true"));

  engine.Finalize();
}
