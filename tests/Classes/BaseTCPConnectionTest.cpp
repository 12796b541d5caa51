/*
 * Runs the three TCP connection bases, synchronous, asynchronous and buffered asynchronous,
 * against a FakeDevice listening on this machine. Small subclasses turn the client's callbacks
 * into log lines or collected bytes, so the tests can wait for events from the connection's side.
 * The device's side is driven step by step with Accept, ReadLine, Send, Close and Refuse. Together
 * they check the sub-state messages, the received data, reconnecting and a prompt Stop.
 */
#include "Classes/BaseTCPConnection.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Classes/FakeConnection.h"
#include "Classes/PersistentStorageInterface.h"
#include "Fixtures/FakeDevice.h"

namespace {

using namespace std::chrono_literals;

class TFakeTCPConnectionConfigData final : public TBaseTCPConnectionConfigData {
public:
  static constexpr std::string_view ClassIDAttribute = "FakeTCPDevice";
  static constexpr std::string_view ClassDescriptionAttribute = "Fake TCP Device";
  TFakeTCPConnectionConfigData() : TBaseTCPConnectionConfigData(GetClassConfig<TFakeTCPConnectionConfigData>(), 2008) {}
};

// Logs "Link up <n>" (after saying hello to the device where it can write) and "Link down".
template <class TBase>
class TFakeTCPConnection : public TBase {
public:
  using TBase::TBase;
  using TBase::Log;

protected:
  void ClientNewConnection(TBaseSimpleTCPClient&) override
  {
    // The condition depends on the template parameter, so for a base without such a client the
    // write is discarded at compile time instead of failing to build.
    if constexpr (requires { this->fAsyncTCPClient.Write(std::string_view()); })
      this->fAsyncTCPClient.Write(std::string_view("HELLO\r\n"));
    // The line is logged after the greeting was handed to the client, and the number goes on
    // counting over reconnects: the first link gives 1, the next 2.
    this->Log(TLogLevel::llInfo, "Link up " + std::to_string(++fLinks));
  }
  void ClientDisconnect(TBaseSimpleTCPClient&) override { this->Log(TLogLevel::llInfo, "Link down"); }

private:
  std::atomic<int> fLinks = 0;
};

using TFakeSyncConnection = TFakeTCPConnection<TBaseSyncTCPConnection>;

// Reads one line at a time from the device.
class TFakeLineConnection final : public TFakeTCPConnection<TBaseAsyncTCPConnection> {
public:
  using TFakeTCPConnection::TFakeTCPConnection;

protected:
  // Takes one line per call. When several lines arrive together, the rest depends on this method
  // being called again.
  void ClientReceive(TBaseSimpleTCPClient&) override { Log(TLogLevel::llInfo, "Line " + fAsyncTCPClient.Connection().ReadLn()); }
};

// Collects the received chunks, as bytes and as byte strings.
class TFakeChunkConnection final : public TFakeTCPConnection<TBaseBufferedAsyncTCPConnection> {
public:
  using TFakeTCPConnection::TFakeTCPConnection;

  bool WaitForBytes(size_t iCount)
  {
    // The same data comes through two callbacks, so both collections must be complete; waiting for
    // one alone could find the other still short.
    return fSignal.WaitFor([&] { return fBytes.size() >= iCount && fText.size() >= iCount; });
  }
  std::vector<uint8_t> Bytes() { return fSignal.Read([&] { return fBytes; }); }
  std::string Text() { return fSignal.Read([&] { return fText; }); }

protected:
  void ClientData(TBaseSimpleTCPClient&, const std::vector<uint8_t>& iData) override
  {
    fSignal.Change([&] { fBytes.insert(fBytes.end(), iData.begin(), iData.end()); });
  }
  void ClientDataString(TBaseSimpleTCPClient&, const std::string& iData) override
  {
    fSignal.Change([&] { fText += iData; });
  }

private:
  // Guards both collections, which the callbacks fill while the test reads them. The accessors
  // above return copies for that reason.
  TWaitable fSignal;
  std::vector<uint8_t> fBytes;
  std::string fText;
};

struct BaseTCPConnectionTest : testing::Test {
  TConnectionTestBed Bed;
  FakeDevice Device;
  TFakeTCPConnectionConfigData Config;

