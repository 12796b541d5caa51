// The road of one set request inside the process: a TSetParameterValueMessage published on the bus
// until the connection's DoSetParameter is called (bus dispatch, the connection's receiver thread,
// the "UpdateQueue" thread), beside the bus-only hand-off to a threaded receiver in the same run.
// Each iteration is one request, sent when the previous one has arrived; the counters give the
// median and the 99th percentile of the latency in microseconds.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <vector>

#include "Classes/BaseParameterConnection.h"
#include "Classes/ParameterCache.h"
#include "Classes/SimpleMQBus.h"
#include "Classes/SimpleMQReceiver.h"

namespace {

using TClock = std::chrono::steady_clock;

// When the request arrived at its end of the road, as ticks of TClock; 0 while on the way.
class TArrival {
public:
  void Mark()
  {
    fTicks.store(TClock::now().time_since_epoch().count(), std::memory_order_release);
    fTicks.notify_one();
  }
  void Reset() { fTicks.store(0, std::memory_order_relaxed); }
  TClock::time_point Wait() const
  {
    fTicks.wait(0, std::memory_order_acquire);
    return TClock::time_point(TClock::duration(fTicks.load(std::memory_order_acquire)));
  }

private:
  std::atomic<TClock::rep> fTicks = 0;
};

class TBenchConfigData final : public TBaseParameterConnectionConfigData {
public:
  static constexpr std::string_view ClassIDAttribute = "Bench";
  TBenchConfigData() : TBaseParameterConnectionConfigData(GetClassConfig<TBenchConfigData>()) { ID = "bench-1"; }
};

class TBenchConnection final : public TBaseParameterConnection {
public:
  TBenchConnection(const TConnectionContext& iContext, TBaseConnectionConfigData& iConfigData, TArrival& iArrival)
    : TBaseParameterConnection(iContext, iConfigData), fArrival(iArrival)
  {
  }

protected:
  void DoSetParameter(TSetParameterInfo& ioInfo) override
  {
    TRegexMatch match;
    if (ioInfo.Matches(R"(channel/(\d+)/label)", match))
      ioInfo.Handled = true;
    fArrival.Mark();
  }

private:
  TArrival& fArrival;
};

// Sends one request per iteration and reports the latencies of all of them.
template <class TSend>
void MeasureRoad(benchmark::State& state, TArrival& iArrival, TSend iSend)
{
  std::vector<double> latencies;
  for (auto _ : state) {
    iArrival.Reset();
    const TClock::time_point sent = TClock::now();
    iSend();
    const std::chrono::duration<double> latency = iArrival.Wait() - sent;
    state.SetIterationTime(latency.count());
    latencies.push_back(latency.count() * 1e6);
  }
  std::sort(latencies.begin(), latencies.end());
  state.counters["median_us"] = latencies[latencies.size() / 2];
  state.counters["p99_us"] = latencies[latencies.size() * 99 / 100];
}

const TSetParameterValueMessage Request("bench-1", "channel/7/label", TParameterValue("News"), "");

void BM_BusHandOff(benchmark::State& state)
{
  TSimpleMQBus bus;
  TParameterCache cache(bus);  // the same receivers on the bus as below
  TArrival arrival;
  TSimpleMQThreadReceiver publisher(bus);
  TSimpleMQThreadReceiver receiver(bus);
  receiver.SubscribeData<TSetParameterValueMessage>([&](TSimpleMQReceiver&, const TSetParameterValueMessage& iData) {
    if (iData.Connection == "bench-1")
      arrival.Mark();
  });
  MeasureRoad(state, arrival, [&] { publisher.PublishData(Request); });
}
BENCHMARK(BM_BusHandOff)->UseManualTime();

void BM_SetRequestRoad(benchmark::State& state)
{
  TSimpleMQBus bus;
  TParameterCache cache(bus);
  TArrival arrival;
  TSimpleMQThreadReceiver publisher(bus);
  TBenchConfigData config;
  TBenchConnection connection({&bus, &cache}, config, arrival);
  connection.Start();
  MeasureRoad(state, arrival, [&] { publisher.PublishData(Request); });
  connection.Stop();
}
BENCHMARK(BM_SetRequestRoad)->UseManualTime();

}  // namespace
