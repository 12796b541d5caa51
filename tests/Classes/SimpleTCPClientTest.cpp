#include "Classes/SimpleTCPClient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Classes/ThreadNames.h"
#include "Fixtures/FakeDevice.h"
#include "Fixtures/HangingPort.h"
#include "Fixtures/HostilePeer.h"
#include "Fixtures/TCPClientProbe.h"

namespace {

using namespace std::chrono_literals;
using State = TTCPConnectionState;

constexpr TTCPClientTimings Quick{.ReconnectDelay = 50, .LinkCheckInterval = 20};

void Aim(TBaseSimpleTCPClient& iClient, const FakeDevice& iDevice)
{
  iClient.SetHost("127.0.0.1");
  iClient.SetPort(iDevice.Port());
}

// Switches the client on and lets the device accept its link.
void SwitchOnAndAccept(TBaseSimpleTCPClient& iClient, FakeDevice& iDevice)
{
  Aim(iClient, iDevice);
  iClient.SetActive(true);
  iDevice.Accept();
}

// How often the client's threads (those whose names end in iPostfix) were switched out so far,
// waiting or preempted: each time one slept and woke again counts.
long ContextSwitchesOfThreads(const std::string& iPostfix)
{
  long switches = 0;
  for (const auto& [id, name] : ThreadNameTable()) {
    if (!name.ends_with(" " + iPostfix))
      continue;
    std::ifstream status("/proc/self/task/" + std::to_string(id) + "/status");
    for (std::string line; std::getline(status, line);)
      if (line.find("ctxt_switches:") != std::string::npos)
        switches += std::stol(line.substr(line.find(':') + 1));
  }
  return switches;
}

std::chrono::milliseconds TimeToSwitchOff(TBaseSimpleTCPClient& iClient)
{
  const auto start = std::chrono::steady_clock::now();
  iClient.SetActive(false);
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
}

}  // namespace

TEST(SimpleTCPClient, RetriesARefusingHostAfterItsDelay)
{
  FakeDevice device;
  device.Refuse();
  TCPClientProbe probe;
  TSimpleSyncTCPClient client(Quick);
  probe.Attach(client);
  Aim(client, device);
  client.SetActive(true);

  const std::string address = "127.0.0.1:" + std::to_string(device.Port());
  ASSERT_TRUE(probe.WaitUntil([&] { return probe.CountLog("Unable to connect: Connection refused") >= 2; }));
  client.SetActive(false);

  const auto logs = probe.Logs();
  ASSERT_GE(logs.size(), 4u);
  EXPECT_EQ(logs[0], (TCPClientProbe::TLine{TTCPLogLevel::llInfo, "Connecting to " + address}));
  EXPECT_EQ(logs[1], (TCPClientProbe::TLine{TTCPLogLevel::llError, "Unable to connect: Connection refused"}));
  EXPECT_EQ(logs[2], logs[0]);
  const auto states = probe.States();
  ASSERT_GE(states.size(), 4u);
  EXPECT_EQ(std::vector(states.begin(), states.begin() + 4),
            (std::vector{State::csConnecting, State::csError, State::csConnecting, State::csError}));
  EXPECT_EQ(states.back(), State::csDisabled);
  EXPECT_EQ(client.State(), State::csDisabled);
  EXPECT_EQ(probe.CountLog("Connection closed"), 0);
}

TEST(SimpleTCPClient, ReconnectsAtOnceAfterALostLink)
{
  FakeDevice device;
  TCPClientProbe probe;
  TSimpleSyncTCPClient client(Quick);
  probe.Attach(client);
  SwitchOnAndAccept(client, device);
  ASSERT_TRUE(probe.WaitUntil([&] { return probe.NewConnections() == 1; }));
  EXPECT_EQ(client.State(), State::csConnected);
  EXPECT_EQ(probe.CountLog("Connection to 127.0.0.1:" + std::to_string(device.Port()) + " established"), 1);

  device.Close();
  device.Accept();
  ASSERT_TRUE(probe.WaitUntil([&] { return probe.NewConnections() == 2; }));
  EXPECT_EQ(probe.Disconnects(), 1);
  EXPECT_EQ(probe.CountLog("Connection lost"), 1);
  EXPECT_EQ(probe.States(),
            (std::vector{State::csConnecting, State::csConnected, State::csError, State::csConnecting,
                         State::csConnected}));
}

