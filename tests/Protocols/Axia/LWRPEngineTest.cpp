#include "Classes/Engine.h"
#include "Classes/ParameterCache.h"
#include "CredentialKeyScope.h"
#include "Fixtures/FakeLWRPNode.h"
#include "ParameterCacheWait.h"
#include "Protocols/BuiltinConnectionTypes.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

TEST(LWRPEngine, AConfiguredNodeRunsAgainstTheDeviceAndFillsTheCache)
{
  RegisterBuiltinConnectionTypes();
  const CredentialKeyScope keys;
  FakeLWRPNode node;
  TempFolder folder;
  std::ofstream(folder.Path() / "config.json")
      << R"({"Connections": [{"Type": "LWRP", "ID": "node-1", "Host": "127.0.0.1", "Port": )" << node.Port()
      << R"(, "Password": "plain", "SourceCount": 2, "GPOCount": 2, "MixpointCount": 2,
            "LevelDetect": {"Input": {"3": {"Enabled": true}}}}]})";

  TEngine engine(folder.Path().string() + "/");
  engine.Initialize();
  EXPECT_EQ(engine.ParameterCache().GetParametersOfConnection("node-1").size(), 4u + 2 * 6 + 2 * 6 + 4 + 8);

  engine.StartEnabledConnections();
  node.Accept();
  EXPECT_EQ(node.ReadLines(6), (std::vector<std::string>{"LOGIN plain", "VER", "SRC", "STAT SRC", "ADD GPO", "MIX"}));
  EXPECT_EQ(node.ReadLine(), "LVL ICH 3 CLIP.LEVEL:-100 CLIP.TIME:3000 LOW.LEVEL:-600 LOW.TIME:3000");
  EXPECT_TRUE(WaitForCaption(engine.ParameterCache(), "node-1", "device/name", "Studio A"));
  EXPECT_TRUE(WaitForCaption(engine.ParameterCache(), "node-1", "source/1/name", "Mic 1"));
  EXPECT_TRUE(WaitForCaption(engine.ParameterCache(), "node-1", "mixer/1/2", "-120"));
  EXPECT_TRUE(WaitForCaption(engine.ParameterCache(), "node-1", "input/3/silence/any", "true"));

  node.Send("GPO 2 xxxxL");
  EXPECT_TRUE(WaitForCaption(engine.ParameterCache(), "node-1", "gpo/2/pin/5", "true"));
  engine.Finalize();
}
