#include "Protocols/Axia/LWRPConnection.h"

#include "Classes/FakeConnection.h"
#include "CredentialKeyScope.h"
#include "Fixtures/FakeLWRPNode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

struct LWRPConnectionTest : testing::Test {
  CredentialKeyScope Keys;
  TConnectionTestBed Bed;
  FakeLWRPNode Node;
  std::unique_ptr<TLWRPConnectionConfigData> Config = Node.ConnectionConfig("node-1");
  std::unique_ptr<TLWRPConnection> Connection;

  ~LWRPConnectionTest() override
  {
    if (Connection)
      Connection->Stop();
  }

  void Start()
  {
    Connection = std::make_unique<TLWRPConnection>(Bed.Context(), *Config);
    Connection->Start();
  }

  // Waits until the states published include every one of iStates.
  void ExpectStates(const Strings& iStates)
  {
    Strings published;
    for (size_t count = iStates.size();; ++count) {
      published = Bed.StateTexts(count);
      const bool all = std::all_of(iStates.begin(), iStates.end(), [&](const std::string& s) {
        return std::find(published.begin(), published.end(), s) != published.end();
      });
      if (all || published.size() < count)
        break;
    }
    for (const std::string& state : iStates)
      EXPECT_NE(std::find(published.begin(), published.end(), state), published.end()) << state;
  }
};

}  // namespace

TEST_F(LWRPConnectionTest, WithNothingConfiguredLogsInAsksForTheVersionAndNothingElse)
{
  Start();
  Node.Accept();
  EXPECT_EQ(Node.ReadLines(2), (Strings{"LOGIN ", "VER"}));
  // The next line is the one of this request: nothing was sent in between.
  Bed.RequestSet("node-1", "mixer/1/1", 0);
  EXPECT_EQ(Node.ReadLine(), "MIX 1 1:0");
  EXPECT_EQ(Bed.StateTexts(4), (Strings{"device/name=Studio A", "device/product=xNode", "device/model=AES",
                                        "device/version=2.1.0"}));
}

TEST_F(LWRPConnectionTest, SetsUpAFullConfigurationInOrderAndPublishesTheNodesReplies)
{
  Config->Password = TProtectedCredential::FromPlain("s3cret");
  Config->SourceCount = 2;
  Config->DestinationCount = 2;
  Config->GPICount = 2;
  Config->GPOCount = 2;
  Config->MixpointCount = 2;
  Config->InputCount = 2;
  Config->FPSTATEnabled = true;
  Config->LevelDetectConfig[LevelDetectIndex(TLevelDetectType::ldtInput, 3)] = {true, -60.0, 3000, -10.0, 3000};
  Config->LevelDetectConfig[LevelDetectIndex(TLevelDetectType::ldtOutput, 24)] = {true, -48.25, 500, -2.55, 20};
  Start();
  Node.Accept();
  EXPECT_EQ(Node.ReadLines(13),
            (Strings{"LOGIN s3cret", "VER", "SRC", "STAT SRC", "DST", "STAT DST", "ADD GPI", "ADD GPO", "MIX",
                     "STAT ICH", "LVL ICH 3 CLIP.LEVEL:-100 CLIP.TIME:3000 LOW.LEVEL:-600 LOW.TIME:3000",
                     "LVL OCH 24 CLIP.LEVEL:-25 CLIP.TIME:20 LOW.LEVEL:-482 LOW.TIME:500", "FPSTAT"}));
  ExpectStates({"device/name=Studio A", "source/2/name=Mic 2", "source/2/enabled=false", "source/2/gain=-1.5",
                "source/1/sendaddress=239.192.0.1", "destination/2/gain=3", "destination/1/up=true",
                "destination/2/receiveaddress=0.0.0.0", "gpi/1/pin/1=false", "gpi/2/pin/1=true", "gpo/2/pin/5=true",
                "mixer/1/2=-120", "mixer/2/1=-1000", "input/2/aessync=false", "input/3/silence/left=true",
                "output/24/silence/any=true", "status/temperature=41.5", "status/poe=false"});
  for (const TLogMessage& log : Bed.Recorder.Logs())
    EXPECT_EQ(log.Text.find("s3cret"), std::string::npos) << log.Text;
}

