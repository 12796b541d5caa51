#include "Classes/FakeConnection.h"
#include "Fixtures/FakeDevice.h"
#include "Fixtures/FakeEmberPlusProvider.h"
#include "Fixtures/HTTPTestServer.h"
#include "Fixtures/MQTTTestPeer.h"
#include "Fixtures/MosquittoBroker.h"
#include "Protocols/Barix/BarionetConnection.h"
#include "Protocols/EmberPlus/EmberPlusConsumerConnection.h"
#include "Protocols/HTTP/HTTPClientConnection.h"
#include "Protocols/MQTT/MQTTConnection.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>

// Every type whose peer can make parameters at run time, against a peer that makes new ones
// without end: the connection holds at most its limit of them, logs the limit once, and its stop
// ends. Barionet over TCP shows the real limit; the others a smaller one, to stay fast.

namespace {

using namespace std::chrono_literals;

// The peer's side of one case: it starts what the connection talks to and makes the connection
// (not started), waits for the link once the connection started, and then sends one batch of new
// parameters per call.
class TParameterFlood {
public:
  virtual ~TParameterFlood() = default;
  virtual std::unique_ptr<TBaseParameterConnection> Make(TConnectionTestBed& ioBed) = 0;
  virtual void Link(TConnectionTestBed& ioBed) {}
  virtual void SendBatch() = 0;

protected:
  int fNext = 1000;  // beyond every static number
};

class TBarionetTCPFlood : public TParameterFlood {
public:
  std::unique_ptr<TBaseParameterConnection> Make(TConnectionTestBed& ioBed) override
  {
    fConfig.ID = "flood-1";
    fConfig.Host = "127.0.0.1";
    fConfig.Port = fDevice.Port();
    return std::make_unique<TBarionetConnection>(ioBed.Context(), fConfig);
  }
  void Link(TConnectionTestBed&) override { fDevice.Accept(); }
  void SendBatch() override
  {
    std::string lines;
    for (int n = 0; n < 5000; ++n)
      lines += "statechange," + std::to_string(fNext++) + ",1\r";
    fDevice.Send(lines);
  }

private:
  FakeDevice fDevice;
  TBarionetConnectionConfigData fConfig;
};

class TBarionetUDPFlood : public TParameterFlood {
public:
  TBarionetUDPFlood() : fSocket(::socket(AF_INET, SOCK_DGRAM, 0)) {}
  ~TBarionetUDPFlood() override { ::close(fSocket); }

  std::unique_ptr<TBaseParameterConnection> Make(TConnectionTestBed& ioBed) override
  {
    fConfig.ID = "flood-1";
    fConfig.Host = "127.0.0.1";
    fConfig.UDPMode = true;
    // A port free a moment ago: the test's socket is bound to it and let go.
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, "127.0.0.1", &local.sin_addr);
    const int probe = ::socket(AF_INET, SOCK_DGRAM, 0);
    socklen_t size = sizeof local;
    ::bind(probe, reinterpret_cast<sockaddr*>(&local), sizeof local);
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&local), &size);
    ::close(probe);
    fConfig.UDPPort = ntohs(local.sin_port);
    fTarget = local;
    return std::make_unique<TBarionetConnection>(ioBed.Context(), fConfig);
  }
  void SendBatch() override
  {
    for (int n = 0; n < 500; ++n) {
      const std::string line = "statechange," + std::to_string(fNext++) + ",1";
      ::sendto(fSocket, line.data(), line.size(), 0, reinterpret_cast<const sockaddr*>(&fTarget), sizeof fTarget);
    }
  }

private:
  int fSocket;
  sockaddr_in fTarget{};
  TBarionetConnectionConfigData fConfig;
};

// A provider that announces 200 new parameters under its root in every message.
class TEmberPlusFlood : public TParameterFlood {
public:
  std::unique_ptr<TBaseParameterConnection> Make(TConnectionTestBed& ioBed) override
  {
    fConfig.ID = "flood-1";
    fConfig.Host = "127.0.0.1";
    fConfig.Port = fProvider.Port();
    return std::make_unique<TEmberPlusConsumerConnection>(ioBed.Context(), fConfig);
  }
  void Link(TConnectionTestBed&) override { fProvider.Accept(); }
  void SendBatch() override
  {
    using namespace HandGlow;
    Bytes items;
    for (int n = 0; n < 200; ++n, ++fNext) {
      const Bytes parameter = Tlv(0x61, {Member(0, Int(fNext)), Contents({Member(0, Utf8("p" + std::to_string(fNext))),
                                                                           Member(2, Int(1))})});
      const Bytes item = Member(0, parameter);
      items.insert(items.end(), item.begin(), item.end());
    }
    fProvider.Send(Frames(Tlv(0x60, {Tlv(0x6B, items)})));
  }

private:
  FakeEmberPlusProvider fProvider;
  TEmberPlusConsumerConnectionConfigData fConfig;
};

