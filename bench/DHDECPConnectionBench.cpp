// A DHD ECP connection against the fake console on loopback: a TSetParameterValueMessage published
// on the bus until the console has read its 16-byte packet, and a console report until the parameter
// cache holds the new state, each beside the raw loopback round trip of 16 bytes in the same run.
// The counters give the median and the 99th percentile of the latency in microseconds. The flood
// sends 100,000 level reports as fast as the console can and checks that every one reached the bus
// and the last of each channel the cache; its counter is the rate in reports per second.

#include <benchmark/benchmark.h>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Classes/ParameterCache.h"
#include "Classes/SimpleMQBus.h"
#include "Classes/SimpleMQReceiver.h"
#include "Fixtures/FakeDHDConsole.h"
#include "LatencyMeasure.h"
#include "LoopbackSocket.h"
#include "Protocols/DHD/DHDECPConnection.h"

namespace {

using TClock = std::chrono::steady_clock;

// A connection linked to the fake console, with the bus and the cache the engine would give it.
struct ConsoleBed {
  TSimpleMQBus Bus;
  TParameterCache Cache{Bus};
  TSimpleMQThreadReceiver Publisher{Bus};
  FakeDHDConsole Console;
  std::unique_ptr<TDHDECPConnectionConfigData> Config = Console.ConnectionConfig("dhd-1");
  std::unique_ptr<TDHDECPConnection> Connection;

  ConsoleBed()
  {
    Cache.SetStaticParameters("dhd-1", Config->EnumerateParameters());
    Connection = std::make_unique<TDHDECPConnection>(TConnectionContext{&Bus, &Cache}, *Config);
    Connection->Start();
    Console.Accept();
    Console.ReadPacket();  // the level notification mode
  }
  ~ConsoleBed() { Connection->Stop(); }

  bool CacheHolds(const std::string& iParameter, double iLevel) const
  {
    TParameterState state;
    return Cache.TryGetParameterState("dhd-1", iParameter, state) && state.ValueKnown &&
           state.CurrentValue.ToFloat() == iLevel;
  }
  void WaitForCache(const std::string& iParameter, double iLevel) const
  {
    while (!CacheHolds(iParameter, iLevel))
      std::this_thread::yield();
  }
};

// The baseline: 16 bytes from a bare client socket to the fake device and back.
void BM_DHDECPLoopbackRoundTrip(benchmark::State& state)
{
  FakeDevice device;
  const int client = ConnectLoopback(device.Port());
  if (client < 0)
    throw std::runtime_error("cannot connect to the fake device");
  device.Accept();
  std::array<char, DHDECPPacketSize> message{};
  MeasureLatencies(state, [&](int) {
    ::send(client, message.data(), message.size(), MSG_NOSIGNAL);
    device.Send(device.ReadBytes(message.size()));
    for (size_t received = 0; received < message.size();)
      received += static_cast<size_t>(std::max<ssize_t>(0, ::recv(client, message.data(), message.size() - received, 0)));
  });
  ::close(client);
}
BENCHMARK(BM_DHDECPLoopbackRoundTrip)->UseManualTime()->Iterations(5000);

void BM_DHDECPSetRequestToPacket(benchmark::State& state)
{
  ConsoleBed bed;
  MeasureLatencies(state, [&](int i) {
    bed.Publisher.PublishData(
        TSetParameterValueMessage("dhd-1", "mixer/1/fader/1/start", TParameterValue(i % 2 == 0), ""));
    bed.Console.ReadPacket();
  });
}
BENCHMARK(BM_DHDECPSetRequestToPacket)->UseManualTime()->Iterations(5000);

void BM_DHDECPReportToCache(benchmark::State& state)
{
  ConsoleBed bed;
  MeasureLatencies(state, [&](int i) {
    const auto level = static_cast<int16_t>(i % 2000 - 1000);
    bed.Console.SendLevelReport(16, 1, level);
    bed.WaitForCache("channel/1/level", level / 100.0);
  });
}
BENCHMARK(BM_DHDECPReportToCache)->UseManualTime()->Iterations(5000);

void BM_DHDECPLevelReportFlood(benchmark::State& state)
{
  constexpr int Reports = 100000;
  for (auto _ : state) {
    ConsoleBed bed;
    std::atomic<int> arrived = 0;
    TSimpleMQThreadReceiver counter(bed.Bus);
    counter.SubscribeData<TParameterStateChangeMessage>(
        [&](TSimpleMQReceiver&, const TParameterStateChangeMessage&) { arrived.fetch_add(1); });

    const TClock::time_point start = TClock::now();
    for (int i = 0; i < Reports; ++i)
      bed.Console.SendLevelReport(16, static_cast<uint8_t>(i % 250 + 1), static_cast<int16_t>(i / 250));
    // The last report of every channel carries the same level.
    const double last = (Reports - 1) / 250 / 100.0;
    for (int channel = 1; channel <= 250; ++channel)
      bed.WaitForCache("channel/" + std::to_string(channel) + "/level", last);
    const std::chrono::duration<double> took = TClock::now() - start;
    const TClock::time_point deadline = TClock::now() + std::chrono::seconds(10);
    while (arrived.load() < Reports && TClock::now() < deadline)
      std::this_thread::yield();
    if (arrived.load() != Reports)
      state.SkipWithError("reports lost or doubled");
    state.SetIterationTime(took.count());
    state.counters["reports_per_s"] = Reports / took.count();
  }
}
BENCHMARK(BM_DHDECPLevelReportFlood)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
