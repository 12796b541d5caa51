#include "Classes/Engine.h"
#include "Classes/ParameterCache.h"
#include "Fixtures/FakeDHDConsole.h"
#include "ParameterCacheWait.h"
#include "Protocols/BuiltinConnectionTypes.h"
#include "Protocols/DHD/DHDECPTestBytes.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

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
  EXPECT_TRUE(WaitForCaption(engine.ParameterCache(), "dhd-1", "logic/12", "true"));
  EXPECT_TRUE(WaitForCaption(engine.ParameterCache(), "dhd-1", "channel/3/level", "-10"));

  engine.Finalize();
}