TEST(SimpleTCPClient, SwitchingOffClosesTheLinkAndOnAgainReconnects)
{
  FakeDevice device;
  TCPClientProbe probe;
  TSimpleSyncTCPClient client(Quick);
  probe.Attach(client);
  SwitchOnAndAccept(client, device);
  ASSERT_TRUE(probe.WaitUntil([&] { return probe.NewConnections() == 1; }));

  client.SetActive(false);
  EXPECT_EQ(client.State(), State::csDisabled);
  EXPECT_EQ(probe.Disconnects(), 1);
  EXPECT_EQ(probe.Logs().back(), (TCPClientProbe::TLine{TTCPLogLevel::llError, "Connection closed"}));
  EXPECT_EQ(probe.States().back(), State::csDisabled);
  EXPECT_TRUE(device.WaitForPeerClose());

  client.SetActive(true);
  device.Accept();
  ASSERT_TRUE(probe.WaitUntil([&] { return probe.NewConnections() == 2; }));
}

TEST(SimpleTCPClient, SwitchingOffIsPromptInEveryState)
{
  FakeDevice device;
  TCPClientProbe probe;
  TSimpleAsyncTCPClient client;  // the real pauses: 5 s before a retry, 1 s between link tests
  probe.Attach(client);
  client.OnReceive = [](TBaseSimpleTCPClient& iClient) { iClient.Connection().ReadLn(); };
  client.SetReadTimeout(60000);
  Aim(client, device);

  // Connecting.
  HangingPort hanging;
  client.SetPort(hanging.Port());
  client.SetActive(true);
  ASSERT_TRUE(probe.WaitUntil([&] { return probe.CountLog("Connecting to", true) == 1; }));
  EXPECT_LT(TimeToSwitchOff(client), 500ms);
  EXPECT_EQ(probe.CountLog("Unable to connect", true), 0);
  client.SetPort(device.Port());

  // Waiting to retry.
  device.Refuse();
  client.SetActive(true);
  ASSERT_TRUE(probe.WaitUntil([&] { return probe.CountLog("Unable to connect: Connection refused") == 1; }));
  EXPECT_LT(TimeToSwitchOff(client), 500ms);

  // Connected, the read thread blocked in a read.
  device.Restart();
  client.SetActive(true);
  device.Accept();
  ASSERT_TRUE(probe.WaitUntil([&] { return probe.NewConnections() == 1; }));
  EXPECT_LT(TimeToSwitchOff(client), 500ms);
  EXPECT_EQ(probe.CountLog("Read error", true), 0);
}

TEST(SimpleTCPClient, LockingALinkThatIsDownFailsAndLeavesTheLocksFree)
{
  TSimpleSyncTCPClient client;
  try {
    client.LockConnection();
    FAIL() << "locked a link that is down";
  } catch (const ENotConnected& e) {
    EXPECT_STREQ(e.what(), "Not connected");
  }
  EXPECT_THROW(std::async(std::launch::async, [&] { client.LockedWriteLn("x"); }).get(), ENotConnected);
}

TEST(SimpleTCPClient, SynchronousExchangeUnderTheLock)
{
  FakeDevice device;
  TCPClientProbe probe;
  TSimpleSyncTCPClient client(Quick);
  probe.Attach(client);
  client.SetReadTimeout(200);
  SwitchOnAndAccept(client, device);
  ASSERT_TRUE(probe.WaitUntil([&] { return probe.NewConnections() == 1; }));

  client.LockedWriteLn("HELLO");
  EXPECT_EQ(device.ReadLine(), "HELLO");

  TTcpSocket& link = client.LockConnection();
  link.WriteLn("GET");
  EXPECT_EQ(device.ReadLine(), "GET");
  device.Send("VALUE 1\r\n");
  EXPECT_EQ(client.ReadLnWithTimeout(), "VALUE 1");
  try {
    client.ReadLnWithTimeout();
    FAIL() << "read a line that was never sent";
  } catch (const ESocketError& e) {
    EXPECT_STREQ(e.what(), "Read timeout");
  }
  client.UnlockConnection();
}

