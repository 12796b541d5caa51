// The parameter cache: how fast it stores the states published on the bus, how long a sorted
// snapshot of one connection takes, and what one cached parameter costs in memory. Each figure
// stands beside a baseline measured in the same run.

#include "Classes/Format.h"
#include "Classes/ParameterCache.h"
#include "Classes/SimpleMQBus.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <span>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace {

constexpr int ConnectionCount = 100;
constexpr int ParametersPerConnection = 1000;
constexpr int SnapshotParameters = 10000;

std::string ConnectionID(int iIndex)
{
  return Format("Console %.3d", iIndex);
}

// A typical parameter path of 20 characters.
std::string ParameterID(int iIndex)
{
  return Format("channel/%.5d/levels", iIndex);
}

TParameterState IntegerState(int64_t iValue, int64_t iUpdateSeq)
{
  TParameterState state;
  state.CurrentValue = iValue;
  state.ValueKnown = true;
  state.StateUpdated = Now();
  state.UpdateSeq = iUpdateSeq;
  return state;
}

size_t HeapInUse()
{
  malloc_trim(0);
  return mallinfo2().uordblks;
}

std::vector<TParameterStateChangeMessage> StateMessages()
{
  std::vector<TParameterStateChangeMessage> messages;
  messages.reserve(ConnectionCount * ParametersPerConnection);
  for (int p = 0; p < ParametersPerConnection; ++p)
    for (int c = 0; c < ConnectionCount; ++c)
      messages.emplace_back(ConnectionID(c), ParameterID(p), IntegerState(p, 0));
  return messages;
}

// Publishes every message once with fresh sequence numbers (so that each one is stored) and
// returns the sequence number of the last.
int64_t PublishRound(TSimpleMQReceiver& ioPublisher, std::vector<TParameterStateChangeMessage>& ioMessages,
                     int64_t& ioSequence)
{
  for (auto& message : ioMessages) {
    message.State.UpdateSeq = ++ioSequence;
    ioPublisher.PublishData(message);
  }
  return ioSequence;
}

// Times the rounds of (a): iPublishRound publishes every message once with fresh sequence numbers
// and returns the last one's; a round ends when the cache holds the last message's state.
template <class PublishRound>
void StoreRounds(benchmark::State& state, TParameterCache& iCache, const TParameterStateChangeMessage& iLast,
                 size_t iCount, PublishRound iPublishRound)
{
  const auto publishAndWait = [&] {
    const int64_t lastSequence = iPublishRound();
    TParameterState stored;
    while (!iCache.TryGetParameterState(iLast.Connection, iLast.Parameter, stored) || stored.UpdateSeq != lastSequence)
      std::this_thread::sleep_for(std::chrono::microseconds(100));
  };
  publishAndWait();  // creates the entries
  for (auto _ : state)
    publishAndWait();
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(iCount));
}

// (a) State messages published on the bus and stored by the cache: 100,000 parameters over 100
// connections, each updated once per round.
void BM_ParameterCacheStoresPublishedStates(benchmark::State& state)
{
  TSimpleMQBus bus;
  TParameterCache cache(bus);
  TSimpleMQThreadReceiver publisher(bus);
  auto messages = StateMessages();
  int64_t sequence = 0;
  StoreRounds(state, cache, messages.back(), messages.size(),
              [&] { return PublishRound(publisher, messages, sequence); });
}
BENCHMARK(BM_ParameterCacheStoresPublishedStates)->Unit(benchmark::kMillisecond)->UseRealTime();

// (a) again, published as connections publish what one incoming message or poll changed: in
// batches of 100 messages, each batch put on the bus in one step.
void BM_ParameterCacheStoresPublishedBatches(benchmark::State& state)
{
  constexpr size_t BatchSize = 100;
  TSimpleMQBus bus;
  TParameterCache cache(bus);
  const TGUID publisher = NewGUID();
  auto messages = StateMessages();
  int64_t sequence = 0;
  std::vector<ISimpleMQMessagePtr> batch;
  StoreRounds(state, cache, messages.back(), messages.size(), [&] {
    for (auto& message : messages) {
      message.State.UpdateSeq = ++sequence;
      batch.push_back(NewDataMessage<TParameterStateChangeMessage>(publisher, TGUID(), message));
      if (batch.size() == BatchSize)
        bus.PublishAll(batch);
    }
    bus.PublishAll(batch);
    return sequence;
  });
}
BENCHMARK(BM_ParameterCacheStoresPublishedBatches)->Unit(benchmark::kMillisecond)->UseRealTime();

