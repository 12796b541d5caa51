// Bus throughput: small records published from 1 and from 4 threads to a bus with 8 threaded
// receivers, of which 2 subscribe to the record's type. The baseline hands the same records from the
// same number of publisher threads to 2 consumer threads through a bare mutex + condition variable
// queue each. Compare items_per_second (delivered messages) of the two.

#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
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

}  // namespace

BENCHMARK(BM_BusDelivery)->ArgName("publishers")->Arg(1)->Arg(4)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareHandOffBaseline)->ArgName("publishers")->Arg(1)->Arg(4)->UseRealTime()->Unit(benchmark::kMillisecond);