TEST(SimpleTCPClient, AsynchronousClientReadsOnItsThreadsAndSendsWhatWaited)
{
  FakeDevice device;
  std::promise<std::string> received;
  TCPClientProbe probe;
  TSimpleAsyncTCPClient client(Quick);
  probe.Attach(client);
  client.OnReceive = [&](TBaseSimpleTCPClient& iClient) {
    const std::string line = iClient.Connection().ReadLn();
    received.set_value(line + " on " + CurrentThreadName());
  };
  client.SetThreadNamePostfix("7 (Desk)");
  Aim(client, device);

  client.Write("written ");  // before any link: sent once one is up
  client.Write(std::vector<uint8_t>{'e', 'a', 'r', 'l', 'y', '\n'});
  client.SetActive(true);
  device.Accept();
  EXPECT_EQ(device.ReadLine(), "written early");
  ASSERT_TRUE(probe.WaitUntil([&] { return probe.NewConnections() == 1; }));

  device.Send("REPORT\n");
  EXPECT_EQ(received.get_future().get(), "REPORT on ReadThread 7 (Desk)");
  EXPECT_EQ(probe.ConnectThreadName(), "ConnectThread 7 (Desk)");
  const auto names = ThreadNameTable();
  EXPECT_EQ(std::count_if(names.begin(), names.end(), [](const auto& i) { return i.second == "WriteThread 7 (Desk)"; }),
            1);

  // Writes from several threads all arrive, each one whole.
  std::vector<std::thread> writers;
  for (char c = 'a'; c < 'e'; ++c)
    writers.emplace_back([&client, c] {
      for (int i = 0; i < 100; ++i)
        client.Write(std::string(9, c) + "\n");
    });
  for (auto& writer : writers)
    writer.join();
  std::map<std::string, int> lines;
  for (int i = 0; i < 400; ++i)
    ++lines[device.ReadLine()];
  EXPECT_EQ(lines.size(), 4u);
  for (const auto& [line, count] : lines)
    EXPECT_EQ(count, 100) << line;
}

TEST(SimpleTCPClient, SocketErrorInTheReceiveHandlerIsLoggedAndDropsTheLink)
{
  FakeDevice device;
  TCPClientProbe probe;
  // The device keeps the link open: only the read thread can end it, and the connect thread then
  // notices at its next link test.
  TSimpleAsyncTCPClient client(Quick);
  probe.Attach(client);
  client.OnReceive = [](TBaseSimpleTCPClient& iClient) {
    if (iClient.Connection().ReadLn() == "garbled")
      throw ESocketError("Connection reset by peer");
    throw std::runtime_error("not a socket error: reading goes on");
  };
  SwitchOnAndAccept(client, device);
  device.Send("fine\ngarbled\n");
  device.Accept();
  ASSERT_TRUE(probe.WaitUntil([&] { return probe.NewConnections() == 2; }));
  EXPECT_EQ(probe.Disconnects(), 1);
  const auto logs = probe.Logs();
  const auto readError = std::find_if(logs.begin(), logs.end(), [](const auto& i) { return i.second.starts_with("Read"); });
  ASSERT_NE(readError, logs.end());
  EXPECT_EQ(*readError, (TCPClientProbe::TLine{TTCPLogLevel::llError, "Read error: Connection reset by peer"}));
  EXPECT_EQ(readError[1], (TCPClientProbe::TLine{TTCPLogLevel::llError, "Connection lost"}));
}

TEST(SimpleTCPClient, AsynchronousClientWithoutReceiveHandlerReadsNothing)
{
  FakeDevice device;
  TCPClientProbe probe;
  TSimpleAsyncTCPClient client(Quick);
  probe.Attach(client);
  SwitchOnAndAccept(client, device);
  ASSERT_TRUE(probe.WaitUntil([&] { return probe.CountLog("OnReceive event is not set") == 1; }));
  EXPECT_EQ(client.State(), State::csConnected);
}

TEST(SimpleTCPClient, BufferedClientHandsOnEveryChunk)
{
  FakeDevice device;
  const std::string sent("\x00\xFE\x01\x80\r\n", 6);
  std::string bytes, text;  // touched by the read thread only, until `received` is set
  std::promise<void> received;
  TSimpleBufferedAsyncTCPClient client(Quick);
  client.OnData = [&](TBaseSimpleTCPClient&, const std::vector<uint8_t>& iData) {
    bytes.append(iData.begin(), iData.end());
  };
  client.OnDataString = [&](TBaseSimpleTCPClient&, const std::string& iData) {
    text += iData;
    if (text.size() == sent.size())
      received.set_value();
  };
  SwitchOnAndAccept(client, device);
  device.Send(sent);
  ASSERT_EQ(received.get_future().wait_for(10s), std::future_status::ready);
  EXPECT_EQ(text, sent);
  EXPECT_EQ(bytes, sent);
}

