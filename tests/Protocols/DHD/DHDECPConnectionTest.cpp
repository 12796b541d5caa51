#include "Protocols/DHD/DHDECPConnection.h"

#include "Classes/FakeConnection.h"
#include "Classes/ThreadNames.h"
#include "Fixtures/FakeDHDConsole.h"
#include "Protocols/DHD/DHDECPTestBytes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

struct DHDECPConnectionTest : testing::Test {
  TConnectionTestBed Bed;
  FakeDHDConsole Console;
  std::unique_ptr<TDHDECPConnectionConfigData> Config = Console.ConnectionConfig("dhd-1");
  std::unique_ptr<TDHDECPConnection> Connection;

  ~DHDECPConnectionTest() override
  {
    if (Connection)
      Connection->Stop();
  }

  void Start()
  {
    Connection = std::make_unique<TDHDECPConnection>(Bed.Context(), *Config);
    Connection->Start();
    Console.Accept();
  }

  std::string Read() { return PacketToHex(Console.ReadPacket()); }
  Strings Read(size_t iCount)
  {
    Strings packets;
    while (packets.size() < iCount)
      packets.push_back(Read());
    return packets;
  }

  Strings States(size_t iCount) { return Bed.StateTexts(iCount); }
};

size_t KeepaliveTimers()
{
  size_t timers = 0;
  for (const auto& [id, name] : ThreadNameTable())
    timers += name == "KeepaliveTimer dhd-1";
  return timers;
}

bool KeepaliveTimerRuns()
{
  return KeepaliveTimers() != 0;
}

std::string Hex(std::string_view iBytes)
{
  return PacketToHex(PacketFromHex(iBytes));
}

Strings Hex(std::initializer_list<const char*> iPackets)
{
  Strings packets;
  for (const char* packet : iPackets)
    packets.push_back(Hex(packet));
  return packets;
}

}  // namespace

TEST_F(DHDECPConnectionTest, LinkUpSetsTheReportsAndAsksForWhatIsMarked)
{
  Config->LevelNotification = TDHDECPLevelNotification::lnFader;
  Config->CrosspointNotification = true;
  Config->LogicConfig[11].Request = true;
  Config->LogicConfig[299].Request = true;
  Config->KeepaliveLogic = 7;
  Config->RoutingConfig = {{0x00000101, "In", "", 0, true},
                           {0x00408001, "Stereo out", "", 0, true},
                           {0x00008020, "Mono out", "", 0, false}};
  Console.SetUnanswered(12);  // holds logic 300 back
  Start();

  EXPECT_EQ(Read(6), Hex({"01 00 11 03 00 00 01",                          // fader levels
                          "01 00 01 F5 00 00 01",                          // crosspoint notification on
                          "02 00 11 0E 00 00 00 0C",                       // logic 12, the queue's head
                          "05 00 01 F5 00 00 00 00 80 01 00",              // the stereo output's members
                          "05 00 01 F5 00 00 00 00 80 02 00",
                          "02 00 11 0E 00 00 00 07"}));                    // keep-alive
  EXPECT_TRUE(KeepaliveTimerRuns());
  // The answers to the crosspoint requests and the keep-alive, but not to logic 12.
  EXPECT_EQ(States(4), (Strings{"routing/00008001=00000000", "routing/00008002=00000000",
                                "routing/00408001=00000000+00000000", "logic/7=false"}));

  // Logic 300 waits for logic 12: the next packet is the one a set request sends.
  Bed.RequestSet("dhd-1", "logic/1", true);
  EXPECT_EQ(Read(), Hex("03 00 11 0E 00 00 00 01 01"));
}

TEST_F(DHDECPConnectionTest, AsksForOneLogicAtATimeAndAgainAfterANewLink)
{
  for (int logic : {3, 5, 9})
    Config->LogicConfig[logic - 1].Request = true;
  Console.SetLogic(5, true);
  Start();

  EXPECT_EQ(Read(4), Hex({"01 00 11 03 00 00 02", "02 00 11 0E 00 00 00 03", "02 00 11 0E 00 00 00 05",
                          "02 00 11 0E 00 00 00 09"}));
  EXPECT_EQ(States(3), (Strings{"logic/3=false", "logic/5=true", "logic/9=false"}));
  EXPECT_FALSE(KeepaliveTimerRuns());  // none configured

  // A report of a logic that is not in flight leaves the queue alone.
  Console.Device().Drop();
  Console.SetUnanswered(5);
  Console.Accept();
  Console.SendLogicReport(9, true);
  EXPECT_EQ(Read(3), Hex({"01 00 11 03 00 00 02", "02 00 11 0E 00 00 00 03", "02 00 11 0E 00 00 00 05"}));
  Bed.RequestSet("dhd-1", "logic/2", false);
  EXPECT_EQ(Read(), Hex("03 00 11 0E 00 00 00 02 00"));  // not logic 9: logic 5 is unanswered
}