TEST_F(LWRPConnectionTest, PublishesGPIAndGPOReportsBeyondTheConfiguredCounts)
{
  Config->GPICount = 2;
  Config->GPOCount = 2;
  Node.Replies["ADD GPI"].push_back("GPI 3 lhhhh");
  Node.Replies["ADD GPO"].push_back("GPO 7 hhhhl");
  Start();
  Node.Accept();
  EXPECT_EQ(Node.ReadLines(4), (Strings{"LOGIN ", "VER", "ADD GPI", "ADD GPO"}));
  ExpectStates({"gpi/3/pin/1=true", "gpi/3/pin/5=false", "gpo/7/pin/1=false", "gpo/7/pin/5=true"});
  // Later reports of them publish only the pins given in upper case, as for the counted ones.
  Node.Send("GPI 3 hhhhh");
  Node.Send("GPO 7 hhLhh");
  Node.Send("GPI 256 CMD:\"last\"");
  ExpectStates({"gpo/7/pin/3=true", "gpi/256/message=last"});
  const Strings states = Bed.StateTexts(0);
  EXPECT_EQ(std::count_if(states.begin(), states.end(), [](const std::string& s) { return s.starts_with("gpi/3/"); }), 5);
}

TEST_F(LWRPConnectionTest, SendsSetRequestsAndRefusesAValueThatWouldStartAnotherLine)
{
  Config->GPOCount = 2;
  Start();
  Node.Accept();
  Node.ReadLines(3);  // login, version, GPO subscription
  Bed.RequestSet("node-1", "gpo/2/pin/3", TParameterValue::NewTrigger());
  EXPECT_EQ(Node.ReadLines(2), (Strings{"GPO 2 xxLxx", "GPO 2 xxHxx"}));
  Bed.RequestSet("node-1", "destination/4/name", "Air\r\nDST 4 ADDR:\"0.0.0.0\"");
  EXPECT_TRUE(Bed.Recorder.WaitForLog("Error setting destination/4/name: The value holds a control character"));
  Bed.RequestSet("node-1", "source/1/channels", 2);
  Bed.RequestSet("node-1", "destination/4/name", R"(Air "1")");
  EXPECT_EQ(Node.ReadLine(), R"(DST 4 NAME:"Air \"1\"")");
  // The node reports the change, and the report updates the parameter.
  ExpectStates({R"(destination/4/name=Air "1")", "gpo/2/pin/3=false"});
}

TEST_F(LWRPConnectionTest, NeverSendsAPasswordThatWouldStartAnotherLine)
{
  Config->Password = TProtectedCredential::FromPlain("pw\nADD GPO");
  Start();
  Node.Accept();
  EXPECT_TRUE(Bed.Recorder.WaitForLog("DoAfterConnect: The password holds a control character"));
  Bed.RequestSet("node-1", "mixer/1/1", 0);
  EXPECT_EQ(Node.ReadLine(), "MIX 1 1:0");  // the first line sent
}

TEST_F(LWRPConnectionTest, PollsTheFrontPanelStatusOnEveryLinkAndNeverWithoutAnInterval)
{
  Config->FPSTATEnabled = true;
  Config->FPSTATInterval = 1;
  Connection = std::make_unique<TLWRPConnection>(Bed.Context(), *Config, TLWRPTimings{.FPSTATUnit = 20});
  Connection->Start();
  Node.Accept();
  EXPECT_EQ(Node.ReadLines(4), (Strings{"LOGIN ", "VER", "FPSTAT", "FPSTAT"}));
  Node.Device().Drop();
  Node.Accept();
  EXPECT_EQ(Node.ReadLines(3), (Strings{"LOGIN ", "VER", "FPSTAT"}));
  Connection->Stop();

  Config->FPSTATInterval = 0;
  Connection = std::make_unique<TLWRPConnection>(Bed.Context(), *Config);
  Connection->Start();
  Node.Accept();
  EXPECT_EQ(Node.ReadLines(2), (Strings{"LOGIN ", "VER"}));
  Bed.RequestSet("node-1", "mixer/1/1", 0);
  EXPECT_EQ(Node.ReadLine(), "MIX 1 1:0");
}

TEST_F(LWRPConnectionTest, ASetRequestWhileTheLinkIsDownIsLoggedAsAWarning)
{
  Node.Device().Refuse();
  Start();
  Bed.RequestSet("node-1", "source/1/name", "Mic");
  EXPECT_TRUE(Bed.Recorder.WaitForLog("Error setting source/1/name: Not connected"));
}