// A device that reports at once when it takes a link: the report reaches the client only after the
// new-link handler, which resets what the client knew of the previous link, has ended.
TEST(SimpleTCPClient, TheNewLinkHandlerEndsBeforeTheLinksFirstByteIsRead)
{
  FakeDevice device;
  std::mutex eventsLock;
  std::vector<std::string> events;
  std::promise<void> received;
  auto record = [&](std::string iEvent) {
    std::lock_guard guard(eventsLock);
    events.push_back(std::move(iEvent));
  };
  TSimpleBufferedAsyncTCPClient client(Quick);
  client.OnNewConnection = [&](TBaseSimpleTCPClient&) {
    std::this_thread::sleep_for(300ms);  // time enough for a read thread to take the report
    record("new link");
  };
  std::string report;  // touched by the read thread only, until `received` is set
  client.OnDataString = [&](TBaseSimpleTCPClient&, const std::string& iData) {
    if (report.empty())
      record("first byte");
    report += iData;
    if (report == "report")
      received.set_value();
  };
  SwitchOnAndAccept(client, device);
  device.Send("report");
  ASSERT_EQ(received.get_future().wait_for(20s), std::future_status::ready);
  std::lock_guard guard(eventsLock);
  EXPECT_EQ(events, (std::vector<std::string>{"new link", "first byte"}));
}

TEST(SimpleTCPClient, WriteBufferIsBounded)
{
  TCPClientProbe probe;
  TSimpleAsyncTCPClient client;
  probe.Attach(client);
  client.Write(std::vector<uint8_t>(TBaseSimpleAsyncTCPClient::MaxWriteBuffer - 1));
  client.Write("x");
  EXPECT_EQ(probe.Logs().size(), 0u);
  client.Write("dropped");
  client.Write("dropped too");
  EXPECT_EQ(probe.Logs(),
            (std::vector{TCPClientProbe::TLine{TTCPLogLevel::llWarning, "Write buffer full, 7 bytes dropped"}}));
}

TEST(SimpleTCPClient, FailureInTheNewConnectionHandlerKeepsTheLink)
{
  FakeDevice device;
  TCPClientProbe probe;
  TSimpleSyncTCPClient client(Quick);
  probe.Attach(client);
  client.OnNewConnection = [](TBaseSimpleTCPClient&) { throw std::runtime_error("login failed"); };
  SwitchOnAndAccept(client, device);
  ASSERT_TRUE(probe.WaitUntil([&] { return probe.CountLog("DoAfterConnect: login failed") == 1; }));
  EXPECT_EQ(client.State(), State::csConnected);
}

// A device that ends every link at once, closing it or only its sending side, costs one link per
// link test interval (once a second), for each kind of client: the loss wakes the connect thread,
// but a link is kept for one interval at least.
TEST(SimpleTCPClient, ADeviceThatEndsEveryLinkIsReconnectedAboutOnceASecond)
{
  enum class Ending { Close, HalfClose };
  struct Bed {
    FakeDevice Device;
    const Ending PeerEnding;
    TCPClientProbe Probe;
    std::unique_ptr<TBaseSimpleTCPClient> Client;
    std::atomic<bool> Stop = false;
    std::thread Peer;

    Bed(Ending iEnding, std::unique_ptr<TBaseSimpleTCPClient> iClient) : PeerEnding(iEnding), Client(std::move(iClient))
    {
      Probe.Attach(*Client);
      Peer = std::thread([this] {
        while (!Stop) {
          try {
            Device.Accept(100ms);
          } catch (const std::runtime_error&) {
            continue;  // no link yet
          }
          PeerEnding == Ending::Close ? Device.Close() : Device.HalfClose();
        }
      });
      Aim(*Client, Device);
      Client->SetActive(true);
    }
    ~Bed()
    {
      Client.reset();
      Stop = true;
      Peer.join();
    }
  };
  const auto asyncClient = [] {
    auto client = std::make_unique<TSimpleAsyncTCPClient>();  // the real pauses
    client->OnReceive = [](TBaseSimpleTCPClient& iClient) { iClient.Connection().ReadLn(); };
    return client;
  };
  std::vector<std::unique_ptr<Bed>> beds;
  for (const Ending ending : {Ending::Close, Ending::HalfClose}) {
    beds.push_back(std::make_unique<Bed>(ending, std::make_unique<TSimpleSyncTCPClient>()));
    beds.push_back(std::make_unique<Bed>(ending, asyncClient()));
    beds.push_back(std::make_unique<Bed>(ending, std::make_unique<TSimpleBufferedAsyncTCPClient>()));
  }
  std::this_thread::sleep_for(5s);  // the time over which the rate is measured

  const char* names[] = {"sync", "async", "buffered"};
  for (size_t i = 0; i < beds.size(); ++i) {
    SCOPED_TRACE(std::string(names[i % 3]) + (beds[i]->PeerEnding == Ending::Close ? ", closing" : ", half-closing"));
    const int links = beds[i]->Probe.NewConnections();
    EXPECT_GE(links, 2);
    EXPECT_LE(links, 7);
    EXPECT_LE(beds[i]->Probe.CountLog("Connection lost"), links);
  }
}