TEST_F(DHDECPConnectionTest, TheKeepaliveTimerEndsWithTheLink)
{
  Config->KeepaliveLogic = 7;
  Start();
  EXPECT_EQ(Read(2), Hex({"01 00 11 03 00 00 02", "02 00 11 0E 00 00 00 07"}));

  // A new link has a timer of its own; the old one went with the old link.
  Console.Device().Drop();
  Console.Accept();
  EXPECT_EQ(Read(2), Hex({"01 00 11 03 00 00 02", "02 00 11 0E 00 00 00 07"}));
  EXPECT_EQ(KeepaliveTimers(), 1u);

  Connection->Stop();
  EXPECT_EQ(KeepaliveTimers(), 0u);
}

TEST_F(DHDECPConnectionTest, AKeepaliveLogicOutsideTheTableIsRequestedAsConfigured)
{
  Config->KeepaliveLogic = 5000;
  Start();
  EXPECT_EQ(Read(2), Hex({"01 00 11 03 00 00 02", "02 00 11 0E 00 00 13 88"}));
}

TEST_F(DHDECPConnectionTest, ReadsPacketsSplitAcrossWritesAndDropsWhatIsNoReport)
{
  Config->DebugLog = true;
  Start();
  Read();

  const TDHDECPPacketBytes level = PacketFromHex("04 00 11 03 00 00 10 03 FC 18");
  const std::string bytes(level.begin(), level.end());
  Console.Send(bytes.substr(0, 7));
  // Only lets the first part arrive alone; the outcome is the same either way.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  Console.Send(bytes.substr(7));
  Console.SendPacket(0x11990000, std::vector<uint8_t>{1, 2, 3});           // unknown block
  Console.SendFaderStartReport(16, 4, true);                                // a channel's start
  Console.SendLevelReport(16, 251, 0);                                      // outside the table
  Console.SendCrosspointReport(0x00008099, 0x00000101);                     // output not configured
  Console.SendFaderStartReport(0, 4, true);

  EXPECT_EQ(States(4), (Strings{"channel/3/level=-10", "channel/251/level=0", "routing/00008099=00000101",
                                "mixer/1/fader/5/start=true"}));
  size_t dropped = 0;
  for (const TLogMessage& log : Bed.Recorder.Logs())
    dropped += log.Level == TLogLevel::llDebug && log.Text.starts_with("Packet dropped");
  EXPECT_EQ(dropped, 2u);
}

TEST_F(DHDECPConnectionTest, CarriesOutSetRequestsAndPublishesReports)
{
  Config->CrosspointNotification = true;
  Config->RoutingConfig = {{0x00400101, "Stereo in", "", 0, false}, {0x00408001, "Stereo out", "", 0, false}};
  Start();
  Read(2);

  // Out of range: dropped without a word; the next request's packet is the next one sent.
  Bed.RequestSet("dhd-1", "channel/251/pfl", true);
  Bed.RequestSet("dhd-1", "channel/5/pfl", true);
  EXPECT_EQ(Read(), Hex("03 00 11 16 00 00 10 05 01"));
  EXPECT_EQ(States(1), (Strings{"channel/5/pfl=true"}));  // echoed

  // The console reports the routed members; their group shows the stereo input.
  Bed.RequestSet("dhd-1", "routing/00408001", "00400101");
  EXPECT_EQ(Read(2), Hex({"08 00 01 F5 00 00 00 00 80 01 00 00 01 01", "08 00 01 F5 00 00 00 00 80 02 00 00 01 02"}));
  EXPECT_EQ(States(4), (Strings{"channel/5/pfl=true", "routing/00008001=00000101", "routing/00008002=00000102",
                                "routing/00408001=00400101"}));
}
