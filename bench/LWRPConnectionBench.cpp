// A Livewire connection against a fake node on loopback, with the bus and the parameter cache the
// engine gives it. The flood sends 100,000 lines, GPI pin reports and level detector events in
// turn, as fast as the node can, and checks that every parameter state they carry reached the bus
// and the last one of each GPI the cache; its counter is the rate in lines per second. Run it
// beside BM_DHDECPLevelReportFlood, its baseline.

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "Classes/ParameterCache.h"
#include "Classes/SimpleMQBus.h"
#include "Classes/SimpleMQReceiver.h"
#include "Fixtures/FakeDevice.h"
#include "Protocols/Axia/LWRPConnection.h"

namespace {

using TClock = std::chrono::steady_clock;

constexpr int GPICount = 100;

struct NodeBed {
  TSimpleMQBus Bus;
  TParameterCache Cache{Bus};
  FakeDevice Node;
  std::unique_ptr<TLWRPConnectionConfigData> Config = std::make_unique<TLWRPConnectionConfigData>();
  std::unique_ptr<TLWRPConnection> Connection;

  NodeBed()
  {
    Config->ID = "node-1";
    Config->Host = "127.0.0.1";
    Config->Port = Node.Port();
    Config->GPICount = GPICount;
    for (int channel = 1; channel <= LWRPLevelChannelCount; ++channel)
      Config->LevelDetectConfig[LevelDetectIndex(TLevelDetectType::ldtInput, channel)].Enabled = true;
    Cache.SetStaticParameters("node-1", Config->EnumerateParameters());
    Connection = std::make_unique<TLWRPConnection>(TConnectionContext{&Bus, &Cache}, *Config);
    Connection->Start();
    Node.Accept();
  }
  ~NodeBed() { Connection->Stop(); }

  bool CacheHolds(const std::string& iParameter, bool iValue) const
  {
    TParameterState state;
    return Cache.TryGetParameterState("node-1", iParameter, state) && state.ValueKnown &&
           state.CurrentValue.ToBoolean() == iValue;
  }
};

// Line i of the flood: a GPI report that changes pin 5 (one state) or a level event of an input's
// left side (two states).
std::string FloodLine(int i)
{
  const int n = i / 2;
  if (i % 2 == 0)
    return "GPI " + std::to_string(n % GPICount + 1) + ((n / GPICount) % 2 == 0 ? " xxxxH\r\n" : " xxxxL\r\n");
  return "LVL ICH " + std::to_string(n % LWRPLevelChannelCount + 1) +
         ((n / LWRPLevelChannelCount) % 2 == 0 ? ".L LOW\r\n" : ".L NO-LOW\r\n");
}

void BM_LWRPLineFlood(benchmark::State& state)
{
  constexpr int Lines = 100000;
  constexpr int States = Lines / 2 + Lines;  // one per GPI line, two per level line
  std::string flood;
  for (int i = 0; i < Lines; ++i)
    flood += FloodLine(i);
  // The last report of every GPI: pin 5 high (False with the inverted logic) or low (True).
  const bool lastPin5 = ((Lines / 2 - 1) / GPICount) % 2 != 0;

  for (auto _ : state) {
    NodeBed bed;
    std::atomic<int> arrived = 0;
    TSimpleMQThreadReceiver counter(bed.Bus);
    counter.SubscribeData<TParameterStateChangeMessage>(
        [&](TSimpleMQReceiver&, const TParameterStateChangeMessage&) { arrived.fetch_add(1); });

    const TClock::time_point start = TClock::now();
    bed.Node.Send(flood);
    const TClock::time_point deadline = start + std::chrono::seconds(30);
    while (arrived.load() < States && TClock::now() < deadline)
      std::this_thread::yield();
    for (int gpi = 1; gpi <= GPICount && TClock::now() < deadline; ++gpi)
      while (!bed.CacheHolds("gpi/" + std::to_string(gpi) + "/pin/5", lastPin5) && TClock::now() < deadline)
        std::this_thread::yield();
    const std::chrono::duration<double> took = TClock::now() - start;
    if (arrived.load() != States || TClock::now() >= deadline)
      state.SkipWithError("states lost or doubled");
    state.SetIterationTime(took.count());
    state.counters["lines_per_s"] = Lines / took.count();
  }
}
BENCHMARK(BM_LWRPLineFlood)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