// While a link is quiet, the client's threads sleep; yet however the link ends (the peer closes it,
// closes its sending side or resets it), the loss is noticed at once, for each kind of client,
// whether a read thread runs or not.
TEST(SimpleTCPClient, TheClientsThreadsSleepWhileTheLinkIsQuietAndWakeWhenItEnds)
{
  enum class Ending { Close, HalfClose, Reset };
  struct Bed {
    Bed(std::string iName, Ending iEnding) : Name(std::move(iName)), PeerEnding(iEnding) {}
    const std::string Name;
    const Ending PeerEnding;
    FakeDevice Device;
    TCPClientProbe Probe;
    std::unique_ptr<TBaseSimpleTCPClient> Client;
  };
  const auto client = [](int iKind) -> std::unique_ptr<TBaseSimpleTCPClient> {
    if (iKind == 0)
      return std::make_unique<TSimpleSyncTCPClient>();  // the real pauses: a link test interval of 1 s
    if (iKind == 2)
      return std::make_unique<TSimpleBufferedAsyncTCPClient>();
    auto async = std::make_unique<TSimpleAsyncTCPClient>();
    async->OnReceive = [](TBaseSimpleTCPClient& iClient) { iClient.Connection().ReadLn(); };
    return async;
  };
  const char* kinds[] = {"sync", "async", "buffered"};
  const std::pair<Ending, const char*> endings[] = {
      {Ending::Close, "closing"}, {Ending::HalfClose, "half-closing"}, {Ending::Reset, "resetting"}};
  std::vector<std::unique_ptr<Bed>> beds;
  for (const auto& [ending, endingName] : endings)
    for (int kind = 0; kind < 3; ++kind) {
      auto& bed = *beds.emplace_back(std::make_unique<Bed>(std::string(kinds[kind]) + ", " + endingName, ending));
      bed.Client = client(kind);
      bed.Probe.Attach(*bed.Client);
      bed.Client->SetThreadNamePostfix(bed.Name);
      SwitchOnAndAccept(*bed.Client, bed.Device);
    }
  for (const auto& bed : beds)
    ASSERT_TRUE(bed->Probe.WaitUntil([&] { return bed->Probe.NewConnections() == 1; })) << bed->Name;

  std::this_thread::sleep_for(300ms);  // the connect threads have begun watching, the readers reading
  std::vector<long> switches;
  for (const auto& bed : beds) {
    switches.push_back(ContextSwitchesOfThreads(bed->Name));
    ASSERT_GT(switches.back(), 0) << "no thread of " << bed->Name;
  }
  std::this_thread::sleep_for(1200ms);  // longer than a link test interval
  for (size_t i = 0; i < beds.size(); ++i)
    EXPECT_EQ(ContextSwitchesOfThreads(beds[i]->Name), switches[i]) << beds[i]->Name;

  for (const auto& bed : beds) {
    SCOPED_TRACE(bed->Name);
    const auto ended = std::chrono::steady_clock::now();
    switch (bed->PeerEnding) {
    case Ending::Close:
      bed->Device.Close();
      break;
    case Ending::HalfClose:
      bed->Device.HalfClose();
      break;
    case Ending::Reset:
      bed->Device.Drop();
      break;
    }
    ASSERT_TRUE(bed->Probe.WaitUntil([&] { return bed->Probe.CountLog("Connection lost") == 1; }));
    // Within the second a link test would have taken, with room for a loaded machine.
    EXPECT_LT(std::chrono::steady_clock::now() - ended, 2500ms);
  }
}

TEST(SimpleTCPClient, ALinkThatTakesNothingForTheReadTimeoutCountsAsLostAndIsRebuilt)
{
  HostilePeer peer(THostileBehaviour::NeverReads);
  TCPClientProbe probe;
  TSimpleSyncTCPClient client(Quick);
  probe.Attach(client);
  client.SetHost("127.0.0.1");
  client.SetPort(peer.Port());
  client.SetReadTimeout(300);
  client.SetActive(true);
  ASSERT_TRUE(probe.WaitUntil([&] { return client.State() == State::csConnected; }));

  const std::string line(1 << 20, 'x');
  std::string failure;
  for (int written = 0; written < 64 && failure.empty(); ++written) {
    try {
      client.LockedWriteLn(line);
    } catch (const ESocketError& e) {
      failure = e.what();
    }
  }
  EXPECT_EQ(failure, "Write timed out");
  EXPECT_TRUE(probe.WaitUntil([&] { return probe.CountLog("Connection lost") == 1 && probe.NewConnections() == 2; }));
}