class TMQTTFlood : public TParameterFlood {
public:
  std::unique_ptr<TBaseParameterConnection> Make(TConnectionTestBed& ioBed) override
  {
    fConfig.ID = "flood-1";
    fConfig.Host = "127.0.0.1";
    fConfig.Port = fBroker.Port();
    fConfig.SubscribedTopics = {"flood/#"};
    return std::make_unique<TMQTTConnection>(ioBed.Context(), fConfig);
  }
  void Link(TConnectionTestBed& ioBed) override { ASSERT_TRUE(ioBed.Recorder.WaitForLog("MQTT client connected")); }
  void SendBatch() override
  {
    for (int n = 0; n < 500; ++n)
      fPeer.Publish("flood/" + std::to_string(fNext++), "1");
  }

private:
  MosquittoBroker fBroker;
  MQTTTestPeer fPeer{fBroker.Port()};
  TMQTTConnectionConfigData fConfig;
};

// A server whose JSON body has 500 new members on every poll.
class THTTPClientFlood : public TParameterFlood {
public:
  std::unique_ptr<TBaseParameterConnection> Make(TConnectionTestBed& ioBed) override
  {
    fConfig.ID = "flood-1";
    fConfig.URL = fServer.URL("/state");
    fConfig.ParseMode = THTTPClientParseMode::pmJSON;
    fConfig.PollingInterval = 10;
    SendBatch();
    return std::make_unique<THTTPClientConnection>(ioBed.Context(), fConfig);
  }
  void SendBatch() override
  {
    std::string body = "{";
    for (int n = 0; n < 500; ++n)
      body += (n ? ",\"k" : "\"k") + std::to_string(fNext++) + "\":1";
    fServer.Route("/state", THTTPTestRoute(body + "}"));
  }

private:
  HTTPTestServer fServer;
  THTTPClientConnectionConfigData fConfig;
};

struct TFloodCase {
  const char* Name;
  size_t Limit;
  std::function<std::unique_ptr<TParameterFlood>()> MakePeer;
};

void PrintTo(const TFloodCase& iCase, std::ostream* oStream)
{
  *oStream << iCase.Name;
}

template <class TFlood>
std::function<std::unique_ptr<TParameterFlood>()> Peer()
{
  return [] { return std::make_unique<TFlood>(); };
}

const TFloodCase FloodCases[] = {
    {"BarionetTCP", TBaseParameterConnection::DynamicParameterLimit, Peer<TBarionetTCPFlood>()},
    {"BarionetUDP", 2000, Peer<TBarionetUDPFlood>()},
    {"EmberPlus", 2000, Peer<TEmberPlusFlood>()},
    {"MQTT", 2000, Peer<TMQTTFlood>()},
    {"HTTPClient", 2000, Peer<THTTPClientFlood>()},
};

class ConnectionParameterLimit : public testing::TestWithParam<TFloodCase> {};

TEST_P(ConnectionParameterLimit, HoldsAtMostTheLimitLogsItOnceAndStops)
{
  const TFloodCase& flood = GetParam();
  const std::string limitReached =
      "Parameter limit of " + std::to_string(flood.Limit) + " parameters reached: further parameters are dropped";
  TConnectionTestBed bed;
  const auto peer = flood.MakePeer();
  const auto connection = peer->Make(bed);
  connection->SetDynamicParameterLimit(flood.Limit);
  connection->Start();
  peer->Link(bed);

  // New parameters without end, until a few batches after the limit was logged.
  const auto limitLogged = [&] {
    const auto logs = bed.Recorder.Logs();
    return std::ranges::any_of(logs, [&](const TLogMessage& iLog) { return iLog.Text == limitReached; });
  };
  const auto giveUp = std::chrono::steady_clock::now() + 30s;
  for (int after = 0; after < 5 && std::chrono::steady_clock::now() < giveUp;)
    if (peer->SendBatch(); limitLogged())
      ++after;
  ASSERT_TRUE(limitLogged());

  const auto start = std::chrono::steady_clock::now();
  connection->Stop();
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  std::printf("stop of %s after its parameter limit: %lld ms\n", flood.Name, static_cast<long long>(took.count()));
  EXPECT_LT(took, 10s);  // built for 2 s; a loaded machine gets room

  // The cache is fed on its own thread.
  size_t held = 0;
  for (const auto deadline = std::chrono::steady_clock::now() + 30s;
       (held = bed.Cache.GetParametersOfConnection("flood-1").size()) < flood.Limit &&
       std::chrono::steady_clock::now() < deadline;)
    std::this_thread::sleep_for(10ms);
  EXPECT_EQ(held, flood.Limit);
  const auto logs = bed.Recorder.Logs();
  EXPECT_EQ(std::ranges::count_if(logs, [&](const TLogMessage& iLog) { return iLog.Text == limitReached; }), 1);
}

INSTANTIATE_TEST_SUITE_P(EveryTypeWithRunTimeParameters, ConnectionParameterLimit, testing::ValuesIn(FloodCases),
                         [](const testing::TestParamInfo<TFloodCase>& iCase) { return std::string(iCase.param.Name); });

}  // namespace
