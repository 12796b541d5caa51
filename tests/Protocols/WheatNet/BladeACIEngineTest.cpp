/*
 * Takes one Blade ACI connection through the whole engine: a configuration file is loaded, its
 * parameters appear in the cache, and device lines then fill in their values. The fake device must
 * accept the link before lines can be read or sent.
 */
#include "Classes/Engine.h"
#include "Classes/ParameterCache.h"
#include "Fixtures/FakeBlade.h"
#include "ParameterCacheWait.h"
#include "Protocols/BuiltinConnectionTypes.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

TEST(BladeACIEngine, AConfiguredBladeRunsAgainstTheDeviceAndFillsTheCache)
{
  RegisterBuiltinConnectionTypes();
  FakeBlade blade;
  TempFolder folder;
  // The stream is a temporary, so the file is closed and complete before the engine reads it. Six
  // empty entries put the output at index 6, which is SLIO 7.
  std::ofstream(folder.Path() / "config.json")
      << R"({"Connections": [{"Type": "BladeACI", "ID": "blade-1", "Host": "127.0.0.1", "Port": )" << blade.Port()
      << R"(, "SLIOCount": 8, "SLIO": [{}, {}, {}, {}, {}, {}, {"Mode": "Tally", "Direction": "Output",
            "Description": "On air"}]}]})";

  TEngine engine(folder.Path().string() + "/");
  engine.Initialize();
  TParameterInfo info;
  ASSERT_TRUE(engine.ParameterCache().TryGetParameterInfo("blade-1", "slio/7", info));
  EXPECT_EQ(info.Description, "On air");
  // Five system parameters, the one SLIO in use and 256 salvos.
  EXPECT_EQ(engine.ParameterCache().GetParametersOfConnection("blade-1").size(), 3u + 2u + 1u + 256u);

  engine.StartEnabledConnections();
  blade.Accept();
  EXPECT_EQ(blade.ReadLine(), "<SYS?>");
  blade.ReadLines(3);  // the keep-alive query and the subscriptions
  // Compared through the recorded commands because the keep-alive query may arrive before, between
  // or after the subscriptions.
  EXPECT_EQ(blade.Commands(), (std::vector<std::string>{"<SLIOSUB:7|LVL:1>", "<SALVOSUB:*>"}));
  blade.Send("<SLIOEVENT:7|LVL:1>");
  EXPECT_TRUE(WaitForCaption(engine.ParameterCache(), "blade-1", "slio/7", "true"));
  EXPECT_TRUE(WaitForCaption(engine.ParameterCache(), "blade-1", "system/model", "BLADE-3"));
  EXPECT_TRUE(WaitForCaption(engine.ParameterCache(), "blade-1", "system/temperature", "41.5"));

  engine.Finalize();
}
