#include "Classes/Engine.h"
#include "Classes/ParameterCache.h"
#include "Fixtures/FakeDHDConsole.h"
#include "Protocols/BuiltinConnectionTypes.h"
#include "Protocols/DHD/DHDECPTestBytes.h"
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
    if (iCache.TryGetParameterState("dhd-1", iParameter, state) && state.GetCurrentValueCaption() == iCaption)
      return true;
    if (std::chrono::steady_clock::now() > deadline)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

}  // namespace

TEST(DHDECPEngine, AConfiguredConnectionRunsAgainstTheConsoleAndFillsTheCache)
{
  RegisterBuiltinConnectionTypes();
  FakeDHDConsole console;
  console.SetLogic(12, true);
  TempFolder folder;
  std::ofstream(folder.Path() / "config.json")
      << R"({"Connections": [{"Type": "DHDECP", "ID": "dhd-1", "Host": "127.0.0.1", "Port": )" << console.Port()
      << R"(, "Logics": {"12": {"Name": "On air", "Request": true}}}]})";

  TEngine engine(folder.Path().string() + "/");
  engine.Initialize();
  TParameterInfo info;
  ASSERT_TRUE(engine.ParameterCache().TryGetParameterInfo("dhd-1", "logic/12", info));
  EXPECT_EQ(info.Description, "On air");
  EXPECT_EQ(engine.ParameterCache().GetParametersOfConnection("dhd-1").size(), 5983u);

  engine.StartEnabledConnections();
  console.Accept();
  EXPECT_EQ(PacketToHex(console.ReadPacket()), PacketToHex(PacketFromHex("01 00 11 03 00 00 02")));
  EXPECT_EQ(PacketToHex(console.ReadPacket()), PacketToHex(PacketFromHex("02 00 11 0E 00 00 00 0C")));
  console.SendLevelReport(16, 3, -1000);
  EXPECT_TRUE(WaitForCaption(engine.ParameterCache(), "logic/12", "true"));
  EXPECT_TRUE(WaitForCaption(engine.ParameterCache(), "channel/3/level", "-10"));

  engine.Finalize();
}