  BaseTCPConnectionTest()
  {
    Config.ID = "tcp-1";
    Config.Host = "127.0.0.1";
    // The port is taken from the running device, so the tests need no fixed free port.
    Config.Port = Device.Port();
  }

  // Logs a marker after everything the connection published so far and waits for it.
  template <class TConnection>
  void Settle(TConnection& iConnection)
  {
    iConnection.Log(TLogLevel::llInfo, "settled");
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_TRUE(Bed.Recorder.WaitForLog("settled"));
  }

  std::vector<TConnectionSubState> SubStates()
  {
    std::vector<TConnectionSubState> states;
    for (const TConnectionSubStateMessage& message : Bed.Recorder.SubStates()) {
      // This function returns a value, so it has to use EXPECT: ASSERT works only in functions
      // returning void.
      EXPECT_EQ(message.Connection, "tcp-1");
      states.push_back(message.State);
    }
    return states;
  }

  std::vector<std::string> ErrorLines()
  {
    std::vector<std::string> lines;
    for (const TLogMessage& log : Bed.Recorder.Logs())
      if (log.Level == TLogLevel::llError) {
        EXPECT_EQ(log.Origin, "tcp-1");
        lines.push_back(log.Text);
      }
    return lines;
  }
};

TEST(BaseTCPConnectionConfigDataTest, KeepsHostAndPortWithTheTypesDefaultPort)
{
  TFakeTCPConnectionConfigData fresh;
  EXPECT_EQ(fresh.Host, "");
  EXPECT_EQ(fresh.Port, 2008);
  EXPECT_EQ(fresh.GetDefaultPort(), 2008);

  fresh.Host = "studio-a.local";
  fresh.Port = 3000;
  const IPersistentObjectPtr stored = fresh.GetConfig();
  // The fallbacks "?" and 0 differ from the stored values, so a key that was not written would be
  // noticed.
  EXPECT_EQ(stored->FindString("Host", "?"), "studio-a.local");
  EXPECT_EQ(stored->FindInteger("Port", 0), 3000);
  TFakeTCPConnectionConfigData reread;
  reread.SetConfig(stored);
  EXPECT_EQ(reread.Host, "studio-a.local");
  EXPECT_EQ(reread.Port, 3000);
  EXPECT_EQ(reread.ID, fresh.ID);

  // A stored object without "Host" and "Port" gives an empty host and the type's default port.
  TFakeTCPConnectionConfigData bare;
  // Both fields get other values first, so that the reset by SetConfig can be seen.
  bare.Host = "old";
  bare.Port = 1;
  bare.SetConfig(NewPersistentObject()->SetString("ID", "tcp-2"));
  EXPECT_EQ(bare.Host, "");
  EXPECT_EQ(bare.Port, 2008);
}

TEST_F(BaseTCPConnectionTest, TheSubStateFollowsTheLinkWithOneMessagePerChange)
{
  auto connection = std::make_unique<TFakeLineConnection>(Bed.Context(), Config);
  EXPECT_EQ(connection->State(), TConnectionSubState::cssNotConnected);
  connection->Start();
  Device.Accept();
  EXPECT_EQ(Device.ReadLine(), "HELLO");
  ASSERT_TRUE(Bed.Recorder.WaitForLog("Link up 1"));
  // Published before ClientNewConnection ran, so it arrived before its line.
  EXPECT_EQ(SubStates(), std::vector{TConnectionSubState::cssConnected});
  EXPECT_EQ(connection->State(), TConnectionSubState::cssConnected);

  Device.Close();
  // The client connects again by itself after the device has closed the link; Accept takes that
  // second connection.
  Device.Accept();
  EXPECT_EQ(Device.ReadLine(), "HELLO");
  ASSERT_TRUE(Bed.Recorder.WaitForLog("Link up 2"));
  connection->Stop();
  EXPECT_EQ(connection->State(), TConnectionSubState::cssNotConnected);
  Settle(*connection);

  EXPECT_EQ(SubStates(), (std::vector{TConnectionSubState::cssConnected, TConnectionSubState::cssNotConnected,
                                      TConnectionSubState::cssConnected, TConnectionSubState::cssNotConnected}));
  // The two ends of the link are told apart: "Connection lost" comes from the device closing it,
  // "Connection closed" from our own Stop. Each of them also gives one "Link down".
  EXPECT_EQ(ErrorLines(), (std::vector<std::string>{"Connection lost", "Connection closed"}));
  int downs = 0;
  for (const TLogMessage& log : Bed.Recorder.Logs())
    downs += log.Text == "Link down";
  EXPECT_EQ(downs, 2);
  EXPECT_TRUE(Device.WaitForPeerClose());
}

TEST_F(BaseTCPConnectionTest, ReceivedLinesAndChunksReachTheConnection)
{
  TFakeLineConnection lines(Bed.Context(), Config);
  lines.Start();
  Device.Accept();
  // Both line endings are accepted and removed, and two lines sent at once still arrive as two.
  Device.Send("PING 1\r\nPING 2\n");
  EXPECT_TRUE(Bed.Recorder.WaitForLog("Line PING 1"));
  EXPECT_TRUE(Bed.Recorder.WaitForLog("Line PING 2"));
  lines.Stop();

  TFakeChunkConnection chunks(Bed.Context(), Config);
  chunks.Start();
  Device.Accept();
  EXPECT_EQ(Device.ReadLine(), "HELLO");
  // The literal is split because the escape \xFF would otherwise take the letters a, b and c as
  // further hexadecimal digits. The length of 7, four bytes plus three letters, is given because
  // the text contains a zero byte.
  const std::string sent("\x00\x01\xFE\xFF" "abc", 7);
  Device.Send(sent);
  ASSERT_TRUE(chunks.WaitForBytes(sent.size()));
  EXPECT_EQ(chunks.Bytes(), std::vector<uint8_t>(sent.begin(), sent.end()));
  EXPECT_EQ(chunks.Text(), sent);
  chunks.Stop();
}

// Each base, stopped while its link is up and while the device refuses every connect (the client
// would wait 5 s before the next attempt): Stop returns at once and nothing of the client runs after.
TEST(BaseTCPConnectionStopTest, StopsPromptlyWhetherConnectedOrRefused)
{
  using TCreate = std::function<std::unique_ptr<TBaseConnection>(TConnectionTestBed&, TFakeTCPConnectionConfigData&)>;
  // Each entry hides its concrete type behind a function, so one loop can run the same steps for
  // the three bases.
  const std::vector<std::pair<const char*, TCreate>> bases = {
      {"sync", [](auto& iBed, auto& iConfig) { return std::make_unique<TFakeSyncConnection>(iBed.Context(), iConfig); }},
      {"async", [](auto& iBed, auto& iConfig) { return std::make_unique<TFakeLineConnection>(iBed.Context(), iConfig); }},
      {"buffered",
       [](auto& iBed, auto& iConfig) { return std::make_unique<TFakeChunkConnection>(iBed.Context(), iConfig); }},
  };
  const auto timeToStop = [](TBaseConnection& iConnection) {
    const auto start = std::chrono::steady_clock::now();
    iConnection.Stop();
    return std::chrono::steady_clock::now() - start;
  };
  FakeDevice device;
  TFakeTCPConnectionConfigData config;
  config.Host = "127.0.0.1";
  config.Port = device.Port();
  for (const auto& [name, create] : bases) {
    SCOPED_TRACE(name);
    {
      // A fresh bed for each run keeps the log lines of earlier runs out, or the wait for "Link up
      // 1" could end too soon. It is declared before the connection and so outlives it.
      TConnectionTestBed bed;
      auto connection = create(bed, config);
      connection->Start();
      device.Accept();
      ASSERT_TRUE(bed.Recorder.WaitForLog("Link up 1"));
      // One second is well below the 5 s pause between attempts, so a Stop that sat out the pause
      // would fail.
      EXPECT_LT(timeToStop(*connection), 1s);
      EXPECT_TRUE(device.WaitForPeerClose());
    }
    device.Refuse();
    {
      TConnectionTestBed bed;
      auto connection = create(bed, config);
      connection->Start();
      // After this line the client is between two attempts, which is the moment Stop has to
      // interrupt.
      ASSERT_TRUE(bed.Recorder.WaitForLog("Unable to connect: Connection refused"));
      EXPECT_EQ(connection->State(), TConnectionSubState::cssNotConnected);
      EXPECT_LT(timeToStop(*connection), 1s);
    }
    // The next base needs a device that accepts again. config.Port was set once before the loop,
    // so this relies on the device coming back on the same port.
    device.Restart();
  }
}

}  // namespace
