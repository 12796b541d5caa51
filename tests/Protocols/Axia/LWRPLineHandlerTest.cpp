#include "Protocols/Axia/LWRPLineHandler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

class LWRPLineHandlerTest : public testing::Test {
protected:
  LWRPLineHandlerTest()
  {
    Config.GPICount = 4;
    Config.GPOCount = 4;
    Config.MixpointCount = 3;
  }

  // What the lines publish, as "path=value".
  Strings Handle(const Strings& iLines)
  {
    if (!fHandler)
      fHandler = std::make_unique<TLWRPLineHandler>(Config);
    Strings published;
    for (const std::string& line : iLines)
      fHandler->HandleLine(line, [&](const std::string& iParameter, const TParameterValue& iValue) {
        published.push_back(iParameter + "=" + iValue.ToCaption());
      });
    return published;
  }

  TLWRPConnectionConfigData Config;

private:
  std::unique_ptr<TLWRPLineHandler> fHandler;
};

}  // namespace

TEST_F(LWRPLineHandlerTest, PublishesWhatEachReportCarries)
{
  struct TCase {
    const char* Line;
    Strings Published;
  };
  const TCase cases[] = {
      {R"(VER LWRP:1.4.2 DEVN:"Studio A" SYSV:2.0 NSRC:8 PRODUCT:"xNode" MODEL:"AES" SVER:"2.1")",
       {"device/name=Studio A", "device/product=xNode", "device/model=AES", "device/version=2.1"}},
      {R"(DST 3 NAME:"Air 1" ADDR:"239.192.0.5" NCHN:2 OUGN:-35)",
       {"destination/3/name=Air 1", "destination/3/address=239.192.0.5", "destination/3/channels=2",
        "destination/3/gain=-3.5"}},
      {"DST 3 NCHN:x OUGN:x", {"destination/3/gain=0"}},
      {R"(SRC 2 PSNM:"Mic \"1\"" RTPE:1 RTPA:"239.192.0.2" NCHN:1 INGN:15)",
       {R"(source/2/name=Mic "1")", "source/2/enabled=true", "source/2/address=239.192.0.2", "source/2/channels=1",
        "source/2/gain=1.5"}},
      {"SRC 2 RTPE:0", {"source/2/enabled=false"}},
      {"SRC 99 RTPE:1", {"source/99/enabled=true"}},  // beyond the count: published all the same
      {"STAT DST 4 STREAM:UP RADDR:239.192.0.9", {"destination/4/up=true", "destination/4/receiveaddress=239.192.0.9"}},
      {"STAT DST 4 STREAM:DOWN", {"destination/4/up=false"}},
      {"STAT SRC 1 ADDR:239.192.0.1", {"source/1/sendaddress=239.192.0.1"}},
      {"STAT ICH 5 AESSYNC:OK", {"input/5/aessync=true"}},
      {"STAT ICH 5 AESSYNC:NONE", {"input/5/aessync=false"}},
      {"FPSTAT PSU:1 POE:0 NET0:1 NET1:0 TEMP:41.5",
       {"status/psu=true", "status/poe=false", "status/net0=true", "status/net1=false", "status/temperature=41.5"}},
      {"FPSTAT TEMP:41,5", {}},
      {"GPI 2 CMD:\"on air\"", {"gpi/2/message=on air"}},
      {"GPO 1 CMD:go hLlhl", {"gpo/1/message=go"}},
      // Lines of the wrong shape, unknown commands and numbers the node should not send.
      {"DST x NAME:a", {}},
      {"DST", {}},
      {"SRC 0 PSNM:a", {}},
      {"SRC 257 PSNM:a", {}},
      {"dst 3 NAME:a", {}},
      {"STAT DST NAME:a", {}},
      {"STAT DST 1 2 STREAM:UP", {}},
      {"STAT XYZ 1 ADDR:a", {}},
      {"GPI 0 hhhhh", {}},
      {"GPI 257 hhhhh", {}},
      {"GPO 257 CMD:a", {}},
      {"GPI -1 CMD:a", {}},
      {"GPI 1 hhhh", {}},
      {"GPI 1 hhhhh extra", {}},
      {"MIX 0 1:0", {}},
      {"MIX 4 1:0", {}},
      {"LVL ICH 25.L LOW", {}},
      {"LVL ICH 0.L LOW", {}},
      {"LVL ICH 1.X LOW", {}},
      {"LVL ICH +1.L LOW", {}},
      {"LVL XCH 1.L LOW", {}},
      {"LVL ICH 1.L LOUD", {}},
      {"LVL ICH 1.L", {}},
      {"ERROR 1000 bad command", {}},
      {"", {}},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(Handle({c.Line}), c.Published) << c.Line;
}

