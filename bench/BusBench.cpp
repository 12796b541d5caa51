// Bus throughput: small records published from 1 and from 4 threads to a bus with 8 threaded
// receivers, of which 2 subscribe to the record's type. The baseline hands the same records from the
// same number of publisher threads to 2 consumer threads through a bare mutex + condition variable
// queue each. Compare items_per_second (delivered messages) of the two.
//
// Quiet receiver: the latency of a lone message to a receiver that gets nothing else, on an idle bus
// (the baseline) and while another publisher floods two other receivers, one message at a time or in
// batches; median and 99th percentile, and the flood's deliveries per second beside them.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "Classes/SimpleMQReceiver.h"

namespace {

constexpr int RecordsPerPublisher = 20000;
constexpr int Receivers = 8;
constexpr int Subscribers = 2;

struct ParameterUpdate {
  int32_t Connection = 0;
  int32_t Parameter = 0;
  int64_t Sequence = 0;
  double Value = 0;
};

struct OtherRecord {
  int32_t Code = 0;
};

// Counts deliveries; the benchmark thread waits until a round's total has arrived.
class Deliveries {
public:
  void Add()
  {
    if (fCount.fetch_add(1, std::memory_order_relaxed) + 1 == fTarget.load(std::memory_order_relaxed))
      fCount.notify_all();
  }

  void WaitFor(int64_t iTarget)
  {
    fTarget.store(iTarget);
    for (int64_t seen = fCount.load(); seen < iTarget; seen = fCount.load())
      fCount.wait(seen);
  }

private:
  std::atomic<int64_t> fCount = 0;
  std::atomic<int64_t> fTarget = 0;
};

template <class TPublish>
void RunPublishers(int iPublishers, TPublish iPublish)
{
  std::vector<std::jthread> publishers;
  for (int p = 0; p < iPublishers; ++p)
    publishers.emplace_back([&iPublish, p] {
      for (int s = 0; s < RecordsPerPublisher; ++s)
        iPublish(ParameterUpdate{p, s % 64, s, s * 0.5});
    });
}

void BM_BusDelivery(benchmark::State& state)
{
  const int publishers = static_cast<int>(state.range(0));
  TSimpleMQBus bus;
  Deliveries delivered;
  std::vector<std::unique_ptr<TSimpleMQThreadReceiver>> receivers;
  for (int i = 0; i < Receivers; ++i) {
    receivers.push_back(std::make_unique<TSimpleMQThreadReceiver>(bus));
    if (i < Subscribers)
      receivers.back()->SubscribeData<ParameterUpdate>(
          [&delivered](TSimpleMQReceiver&, const ParameterUpdate& iUpdate) {
            benchmark::DoNotOptimize(iUpdate.Value);
            delivered.Add();
          });
    else
      receivers.back()->SubscribeData<OtherRecord>([](TSimpleMQReceiver&, const OtherRecord&) {});
  }

  int64_t total = 0;
  for (auto _ : state) {
    total += int64_t{Subscribers} * publishers * RecordsPerPublisher;
    RunPublishers(publishers, [&bus](const ParameterUpdate& iUpdate) { bus.PublishData(TGUID(), iUpdate); });
    delivered.WaitFor(total);
  }
  state.SetItemsProcessed(total);
}

// One consumer thread behind a mutex + condition variable queue, taking one record at a time.
class BareHandOff {
public:
  explicit BareHandOff(Deliveries& iDelivered) : fDelivered(iDelivered), fThread([this] { Consume(); }) {}
  ~BareHandOff()
  {
    {
      std::lock_guard lock(fLock);
      fStopping = true;
    }
    fWake.notify_one();
  }

  void Push(const ParameterUpdate& iUpdate)
  {
    {
      std::lock_guard lock(fLock);
      fQueue.push_back(iUpdate);
    }
    fWake.notify_one();
  }

private:
  void Consume()
  {
    std::unique_lock lock(fLock);
    while (true) {
      fWake.wait(lock, [this] { return fStopping || !fQueue.empty(); });
      if (fQueue.empty())
        return;
      const ParameterUpdate update = fQueue.front();
      fQueue.pop_front();
      lock.unlock();
      benchmark::DoNotOptimize(update.Value);
      fDelivered.Add();
      lock.lock();
    }
  }

  Deliveries& fDelivered;
  std::mutex fLock;
  std::condition_variable fWake;
  std::deque<ParameterUpdate> fQueue;
  bool fStopping = false;
  std::jthread fThread;
};

void BM_BareHandOffBaseline(benchmark::State& state)
{
  const int publishers = static_cast<int>(state.range(0));
  Deliveries delivered;
  std::vector<std::unique_ptr<BareHandOff>> consumers;
  for (int i = 0; i < Subscribers; ++i)
    consumers.push_back(std::make_unique<BareHandOff>(delivered));

  int64_t total = 0;
  for (auto _ : state) {
    total += int64_t{Subscribers} * publishers * RecordsPerPublisher;
    RunPublishers(publishers, [&consumers](const ParameterUpdate& iUpdate) {
      for (auto& consumer : consumers)
        consumer->Push(iUpdate);
    });
    delivered.WaitFor(total);
  }
  state.SetItemsProcessed(total);
}

struct LoneRecord {
  std::chrono::steady_clock::time_point Sent;
};

// Publishes parameter updates from a publisher of its own for as long as it lives, keeping at most
// MaxInFlight of them published and not yet delivered, so that the bus always has a backlog; one
// by one, or in batches of BatchSize put on the bus in one step, as a connection publishes what one
// incoming message changed.
class Flood {
public:
  static constexpr int64_t BatchSize = 100;

