// A MIDI input connection over the fake MIDI system, with the bus and the parameter cache the
// engine gives it: one short message handed to the port's callback until the cache holds its value,
// beside the bus hand-off alone (a state published on the bus until the cache holds it) in the same
// run; the counters give the median and the 99th percentile in microseconds. The paced run hands
// over 10,000 messages at 10,000 per second and counts those that reached the bus; the flood hands
// them over as fast as it can and gives the rate until the last is in the cache.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "Classes/BaseParameterConnection.h"
#include "Classes/ParameterCache.h"
#include "Classes/SimpleMQBus.h"
#include "Classes/SimpleMQReceiver.h"
#include "Fixtures/FakeMidiLibrary.h"
#include "LatencyMeasure.h"
#include "Protocols/MIDI/MidiInputConnection.h"

namespace {

using TClock = std::chrono::steady_clock;

struct MidiInputBed {
  FakeMidiLibrary Midi{{"Faders"}, {}};
  TSimpleMQBus Bus;
  TParameterCache Cache{Bus};
  TSimpleMQThreadReceiver Publisher{Bus};
  TMidiInputConnectionConfigData Config;
  std::unique_ptr<TMidiInputConnection> Connection;
  std::atomic<int> Arrived = 0;
  TSimpleMQThreadReceiver Counter{Bus};

  MidiInputBed()
  {
    Config.ID = "midi";
    Cache.SetStaticParameters("midi", Config.EnumerateParameters());
    Counter.SubscribeData<TParameterStateChangeMessage>(
        [this](TSimpleMQReceiver&, const TParameterStateChangeMessage&) { Arrived.fetch_add(1); });
    Connection = std::make_unique<TMidiInputConnection>(TConnectionContext{&Bus, &Cache}, Config);
    Connection->Start();
  }
  ~MidiInputBed() { Connection->Stop(); }

  void WaitForCache(const std::string& iParameter, int64_t iValue) const
  {
    TParameterState state;
    while (!Cache.TryGetParameterState("midi", iParameter, state) || !state.ValueKnown ||
           state.CurrentValue.ToInteger() != iValue)
      std::this_thread::yield();
  }
  bool WaitForArrivals(int iCount)
  {
    const TClock::time_point deadline = TClock::now() + std::chrono::seconds(10);
    while (Arrived.load() < iCount && TClock::now() < deadline)
      std::this_thread::yield();
    return Arrived.load() == iCount;
  }
};

// The baseline: the state the connection would publish, published on the bus directly.
void BM_MidiBusHandOffBaseline(benchmark::State& state)
{
  MidiInputBed bed;
  MeasureLatencies(state, [&](int i) {
    TParameterState parameterState;
    parameterState.CurrentValue = TParameterValue(int32_t(i % 128));
    parameterState.ValueKnown = true;
    parameterState.UpdateSeq = NextParameterSequence();
    bed.Publisher.PublishData(TParameterStateChangeMessage("midi", "176/7", parameterState));
    bed.WaitForCache("176/7", i % 128);
  });
}
BENCHMARK(BM_MidiBusHandOffBaseline)->UseManualTime()->Iterations(5000);

void BM_MidiMessageToCache(benchmark::State& state)
{
  MidiInputBed bed;
  MeasureLatencies(state, [&](int i) {
    bed.Midi.Input(0).Receive(Midi::PackShortMessage(0xB0, 7, static_cast<uint8_t>(i % 128)));
    bed.WaitForCache("176/7", i % 128);
  });
}
BENCHMARK(BM_MidiMessageToCache)->UseManualTime()->Iterations(5000);

// Messages: 10,000; arg: messages per second, 0 for as fast as possible.
void BM_MidiMessageRun(benchmark::State& state)
{
  constexpr int Messages = 10000;
  const int64_t rate = state.range(0);
  for (auto _ : state) {
    MidiInputBed bed;
    const TClock::time_point start = TClock::now();
    for (int i = 0; i < Messages; ++i) {
      if (rate > 0) {
        const TClock::time_point due = start + std::chrono::microseconds(int64_t{i} * 1000000 / rate);
        while (TClock::now() < due)
          std::this_thread::yield();
      }
      bed.Midi.Input(0).Receive(Midi::PackShortMessage(0xB0, static_cast<uint8_t>(i % 128), static_cast<uint8_t>(i / 128 % 128)));
    }
    // The last message is the only one of its controller with its value.
    bed.WaitForCache("176/" + std::to_string((Messages - 1) % 128), (Messages - 1) / 128 % 128);
    const std::chrono::duration<double> took = TClock::now() - start;
    const bool whole = bed.WaitForArrivals(Messages);
    state.SetIterationTime(took.count());
    state.counters["messages_per_s"] = Messages / took.count();
    state.counters["lost"] = Messages - bed.Arrived.load();
    if (!whole)
      state.SkipWithError("messages lost or doubled");
  }
}
BENCHMARK(BM_MidiMessageRun)->ArgName("rate")->Arg(10000)->Arg(0)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