TEST_F(LWRPLineHandlerTest, PublishesAllPinsOnTheFirstReportAndThenOnlyTheUpperCaseOnes)
{
  EXPECT_EQ(Handle({"GPI 1 hlhlh"}),
            (Strings{"gpi/1/pin/1=false", "gpi/1/pin/2=true", "gpi/1/pin/3=false", "gpi/1/pin/4=true", "gpi/1/pin/5=false"}));
  EXPECT_EQ(Handle({"GPI 1 hlhlh"}), Strings{});
  EXPECT_EQ(Handle({"GPI 1 hlHlh"}), Strings{"gpi/1/pin/3=false"});
  EXPECT_EQ(Handle({"GPI 1 xxLxx"}), Strings{"gpi/1/pin/3=true"});
  // Each number and each kind keeps its own first report.
  EXPECT_EQ(Handle({"GPO 1 lhhhh"}).size(), 5u);
  EXPECT_EQ(Handle({"GPI 2 lhhhh"}).size(), 5u);
}

TEST_F(LWRPLineHandlerTest, MapsAHighPinToTrueWithoutInvertedLogic)
{
  Config.InvertLogic = false;
  EXPECT_EQ(Handle({"GPO 4 HLxxx"}), (Strings{"gpo/4/pin/1=true", "gpo/4/pin/2=false"}));
}

TEST_F(LWRPLineHandlerTest, PublishesOnlyMixPointsThatChangedAndAnOmittedInputAsOff)
{
  EXPECT_EQ(Handle({"MIX 1 1:0 2:-120 3:x"}), (Strings{"mixer/1/1=0", "mixer/1/2=-120", "mixer/1/3=-1000"}));
  EXPECT_EQ(Handle({"MIX 1 1:0 2:-120 3:x"}), Strings{});
  EXPECT_EQ(Handle({"MIX 1 2:-120 3:-1000"}), Strings{"mixer/1/1=-1000"});
  EXPECT_EQ(Handle({"MIX 1 2:-120"}), Strings{});
  EXPECT_EQ(Handle({"MIX 3 4:0"}), (Strings{"mixer/3/1=-1000", "mixer/3/2=-1000", "mixer/3/3=-1000"}));
}

TEST_F(LWRPLineHandlerTest, FollowsSilenceAndClippingOnEitherAndBothSides)
{
  struct TStep {
    const char* Line;
    Strings Published;
  };
  const TStep steps[] = {
      {"LVL ICH 2.L LOW", {"input/2/silence/left=true", "input/2/silence/any=true"}},
      {"LVL ICH 2.R LOW", {"input/2/silence/right=true", "input/2/silence/both=true"}},
      {"LVL ICH 2.R NO-LOW", {"input/2/silence/right=false", "input/2/silence/both=false"}},
      {"LVL ICH 2.L NO-LOW", {"input/2/silence/left=false", "input/2/silence/any=false"}},
      // Clipping is a state of its own; the other side never reported counts as not clipping.
      {"LVL OCH 24.R CLIP", {"output/24/clip/right=true", "output/24/clip/any=true"}},
      {"LVL OCH 24.L CLIP", {"output/24/clip/left=true", "output/24/clip/both=true"}},
      {"LVL ICH 24.L CLIP", {"input/24/clip/left=true", "input/24/clip/any=true"}},
      {"LVL OCH 24.L NO-CLIP", {"output/24/clip/left=false", "output/24/clip/both=false"}},
      {"LVL OCH 24.R NO-CLIP", {"output/24/clip/right=false", "output/24/clip/any=false"}},
  };
  for (const TStep& step : steps)
    EXPECT_EQ(Handle({step.Line}), step.Published) << step.Line;
}
