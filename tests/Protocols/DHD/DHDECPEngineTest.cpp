#include "Classes/Engine.h"
#include "Classes/ParameterCache.h"
#include "Fixtures/FakeDHDConsole.h"
#include "HeapInUse.h"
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

TEST(DHDECPEngine, ConnectionsConfiguredAlikeButForTheirLinkHoldTheirStaticParametersOnce)
{
  RegisterBuiltinConnectionTypes();
  TempFolder folder;
  TEngine engine(folder.Path().string() + "/");
  engine.Initialize();
  const auto addConnection = [&](const std::string& iID, const std::string& iHost, const std::string& iLogicName) {
    const int64_t before = HeapInUse();
    auto config = NewPersistentObject()->SetString("Type", "DHDECP")->SetString("ID", iID)->SetString("Host", iHost);
    if (!iLogicName.empty())
      config->CreateObject("Logics")->CreateObject("1")->SetString("Name", iLogicName);
    engine.AddConnection(config);
    return HeapInUse() - before;
  };
  addConnection("dhd-1", "127.0.0.1", "");
  const int64_t alike = addConnection("dhd-2", "127.0.0.2", "");
  const int64_t namedOwnLogic = addConnection("dhd-3", "127.0.0.1", "On air");

  // A table of its own holds about 6,000 descriptions; a shared one costs the connection little.
  EXPECT_LT(4 * alike, namedOwnLogic) << "alike: " << alike << " bytes, own logic name: " << namedOwnLogic << " bytes";
  TParameterInfo info;
  ASSERT_TRUE(engine.ParameterCache().TryGetParameterInfo("dhd-3", "logic/1", info));
  EXPECT_EQ(info.Description, "On air");
  ASSERT_TRUE(engine.ParameterCache().TryGetParameterInfo("dhd-2", "logic/1", info));
  EXPECT_EQ(info.Description, "");
  EXPECT_EQ(engine.ParameterCache().GetParametersOfConnection("dhd-2").size(), 5983u);

  // Running, a connection looks its static paths up in the shared table instead of copying them
  // (a copy would cost it more than the whole table; its threads and buffers cost far less).
  const int64_t beforeStart = HeapInUse();
  engine.StartConnection("dhd-2");
  const int64_t started = HeapInUse() - beforeStart;
  EXPECT_LT(2 * started, namedOwnLogic) << "started: " << started << " bytes, own logic name: " << namedOwnLogic
                                        << " bytes";
  engine.Finalize();
}
