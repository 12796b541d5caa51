// An Ember+ consumer connection against the fake provider on loopback. The enumeration walks a
// provider tree of 100 nodes with 100 parameters each, from link-up until every parameter's value
// is in the parameter cache. The flood sends 100,000 parameter value reports (one per S101 frame)
// as fast as the provider can and checks that every one reached the bus and the last of each
// parameter the cache; its counter is the rate in reports per second, to be read beside the DHD
// ECP level report flood and the codec's de-framing (EmberPlusBench.cpp) of the same run. The
// matrix benchmarks time a directory reply of a 20,000-target matrix, one message of many packets,
// from its first byte sent until every target's sources are in the cache, with the matrix as one
// text ("Simple") beside one parameter per target ("Expand", the baseline).

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "Classes/ParameterCache.h"
#include "Classes/SimpleMQBus.h"
#include "Classes/SimpleMQReceiver.h"
#include "Fixtures/FakeEmberPlusProvider.h"
#include "Protocols/EmberPlus/EmberPlusConsumerConnection.h"

namespace {

using TClock = std::chrono::steady_clock;
using namespace HandGlow;

// A connection linked to a fake provider whose tree has iNodes nodes "n<i>" of iParameters
// integer parameters "p<j>" (value j), with the bus and the cache the engine would give it.
struct ProviderBed {
  TSimpleMQBus Bus;
  TParameterCache Cache{Bus};
  FakeEmberPlusProvider Provider;
  TEmberPlusConsumerConnectionConfigData Config;
  std::unique_ptr<TEmberPlusConsumerConnection> Connection;
  std::atomic<int> States = 0;
  TSimpleMQThreadReceiver Counter{Bus};
  const int Nodes;
  const int Parameters;

  ProviderBed(int iNodes, int iParameters) : Nodes(iNodes), Parameters(iParameters)
  {
    Config.ID = "ember-1";
    Config.Host = "127.0.0.1";
    Config.Port = Provider.Port();
    Counter.SubscribeData<TParameterStateChangeMessage>(
        [this](TSimpleMQReceiver&, const TParameterStateChangeMessage&) { States.fetch_add(1); });
    Bytes nodes;
    for (int node = 1; node <= Nodes; ++node) {
      nodes = Cat({nodes, Member(0, Tlv(0x63, {Member(0, Int(node)), Contents({Member(0, Utf8("n" + std::to_string(node)))})}))});
      Bytes parameters;
      for (int parameter = 1; parameter <= Parameters; ++parameter)
        parameters = Cat({parameters, Member(0, Tlv(0x61, {Member(0, Int(parameter)),
                                                            Contents({Member(0, Utf8("p" + std::to_string(parameter))),
                                                                      Member(2, Int(parameter)), Member(5, Int(3))})}))});
      Provider.SetDirectory({node}, Tlv(0x60, {Tlv(0x6B, {Member(0, Tlv(0x63, {Member(0, Int(node)),
                                                                                Member(2, Tlv(0x64, parameters))}))})}));
    }
    Provider.SetDirectory({}, Tlv(0x60, {Tlv(0x6B, nodes)}));
  }
  ~ProviderBed()
  {
    if (Connection)
      Connection->Stop();
  }

  // Starts the connection and answers every directory request.
  void Enumerate()
  {
    Connection = std::make_unique<TEmberPlusConsumerConnection>(TConnectionContext{&Bus, &Cache}, Config);
    Connection->Start();
    Provider.Accept();
    for (int request = 0; request <= Nodes; ++request)
      Provider.ReadFrame();
  }

  bool CacheHolds(const std::string& iParameter, double iValue) const
  {
    TParameterState state;
    return Cache.TryGetParameterState("ember-1", iParameter, state) && state.ValueKnown &&
           state.CurrentValue.ToFloat() == iValue;
  }
  void WaitForCache(const std::string& iParameter, double iValue) const
  {
    while (!CacheHolds(iParameter, iValue))
      std::this_thread::yield();
  }
};

void BM_EmberPlusEnumeration10000Parameters(benchmark::State& state)
{
  for (auto _ : state) {
    ProviderBed bed(100, 100);
    const TClock::time_point start = TClock::now();
    bed.Enumerate();
    // The cache takes each parameter's declaration and value in the order they were published.
    bed.WaitForCache("n100/p100", 100);
    const std::chrono::duration<double> took = TClock::now() - start;
    if (bed.Cache.GetParametersOfConnection("ember-1").size() != 10000 || !bed.CacheHolds("n1/p1", 1))
      state.SkipWithError("parameters missing from the cache");
    state.SetIterationTime(took.count());
  }
}
BENCHMARK(BM_EmberPlusEnumeration10000Parameters)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_EmberPlusValueReportFlood(benchmark::State& state)
{
  constexpr int Reports = 100000;
  constexpr int Parameters = 250;
  for (auto _ : state) {
    ProviderBed bed(1, Parameters);
    bed.Enumerate();
    bed.WaitForCache("n1/p" + std::to_string(Parameters), Parameters);
    const int enumerated = Parameters;  // one state each
    Bytes flood;
    flood.reserve(static_cast<size_t>(Reports) * 40);
    for (int i = 0; i < Reports; ++i) {
      const Bytes frame = Frame(Tlv(0x60, {Tlv(0x6B, {Member(0, Tlv(0x69, {Member(0, Oid({1, i % Parameters + 1})),
                                                                           Contents({Member(2, Int(i / Parameters))})}))})}));
      flood.insert(flood.end(), frame.begin(), frame.end());
    }

    const TClock::time_point start = TClock::now();
    bed.Provider.Send(flood);
    // The last report of every parameter carries the same value.
    const double last = (Reports - 1) / Parameters;
    for (int parameter = 1; parameter <= Parameters; ++parameter)
      bed.WaitForCache("n1/p" + std::to_string(parameter), last);
    const std::chrono::duration<double> took = TClock::now() - start;
    const TClock::time_point deadline = TClock::now() + std::chrono::seconds(10);
    while (bed.States.load() < enumerated + Reports && TClock::now() < deadline)
      std::this_thread::yield();
    if (bed.States.load() != enumerated + Reports)
      state.SkipWithError("reports lost or doubled");
    state.SetIterationTime(took.count());
    state.counters["reports_per_s"] = Reports / took.count();
  }
}
BENCHMARK(BM_EmberPlusValueReportFlood)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// A connection in the given matrix mode linked to a provider whose node 1 "router" holds matrix 1
// "matrix" of iTargets targets, target t connected to source t % 100 + 1.
struct MatrixBed {
  TSimpleMQBus Bus;
  TParameterCache Cache{Bus};
  FakeEmberPlusProvider Provider;
  TEmberPlusConsumerConnectionConfigData Config;
  std::unique_ptr<TEmberPlusConsumerConnection> Connection;
  const int Targets;