// The cache's own part of (a): the same rounds handed to the cache directly, without the bus.
void BM_ParameterCacheStoresStatesDirectly(benchmark::State& state)
{
  TSimpleMQBus bus;
  TParameterCache cache(bus);
  auto messages = StateMessages();
  int64_t sequence = 0;
  for (auto _ : state)
    for (auto& message : messages) {
      message.State.UpdateSeq = ++sequence;
      cache.UpdateParameterState(message);
    }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(messages.size()));
}
BENCHMARK(BM_ParameterCacheStoresStatesDirectly)->Unit(benchmark::kMillisecond);

// What an HTTP client connection publishes per poll: the states of its 10,000 paths
// ("data/ch12/label" and the like), each a string of about 200 bytes that changed since the poll
// before. The connection keeps one shared text for its ID and one for each path, which the states
// of every poll carry.
class TPolledStrings {
public:
  static constexpr int PathCount = 10000;

  TPolledStrings()
  {
    fPaths.reserve(PathCount);
    for (int i = 0; i < PathCount; ++i)
      fPaths.emplace_back(Format("data/ch%d/label", i));
  }

  // Hands every path's state of the next poll, with fresh sequence numbers, to iPublish and
  // returns the last sequence number.
  template <class Publish>
  int64_t Poll(Publish iPublish)
  {
    ++fRound;
    const auto now = Now();
    for (const auto& path : fPaths) {
      TParameterState state;
      state.CurrentValue = std::string(200, static_cast<char>('a' + fRound % 26));
      state.ValueKnown = true;
      state.StateUpdated = now;
      state.UpdateSeq = ++fSequence;
      iPublish(TParameterStateChangeMessage(fConnection, path, std::move(state)));
    }
    return fSequence;
  }

  // Names the path published last.
  TParameterStateChangeMessage Last() const { return {fConnection, fPaths.back(), {}}; }

private:
  const TSharedString fConnection = "Poller";
  std::vector<TSharedString> fPaths;
  int64_t fSequence = 0;
  int fRound = 0;
};

// (a) as an HTTP client's polls reach the cache: each poll's 10,000 states put on the bus in one
// step, as a connection publishes what one poll changed.
void BM_ParameterCacheStoresPolledStrings(benchmark::State& state)
{
  TSimpleMQBus bus;
  TParameterCache cache(bus);
  const TGUID publisher = NewGUID();
  TPolledStrings polls;
  std::vector<ISimpleMQMessagePtr> batch;
  StoreRounds(state, cache, polls.Last(), TPolledStrings::PathCount, [&] {
    const int64_t last = polls.Poll([&](TParameterStateChangeMessage&& iMessage) {
      batch.push_back(NewDataMessage<TParameterStateChangeMessage>(publisher, TGUID(), std::move(iMessage)));
    });
    bus.PublishAll(batch);
    return last;
  });
}
BENCHMARK(BM_ParameterCacheStoresPolledStrings)->Unit(benchmark::kMillisecond)->UseRealTime();

// The cache's own part of the polls: the states handed to it directly as its receiver hands them
// over, in spans of at most TSimpleMQReceiver::MaxDataBatch; making the messages is not timed.
void BM_ParameterCacheStoresPolledStringsDirectly(benchmark::State& state)
{
  TSimpleMQBus bus;
  TParameterCache cache(bus);
  TPolledStrings polls;
  std::vector<TParameterStateChangeMessage> messages;
  std::vector<const TParameterStateChangeMessage*> pointers;
  const auto nextPoll = [&] {
    messages.clear();
    polls.Poll([&](TParameterStateChangeMessage&& iMessage) { messages.push_back(std::move(iMessage)); });
    pointers.clear();
    for (const auto& message : messages)
      pointers.push_back(&message);
  };
  const auto store = [&] {
    const std::span<const TParameterStateChangeMessage* const> all(pointers);
    for (size_t first = 0; first < all.size(); first += TSimpleMQReceiver::MaxDataBatch)
      cache.UpdateParameterStates(all.subspan(first, std::min(TSimpleMQReceiver::MaxDataBatch, all.size() - first)));
  };
  nextPoll();
  store();  // creates the entries
  for (auto _ : state) {
    state.PauseTiming();
    nextPoll();
    state.ResumeTiming();
    store();
  }
  state.SetItemsProcessed(state.iterations() * TPolledStrings::PathCount);
}
BENCHMARK(BM_ParameterCacheStoresPolledStringsDirectly)->Unit(benchmark::kMillisecond);

