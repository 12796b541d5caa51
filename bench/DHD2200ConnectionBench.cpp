// A DHD RM2200D connection against the fake console on loopback, with the bus and the parameter
// cache the engine gives it. The console floods 100,000 fader state frames (faders 1-16 in turn),
// each changing one LED of its fader, as fast as it can; every frame's state must reach the bus
// (counted by a receiver) and the last state of every fader the cache. The counter is the rate in
// frames per second; its baseline is the DHD ECP level report flood (DHDECPConnectionBench.cpp)
// of the same run:
//
//   build/bench/orvalix_bench --benchmark_filter=Flood

#include <benchmark/benchmark.h>

#include <atomic>
#include <bit>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "Classes/ParameterCache.h"
#include "Classes/SimpleMQBus.h"
#include "Classes/SimpleMQReceiver.h"
#include "Fixtures/FakeDHD2200Console.h"
#include "Protocols/DHD/DHD2200Connection.h"
#include "Protocols/DHD/DHD2200Paths.h"

namespace {

using TClock = std::chrono::steady_clock;

constexpr int Frames = 100000;
constexpr int FloodLEDs = 12;  // LEDs 0..11: each publishes its own path only

// The LEDs of a fader's round r: consecutive rounds differ in exactly one LED (a Gray code, which
// also closes its cycle of 4096 rounds with one change).
uint16_t LEDsOfRound(int iRound)
{
  const int step = iRound % (1 << FloodLEDs);
  return static_cast<uint16_t>(step ^ (step >> 1));
}

// A connection linked to the fake console, with the bus and the cache the engine would give it.
struct ConsoleBed {
  TSimpleMQBus Bus;
  TParameterCache Cache{Bus};
  FakeDHD2200Console Console;
  std::unique_ptr<TDHD2200ConnectionConfigData> Config = Console.ConnectionConfig("rm-1");
  std::unique_ptr<TDHD2200Connection> Connection;

  ConsoleBed()
  {
    Cache.SetStaticParameters("rm-1", Config->EnumerateParameters());
    Connection = std::make_unique<TDHD2200Connection>(TConnectionContext{&Bus, &Cache}, *Config);
    Connection->Start();
    Console.Accept();
    for (int frame = 0; frame < 17; ++frame)
      Console.ReadFrame();  // the link-up requests
  }
  ~ConsoleBed() { Connection->Stop(); }

  bool CacheHolds(const std::string& iParameter, bool iOn) const
  {
    TParameterState state;
    return Cache.TryGetParameterState("rm-1", iParameter, state) && state.ValueKnown &&
           state.CurrentValue.ToBoolean() == iOn;
  }
  void WaitForCache(const std::string& iParameter, bool iOn) const
  {
    while (!CacheHolds(iParameter, iOn))
      std::this_thread::yield();
  }
};

void BM_DHD2200FaderStateFlood(benchmark::State& state)
{
  const TDHD2200Paths& paths = DHD2200Paths();
  for (auto _ : state) {
    ConsoleBed bed;
    // Round 0: each fader's first state frame publishes all of it; the flood then counts from here.
    for (int fader = 1; fader <= DHD2200FaderCount; ++fader)
      bed.Console.SendFaderState(fader, LEDsOfRound(0), 0);
    bed.WaitForCache(paths.Faders[DHD2200FaderCount - 1].Status.back(), false);
    std::atomic<int> arrived = 0;
    TSimpleMQThreadReceiver counter(bed.Bus);
    counter.SubscribeData<TParameterStateChangeMessage>(
        [&](TSimpleMQReceiver&, const TParameterStateChangeMessage&) { arrived.fetch_add(1); });

    const TClock::time_point start = TClock::now();
    for (int i = 0; i < Frames; ++i)
      bed.Console.SendFaderState(i % DHD2200FaderCount + 1, LEDsOfRound(i / DHD2200FaderCount + 1), 0);
    // The LED the last frame of each fader changed.
    for (int i = Frames - DHD2200FaderCount; i < Frames; ++i) {
      const int round = i / DHD2200FaderCount + 1;
      const uint16_t changed = LEDsOfRound(round) ^ LEDsOfRound(round - 1);
      const int led = std::countr_zero(changed);
      bed.WaitForCache(paths.Faders[i % DHD2200FaderCount].LEDs[led], (LEDsOfRound(round) >> led & 1) != 0);
    }
    const std::chrono::duration<double> took = TClock::now() - start;
    const TClock::time_point deadline = TClock::now() + std::chrono::seconds(10);
    while (arrived.load() < Frames && TClock::now() < deadline)
      std::this_thread::yield();
    if (arrived.load() != Frames)
      state.SkipWithError("states lost or doubled");
    state.SetIterationTime(took.count());
    state.counters["frames_per_s"] = Frames / took.count();
  }
}
BENCHMARK(BM_DHD2200FaderStateFlood)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
