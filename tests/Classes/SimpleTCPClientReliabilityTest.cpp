#include "Classes/SimpleTCPClient.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "Fixtures/FakeDevice.h"
#include "Fixtures/TCPClientProbe.h"

namespace {

using namespace std::chrono_literals;

int CountEntries(const char* iFolder)
{
  const std::filesystem::directory_iterator entries(iFolder);
  return static_cast<int>(std::distance(begin(entries), end(entries)));
}

}  // namespace

// The device closes, resets, and refuses and restarts, over and over: the client comes back every
// time, reports every loss, and leaves no thread and no descriptor behind.
TEST(SimpleTCPClientReliability, ComesBackAfterEveryLossRefusalAndRestart)
{
  constexpr int Cycles = 100;
  std::thread([] {}).join();  // lets a sanitizer start its own helper thread before counting
  const int descriptorsBefore = CountEntries("/proc/self/fd");
  const int threadsBefore = CountEntries("/proc/self/task");
  {
    FakeDevice device;
    TCPClientProbe probe;
    TSimpleAsyncTCPClient client({.ReconnectDelay = 10, .LinkCheckInterval = 10});
    probe.Attach(client);
    client.OnReceive = [](TBaseSimpleTCPClient& iClient) {
      const std::string ping = iClient.Connection().ReadLn();
      static_cast<TSimpleAsyncTCPClient&>(iClient).Write("pong" + ping.substr(4) + "\r\n");
    };
    client.SetHost("127.0.0.1");
    client.SetPort(device.Port());
    client.SetActive(true);

    for (int cycle = 0; cycle < Cycles; ++cycle) {
      SCOPED_TRACE("cycle " + std::to_string(cycle));
      device.Accept();
      device.Send("ping " + std::to_string(cycle) + "\n");
      ASSERT_EQ(device.ReadLine(), "pong " + std::to_string(cycle));
      switch (cycle % 3) {
      case 0:
        device.Close();
        break;
      case 1:
        device.Drop();
        break;
      case 2: {
        const int refusals = probe.CountLog("Unable to connect: Connection refused");
        device.Refuse();
        device.Close();
        ASSERT_TRUE(probe.WaitUntil(
            [&] { return probe.CountLog("Unable to connect: Connection refused") >= refusals + 2; }));
        device.Restart();
        break;
      }
      }
      ASSERT_TRUE(probe.WaitUntil([&] { return probe.Disconnects() == cycle + 1; }));
    }

    device.Accept();
    ASSERT_TRUE(probe.WaitUntil([&] { return probe.NewConnections() == Cycles + 1; }));
    EXPECT_EQ(probe.CountLog("Connection lost"), Cycles);
    EXPECT_EQ(device.ConnectionCount(), Cycles + 1);

    const auto start = std::chrono::steady_clock::now();
    client.SetActive(false);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);
    EXPECT_EQ(probe.Logs().back(), (TCPClientProbe::TLine{TTCPLogLevel::llError, "Connection closed"}));
  }
  EXPECT_EQ(CountEntries("/proc/self/fd"), descriptorsBefore);
  EXPECT_EQ(CountEntries("/proc/self/task"), threadsBefore);
}