  Flood(TSimpleMQBus& iBus, bool iInBatches)
    : fBus(iBus), fInBatches(iInBatches), fThread([this](std::stop_token iStop) { Run(iStop); })
  {
  }

  void Delivered() { fDelivered.fetch_add(1, std::memory_order_relaxed); }
  int64_t Deliveries() const { return fDelivered.load(std::memory_order_relaxed); }

private:
  static constexpr int64_t MaxInFlight = 100000;

  void Run(const std::stop_token& iStop)
  {
    const TGUID sender = NewGUID();
    int64_t published = 0;
    std::vector<ISimpleMQMessagePtr> batch;
    while (!iStop.stop_requested()) {
      if (published - Deliveries() / Subscribers >= MaxInFlight) {
        std::this_thread::yield();
        continue;
      }
      const ParameterUpdate update{1, static_cast<int32_t>(published % 64), published, 0.5};
      ++published;
      if (!fInBatches) {
        fBus.PublishData(sender, update);
        continue;
      }
      batch.push_back(NewDataMessage<ParameterUpdate>(sender, TGUID(), update));
      if (published % BatchSize == 0)
        fBus.PublishAll(batch);
    }
  }

  TSimpleMQBus& fBus;
  const bool fInBatches;
  std::atomic<int64_t> fDelivered = 0;
  std::jthread fThread;  // last: stopped before the counters go
};

double Percentile(std::vector<double>& ioSamples, double iFraction)
{
  const auto at = ioSamples.begin() + static_cast<ptrdiff_t>(iFraction * static_cast<double>(ioSamples.size() - 1));
  std::nth_element(ioSamples.begin(), at, ioSamples.end());
  return *at;
}

void BM_QuietReceiverLatency(benchmark::State& state)
{
  const bool flooded = state.range(0) != 0;
  TSimpleMQBus bus;
  std::optional<Flood> flood;
  std::vector<std::unique_ptr<TSimpleMQThreadReceiver>> receivers;
  for (int i = 0; i < Receivers - 1; ++i) {
    receivers.push_back(std::make_unique<TSimpleMQThreadReceiver>(bus));
    if (i < Subscribers)
      receivers.back()->SubscribeData<ParameterUpdate>(
          [&flood](TSimpleMQReceiver&, const ParameterUpdate&) { flood->Delivered(); });
    else
      receivers.back()->SubscribeData<OtherRecord>([](TSimpleMQReceiver&, const OtherRecord&) {});
  }
  std::vector<double> latencies;  // microseconds; the quiet receiver's thread writes, then signals
  latencies.reserve(static_cast<size_t>(state.max_iterations));
  std::atomic<int64_t> received = 0;
  TSimpleMQThreadReceiver quiet(bus);
  quiet.SubscribeData<LoneRecord>([&](TSimpleMQReceiver&, const LoneRecord& iRecord) {
    latencies.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - iRecord.Sent).count());
    received.fetch_add(1, std::memory_order_release);
    received.notify_one();
  });
  const TGUID loneSender = NewGUID();
  if (flooded)
    flood.emplace(bus, state.range(0) == 2);
  // Let the flood reach its backlog before measuring.
  std::this_thread::sleep_for(std::chrono::milliseconds(flooded ? 200 : 0));

  const int64_t floodBefore = flooded ? flood->Deliveries() : 0;
  const auto start = std::chrono::steady_clock::now();
  int64_t sent = 0;
  for (auto _ : state) {
    bus.PublishData(loneSender, LoneRecord{std::chrono::steady_clock::now()});
    ++sent;
    for (int64_t seen = received.load(std::memory_order_acquire); seen < sent; seen = received.load(std::memory_order_acquire))
      received.wait(seen);
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (flooded)
    state.counters["flood_per_s"] = static_cast<double>(flood->Deliveries() - floodBefore) / seconds;
  receivers.clear();  // the flood's handlers end before its counters go
  flood.reset();
  state.counters["median_us"] = Percentile(latencies, 0.5);
  state.counters["p99_us"] = Percentile(latencies, 0.99);
}

}  // namespace

// flood: 0 none (the baseline), 1 one message at a time, 2 in batches.
BENCHMARK(BM_QuietReceiverLatency)->ArgName("flood")->Arg(0)->Arg(1)->Arg(2)->Iterations(3000)->UseRealTime();
BENCHMARK(BM_BusDelivery)->ArgName("publishers")->Arg(1)->Arg(4)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareHandOffBaseline)->ArgName("publishers")->Arg(1)->Arg(4)->UseRealTime()->Unit(benchmark::kMillisecond);
