#include "Protocols/DHD/DHD2200Connection.h"

#include "Classes/FakeConnection.h"
#include "Fixtures/FakeDHD2200Console.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

const Strings LinkUpFrames = {
    "FD 02 C9 01", "FD 02 C9 02", "FD 02 C9 03", "FD 02 C9 04", "FD 02 C9 05", "FD 02 C9 06",
    "FD 02 C9 07", "FD 02 C9 08", "FD 02 C9 09", "FD 02 C9 0A", "FD 02 C9 0B", "FD 02 C9 0C",
    "FD 02 C9 0D", "FD 02 C9 0E", "FD 02 C9 0F", "FD 02 C9 10", "FD 02 CB 00"};

struct DHD2200ConnectionTest : testing::Test {
  TConnectionTestBed Bed;
  FakeDHD2200Console Console;
  std::unique_ptr<TDHD2200ConnectionConfigData> Config = Console.ConnectionConfig("rm-1");
  std::unique_ptr<TDHD2200Connection> Connection;

  ~DHD2200ConnectionTest() override
  {
    if (Connection)
      Connection->Stop();
  }

  void Start()
  {
    Connection = std::make_unique<TDHD2200Connection>(Bed.Context(), *Config);
    Connection->Start();
    Console.Accept();
  }

  Strings Read(size_t iCount)
  {
    Strings frames;
    while (frames.size() < iCount)
      frames.push_back(Console.ReadFrame());
    return frames;
  }

  Strings States(size_t iCount) { return Bed.StateTexts(iCount); }
};

}  // namespace

TEST_F(DHD2200ConnectionTest, AsksForEveryFaderAndSourceAtLinkUpAndPublishesTheAnswers)
{
  Console.SetFaderState(3, 0x4000, 0x0000);
  Console.SetSource(7, 513);
  Start();
  EXPECT_EQ(Read(17), LinkUpFrames);
  const Strings states = States(22);
  ASSERT_EQ(states.size(), 22u);
  EXPECT_EQ(states[0], "fader/3/led/inputlevel=false");
  EXPECT_EQ(states[16], "fader/3/on=true");
  EXPECT_EQ(states[21], "fader/7/source=513");

  // The first state frame after a new link publishes the whole state again.
  Console.Device().Drop();
  Console.Accept();
  EXPECT_EQ(Read(17), LinkUpFrames);
  EXPECT_EQ(States(44).size(), 44u);
}

TEST_F(DHD2200ConnectionTest, ReadsFramesSplitAnywhereAndSkipsWhatNamesNothing)
{
  Start();
  Read(17);
  // Fader 4's source 0x01FD: its last byte goes escaped, and the link splits the escape pair.
  Console.Send(BytesFromHex("00 13 FD 04 CB 04 01 F8"));
  // Only lets the first part arrive alone; the outcome is the same either way.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  Console.Send(BytesFromHex("0D"));
  Console.SendSource(17, 1);          // no such fader
  Console.SendFrame(std::vector<uint8_t>{0x99, 1, 2});  // unknown code
  Console.SendButton(2, 47, 1);       // fader 5, button 7
  Console.SendButton(2, 43, 1);
  Console.SendLCD(1, 20, "ON AIR 1234");

  EXPECT_EQ(States(3), (Strings{"fader/4/source=509", "fader/5/button/select=true", "main/lcd/1=ON AIR 1234"}));
}

TEST_F(DHD2200ConnectionTest, CarriesOutSetRequestsAndDropsThoseOutOfRange)
{
  Start();
  Read(17);
  Bed.RequestSet("rm-1", "fader/17/on", true);
  Bed.RequestSet("rm-1", "fader/16/on", true);
  EXPECT_EQ(Console.ReadFrame(), "FD 03 4A 10 01");  // not fader 17's
  EXPECT_EQ(States(1), Strings{"fader/16/on=true"});

  // The console reports the source it took; the request itself echoes nothing.
  Bed.RequestSet("rm-1", "fader/3/source", 300);
  EXPECT_EQ(Console.ReadFrame(), "FD 04 CB 03 01 2C");
  EXPECT_EQ(States(2), (Strings{"fader/16/on=true", "fader/3/source=300"}));
}

TEST_F(DHD2200ConnectionTest, FramesFromSeveralThreadsReachTheConsoleWhole)
{
  Start();
  Read(17);
  // Long frames full of escaped bytes, so that any interleaving breaks one.
  constexpr int Threads = 4;
  constexpr int FramesPerThread = 200;
  std::vector<std::thread> senders;
  for (int t = 0; t < Threads; ++t)
    senders.emplace_back([&, t] {
      const std::vector<uint8_t> data(200, static_cast<uint8_t>(0xF8 + t));
      for (int i = 0; i < FramesPerThread; ++i)
        Connection->SendFrame(data);
    });
  for (std::thread& sender : senders)
    sender.join();

  std::vector<int> framesOf(Threads);
  for (int i = 0; i < Threads * FramesPerThread; ++i) {
    Console.ReadFrame();  // fails on anything but a whole frame
    const std::vector<uint8_t>& data = Console.Frames().back();
    ASSERT_EQ(data.size(), 200u);
    ASSERT_EQ(std::count(data.begin(), data.end(), data[0]), 200);
    ++framesOf.at(data[0] - 0xF8);
  }
  EXPECT_EQ(framesOf, std::vector<int>(Threads, FramesPerThread));
}