  MatrixBed(int iTargets, TEmberPlusMatrixSupport iSupport) : Targets(iTargets)
  {
    Config.ID = "ember-1";
    Config.Host = "127.0.0.1";
    Config.Port = Provider.Port();
    Config.MatrixSupport = iSupport;
    Provider.SetDirectory({}, Root({Tlv(0x63, {Member(0, Int(1)), Contents({Member(0, Utf8("router"))})})}));
    Provider.SetDirectory({1}, Root({Tlv(0x71, {Member(0, Oid({1, 1})),
                                                Contents({Member(0, Utf8("matrix")), Member(2, Int(0)),
                                                          Member(4, Int(Targets)), Member(5, Int(100))})})}));
  }
  ~MatrixBed()
  {
    if (Connection)
      Connection->Stop();
  }

  static int SourceOf(int iTarget) { return iTarget % 100 + 1; }

  // Starts the connection and answers the directory requests up to the matrix's own.
  void EnumerateUpToMatrix()
  {
    Connection = std::make_unique<TEmberPlusConsumerConnection>(TConnectionContext{&Bus, &Cache}, Config);
    Connection->Start();
    Provider.Accept();
    Provider.ReadFrame();
    Provider.ReadFrame();
    Provider.ReadFrame(false);  // the matrix's directory: answered by the timed reply
  }

  Bytes MatrixReply() const
  {
    Bytes connections;
    for (int target = 1; target <= Targets; ++target) {
      const Bytes connection = Member(0, Tlv(0x70, {Member(0, Int(target)), Member(1, Oid({SourceOf(target)}))}));
      connections.insert(connections.end(), connection.begin(), connection.end());
    }
    return Frames(Root({Tlv(0x71, {Member(0, Oid({1, 1})), Member(5, Tlv(0x30, connections))})}));
  }

  // What the cache must hold once the reply is taken: the whole text, or the last target's sources.
  std::pair<std::string, std::string> LastState() const
  {
    if (Config.MatrixSupport == TEmberPlusMatrixSupport::msExpand)
      return {"router/matrix/" + std::to_string(Targets), std::to_string(SourceOf(Targets))};
    std::string text;
    for (int target = 1; target <= Targets; ++target)
      text.append(target == 1 ? "" : " ").append(std::to_string(target) + ":" + std::to_string(SourceOf(target)));
    return {"router/matrix", text};
  }

  bool WaitForCache(const std::string& iParameter, const std::string& iText) const
  {
    const TClock::time_point deadline = TClock::now() + std::chrono::seconds(120);
    TParameterState state;
    while (!Cache.TryGetParameterState("ember-1", iParameter, state) || state.CurrentValue.ToString() != iText) {
      if (TClock::now() > deadline)
        return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
};

void BM_EmberPlusMatrix20000Targets(benchmark::State& state, TEmberPlusMatrixSupport iSupport)
{
  for (auto _ : state) {
    MatrixBed bed(20000, iSupport);
    bed.EnumerateUpToMatrix();
    const Bytes reply = bed.MatrixReply();
    const auto [parameter, text] = bed.LastState();
    const TClock::time_point start = TClock::now();
    bed.Provider.Send(reply);
    if (!bed.WaitForCache(parameter, text))
      state.SkipWithError("the matrix did not reach the cache");
    const std::chrono::duration<double> took = TClock::now() - start;
    state.SetIterationTime(took.count());
  }
}
BENCHMARK_CAPTURE(BM_EmberPlusMatrix20000Targets, Simple, TEmberPlusMatrixSupport::msSimple)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EmberPlusMatrix20000Targets, Expand, TEmberPlusMatrixSupport::msExpand)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace
