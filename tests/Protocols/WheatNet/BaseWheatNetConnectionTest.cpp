/*
 * Tests what WheatNet connections have in common: the first queries, the keep-alive timer, the
 * parsing of SYS replies and the rebuilding of a lost link. The test plays the device on the local
 * host: it accepts the link, reads queries line by line, sends replies and drops the link. What
 * the connection makes of them is read from the recorder of the test bed. Timings and Config must
 * be changed before Start, which builds the connection from them.
 */
#include "Protocols/WheatNet/BaseWheatNetConnection.h"

#include "Classes/FakeConnection.h"
#include "Classes/PersistentStorageInterface.h"
#include "Classes/ThreadNames.h"
#include "Fixtures/FakeDevice.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

// The smallest config type that can supply the base with a class config; the fixture overrides
// host and port to reach the fake device.
class TTestWheatNetConfigData final : public TBaseWheatNetConnectionConfigData {
public:
  static constexpr std::string_view ClassIDAttribute = "WheatNetTest";
  TTestWheatNetConfigData() : TBaseWheatNetConnectionConfigData(GetClassConfig<TTestWheatNetConfigData>(), 1234) {}
};

struct BaseWheatNetConnectionTest : testing::Test {
  TConnectionTestBed Bed;
  FakeDevice Device;
  // Reads Device.Port(), so Device must be declared before it.
  TTestWheatNetConfigData Config = [this] {
    TTestWheatNetConfigData config;
    config.ID = "wn-1";
    config.Host = "127.0.0.1";
    config.Port = Device.Port();
    config.DebugLog = true;
    return config;
  }();
  TWheatNetTimings Timings;
  // Built in Start, so that a test can adjust the members above first; declared last, so that it
  // is destroyed before them.
  std::unique_ptr<TBaseWheatNetConnection> Connection;

  // Empty if a test ends before Start. A test may also have stopped the connection itself, which
  // makes this the second Stop.
  ~BaseWheatNetConnectionTest() override
  {
    if (Connection)
      Connection->Stop();
  }

  void Start()
  {
    Connection = std::make_unique<TBaseWheatNetConnection>(Bed.Context(), Config, Timings);
    Connection->Start();
    // Returns with the link accepted, so a test can read the first query right away.
    Device.Accept();
  }
};

// Counts the named threads in the process-wide table; the name contains the connection's ID, so it
// must match the one in Config.
size_t KeepaliveTimers()
{
  size_t timers = 0;
  for (const auto& [id, name] : ThreadNameTable())
    timers += name == "KeepaliveTimer wn-1";
  return timers;
}

}  // namespace

TEST(BaseWheatNetConnectionConfigData, KeepsTheKeepaliveIntervalAndDeclaresTheSystemProperties)
{
  TTestWheatNetConfigData config;
  EXPECT_EQ(config.KeepaliveInterval, 30);
  EXPECT_EQ(config.GetTypeCategory(), "Wheatstone");

  config.KeepaliveInterval = 12;
  const IPersistentObjectPtr stored = config.GetConfig();
  EXPECT_EQ(stored->FindInteger("KeepaliveInterval", 0), 12);
  TTestWheatNetConfigData read;
  // A value that is neither the stored 12 nor the default 30, so that the read must replace it.
  read.KeepaliveInterval = 7;
  read.SetConfig(stored);
  EXPECT_EQ(read.KeepaliveInterval, 12);
  // Without the entry the default comes back; the 12 read before is not kept.
  stored->DeleteValue("KeepaliveInterval");
  read.SetConfig(stored);
  EXPECT_EQ(read.KeepaliveInterval, 30);

  Strings parameters;
  for (const TParameterInfo& info : config.EnumerateParameters()) {
    parameters.push_back(info.ID + " " + info.Caption);
    EXPECT_EQ(info.Flags, TParameterFlags{TParameterFlag::tsCanRead}) << info.ID;
    EXPECT_EQ(info.ValueDefinition.ValueType, TParameterValueType::pvtString) << info.ID;
  }
  EXPECT_EQ(parameters, (Strings{"system/model Device Model", "system/version Software Version",
                                 "system/autoversion Automation Protocol Version"}));
}

TEST(BaseWheatNetConnection, KeepaliveIntervalIsLimitedToFiveToThirtySeconds)
{
  // Values outside are moved to the nearer bound, so 0 and negative values give 5 rather than
  // switch the keep-alive off.
  const std::pair<int, int> cases[] = {{2, 5}, {120, 30}, {0, 5}, {-7, 5}, {5, 5}, {17, 17}, {30, 30}};
  for (const auto& [configured, used] : cases)
    EXPECT_EQ(WheatNetKeepaliveSeconds(configured), used) << configured;
}

TEST_F(BaseWheatNetConnectionTest, AsksForTheSystemPropertiesAndKeepsTheLinkAlive)
{
  Timings.KeepaliveUnit = 10;  // the interval 2 is used as 5, so 50 ms
  Config.KeepaliveInterval = 2;
  // Taken before the link exists, so the measured time can only be longer than the three intervals
  // of 50 ms.
  const auto start = std::chrono::steady_clock::now();
  Start();
  EXPECT_EQ(Device.ReadLine(), "<SYS?>");
  EXPECT_EQ(Device.ReadLine(), "<SYS?MODEL>");  // at once
  // Three intervals later at the earliest (read late, never early): the fourth query.
  for (int keepalive = 0; keepalive < 3; ++keepalive)
    EXPECT_EQ(Device.ReadLine(), "<SYS?MODEL>");
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150));
  EXPECT_EQ(KeepaliveTimers(), 1u);

  // The timer goes with its link; the next link has one of its own.
  Device.Drop();
  Device.Accept();
  EXPECT_EQ(Device.ReadLine(), "<SYS?>");
  EXPECT_EQ(Device.ReadLine(), "<SYS?MODEL>");
  // Still one: the timer of the dropped link has ended and does not add to the new one.
  EXPECT_EQ(KeepaliveTimers(), 1u);
  Connection->Stop();
  // Checked at once, so the timer thread must be gone from the table when Stop returns.
  EXPECT_EQ(KeepaliveTimers(), 0u);
}

TEST_F(BaseWheatNetConnectionTest, PublishesTheModelOncePerLinkAndTheVersionsWithEveryReply)
{
  // With the default interval of 30 this makes 30 minutes.
  Timings.KeepaliveUnit = 60000;  // no keep-alive reply interferes
  Start();
  Device.ReadLine();
  // Lines that publish nothing, each followed by one that shows what the connection took.
  Device.Send("<SYS|MODEL:X,VERSION:1>\r\n"
              "<SYS|MODEL:Y,VERSION:2,AUTO:3>\r\n"
              "<SYS:1|VERSION:4>\r\n"
              "<sys|VERSION:bad>\r\n"
              "just text\r\n"
              "<SYS|VERSION:bad\r\n"
              "<SYS|VERSION:bad/\r\n"
              "<SYS|VERSION,AUTO:5>\r\n"
              "<SYS?MODEL:Z>\n");
  // MODEL:Y is ignored because this link has already published X, while the versions beside it
  // count. A number after SYS is accepted, giving version 4. Lower case, plain text, lines without
  // the closing bracket and the query form publish nothing. A VERSION without a value is skipped,
  // yet AUTO:5 in the same line is used.
  EXPECT_EQ(Bed.StateTexts(6), (Strings{"system/model=X", "system/version=1", "system/version=2",
                                        "system/autoversion=3", "system/version=4", "system/autoversion=5"}));

  // A new link publishes the model again.
  Device.Drop();
  Device.Accept();
  Device.ReadLine();
  Device.Send("<SYS|MODEL:Y>\r\n");
  EXPECT_EQ(Bed.StateTexts(7).back(), "system/model=Y");
  // Exactly seven states: the last line sent on the old link, with MODEL:Z, has published nothing
  // either.
  EXPECT_EQ(Bed.Recorder.States().size(), 7u);
  for (const TLogMessage& log : Bed.Recorder.Logs())
    EXPECT_NE(log.Level, TLogLevel::llDebug) << log.Text;
}

TEST_F(BaseWheatNetConnectionTest, AQuietLinkIsClosedAfterTheReadTimeoutAndBuiltAgain)
{
  // No further keep-alive falls within the test, so after the first queries the link is silent and
  // the 200 ms read timeout runs out.
  Timings.KeepaliveUnit = 60000;
  Timings.ReadTimeout = 200;
  Start();
  EXPECT_EQ(Device.ReadLine(), "<SYS?>");
  Device.Accept();  // the device never answered: the connection gave up the link and came back
  EXPECT_EQ(Device.ReadLine(), "<SYS?>");
  EXPECT_TRUE(Bed.Recorder.WaitForLog("Read error: Read timeout"));
}