// Baseline for (a): the same messages through the bus to a threaded receiver that only counts them.
void BM_ParameterBusOnlyBaseline(benchmark::State& state)
{
  TSimpleMQBus bus;
  std::atomic<int64_t> received = 0;
  TSimpleMQThreadReceiver counter(bus);
  counter.SubscribeData<TParameterStateChangeMessage>(
      [&](TSimpleMQReceiver&, const TParameterStateChangeMessage&) { received.fetch_add(1, std::memory_order_release); });
  TSimpleMQThreadReceiver publisher(bus);
  auto messages = StateMessages();
  int64_t sequence = 0;
  for (auto _ : state) {
    PublishRound(publisher, messages, sequence);
    while (received.load(std::memory_order_acquire) != sequence)
      std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(messages.size()));
}
BENCHMARK(BM_ParameterBusOnlyBaseline)->Unit(benchmark::kMillisecond)->UseRealTime();

// (b) A sorted snapshot of one connection with 10,000 parameters.
void BM_ParameterCacheSortedSnapshot(benchmark::State& state)
{
  TSimpleMQBus bus;
  TParameterCache cache(bus);
  for (int i = 0; i < SnapshotParameters; ++i)
    cache.UpdateParameterState(TParameterStateChangeMessage("Desk", ParameterID(i), IntegerState(i, i + 1)));
  for (auto _ : state)
    benchmark::DoNotOptimize(cache.GetParameterCache("Desk"));
  state.SetItemsProcessed(state.iterations() * SnapshotParameters);
}
BENCHMARK(BM_ParameterCacheSortedSnapshot)->Unit(benchmark::kMillisecond);

// Baseline for (b): a plain copy of the same 10,000 records, unsorted and unlocked.
void BM_ParameterRecordCopyBaseline(benchmark::State& state)
{
  std::vector<TParameterCacheItem> items(SnapshotParameters);
  for (int i = 0; i < SnapshotParameters; ++i) {
    items[i].Info = TParameterInfo::CreateForDynamic(ParameterID(i));
    items[i].State = IntegerState(i, i + 1);
  }
  for (auto _ : state) {
    auto copy = items;
    benchmark::DoNotOptimize(copy);
  }
  state.SetItemsProcessed(state.iterations() * SnapshotParameters);
}
BENCHMARK(BM_ParameterRecordCopyBaseline)->Unit(benchmark::kMillisecond);

// (c) Heap bytes per cached parameter: an integer parameter with a 20-character path, reported by
// state messages only, and one described by a static list with a caption.
void BM_ParameterCacheBytes(benchmark::State& state)
{
  const bool described = state.range(0) != 0;
  for (auto _ : state) {
    TSimpleMQBus bus;
    auto cache = std::make_unique<TParameterCache>(bus);
    const size_t before = HeapInUse();
    for (int c = 0; c < ConnectionCount; ++c) {
      const auto connection = ConnectionID(c);
      if (described) {
        std::vector<TParameterInfo> list;
        for (int p = 0; p < ParametersPerConnection; ++p)
          list.emplace_back(ParameterID(p), "Level", "", TParameterValueDefinition::NewInteger(),
                            TParameterFlags{TParameterFlag::tsCanRead, TParameterFlag::tsCanWrite});
        cache->SetStaticParameters(connection, list);
      }
      for (int p = 0; p < ParametersPerConnection; ++p)
        cache->UpdateParameterState(TParameterStateChangeMessage(connection, ParameterID(p), IntegerState(p, p + 1)));
    }
    const size_t after = HeapInUse();
    state.counters["bytes_per_parameter"] =
        static_cast<double>(after - before) / (ConnectionCount * ParametersPerConnection);
  }
}
BENCHMARK(BM_ParameterCacheBytes)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

// Baseline for (c): the straightforward layout, one full record per path in nested maps keyed by
// std::string, and a dictionary of every path's caption.
void BM_ParameterNaiveBytesBaseline(benchmark::State& state)
{
  for (auto _ : state) {
    std::unordered_map<std::string, std::unordered_map<std::string, TParameterCacheItem>> tables;
    std::unordered_map<std::string, std::string> captions;
    const size_t before = HeapInUse();
    for (int c = 0; c < ConnectionCount; ++c) {
      const auto connection = ConnectionID(c);
      auto& table = tables[connection];
      for (int p = 0; p < ParametersPerConnection; ++p) {
        const auto id = ParameterID(p);
        auto& item = table[id];
        item.Info = TParameterInfo::CreateForDynamic(id);
        item.State = IntegerState(p, p + 1);
        captions[connection + "/" + id] = item.Info.GetSummary();
      }
    }
    const size_t after = HeapInUse();
    state.counters["bytes_per_parameter"] =
        static_cast<double>(after - before) / (ConnectionCount * ParametersPerConnection);
    benchmark::DoNotOptimize(tables);
  }
}
BENCHMARK(BM_ParameterNaiveBytesBaseline)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
