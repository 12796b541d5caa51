// An HTTP client connection in JSON mode polling the real test server on loopback: one poll of a
// 1 MB body of 10,000 leaves, from the GET until the parameter cache holds the state of the last
// leaf. The first poll is made by a connection that has published nothing yet (so every leaf is
// new); the steady poll by one connection that polls two bodies in turn, each leaf of one differing
// from the other's (so every leaf changes). Beside them, in the same run, parsing the same body
// alone (the baseline) and fetching it alone.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <thread>

#include "Classes/IdHTTPEx.h"
#include "Classes/ParameterCache.h"
#include "Classes/SimpleMQBus.h"
#include "Fixtures/HTTPTestServer.h"
#include "Protocols/HTTP/HTTPClientConnection.h"

namespace {

constexpr int Channels = 1000;  // ten leaves each
const std::string LastLeaf = "data/ch" + std::to_string(Channels - 1) + "/note";

// A studio status document: per channel a label, numbers, flags and texts, about 100 bytes a leaf.
// Every leaf of variant 1 differs from the same leaf of variant 0.
std::string StatusBody(int iVariant = 0)
{
  // Long texts, as devices give them.
  const auto text = [iVariant](const std::string& iStart, int iChannel) {
    return "\"" + iStart + " " + std::to_string(iChannel) + (iVariant ? " (changed)" : "") +
           " - studio A, presenter desk, left position, cardioid capsule; routed through the main router, primary path;"
           " monitored on the talkback bus, with the backup path through the second router standing by\"";
  };
  const auto flag = [iVariant](bool iSet) { return iSet != (iVariant != 0) ? "true" : "false"; };
  std::string body = "{";
  for (int channel = 0; channel < Channels; ++channel) {
    body += (channel ? ",\"ch" : "\"ch") + std::to_string(channel) + "\":{" + "\"label\":" + text("Microphone", channel) +
            ",\"level\":-" + std::to_string(channel % 60 + iVariant) + ".25" +
            ",\"gain\":" + std::to_string(channel % 40 + iVariant) + ",\"mute\":" + flag(channel % 2) +
            ",\"onAir\":" + flag(channel % 3) + ",\"source\":" + text("Stagebox input", channel) + ",\"peak\":-" +
            std::to_string(channel % 20 + iVariant) + ".5" + ",\"id\":" + std::to_string(100000 + channel + iVariant) +
            ",\"group\":" + text("On-air group", channel % 8) + ",\"note\":" + text("No remarks for channel", channel) +
            "}";
  }
  return body + "}";
}

struct PollBed {
  HTTPTestServer Server;
  TSimpleMQBus Bus;
  TParameterCache Cache{Bus};
  THTTPClientConnectionConfigData Config;
  std::string Body = StatusBody();
  std::string ChangedBody = StatusBody(1);

  PollBed()
  {
    Server.Route("/status.json", THTTPTestRoute(Body));
    Config.ID = "http-1";
    Config.URL = Server.URL("/status.json");
    Config.PollingEnabled = false;
    Config.ParseMode = THTTPClientParseMode::pmJSON;
  }
};

PollBed& Bed()
{
  static PollBed bed;
  return bed;
}

class TPollingConnection final : public THTTPClientConnection {
public:
  using THTTPClientConnection::Poll;
  using THTTPClientConnection::THTTPClientConnection;
};

void SetBodyCounters(benchmark::State& state)
{
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Bed().Body.size()));
  state.counters["body_bytes"] = static_cast<double>(Bed().Body.size());
}

void BM_HTTPClientParseAlone(benchmark::State& state)
{
  for (auto _ : state)
    benchmark::DoNotOptimize(ParsePersistentJSON(Bed().Body));
  SetBodyCounters(state);
}
BENCHMARK(BM_HTTPClientParseAlone)->Unit(benchmark::kMillisecond);

void BM_HTTPClientFetchAlone(benchmark::State& state)
{
  for (auto _ : state)
    benchmark::DoNotOptimize(TIdHTTPEx(TIdHTTPEx::DefaultReadTimeout, true).Get(Bed().Config.URL));
  SetBodyCounters(state);
}
BENCHMARK(BM_HTTPClientFetchAlone)->Unit(benchmark::kMillisecond);

// Polls once and waits until the cache holds the last leaf's state of this poll.
void PollIntoTheCache(TPollingConnection& ioConnection)
{
  const int64_t before = NextParameterSequence();
  ioConnection.Poll();
  for (TParameterState last; !Bed().Cache.TryGetParameterState("http-1", LastLeaf, last) || last.UpdateSeq < before;)
    std::this_thread::yield();
}

void BM_HTTPClientPollIntoTheCache(benchmark::State& state)
{
  PollBed& bed = Bed();
  bed.Server.Route("/status.json", THTTPTestRoute(bed.Body));
  for (auto _ : state) {
    state.PauseTiming();
    auto connection = std::make_unique<TPollingConnection>(TConnectionContext{&bed.Bus, &bed.Cache}, bed.Config);
    connection->Start();
    state.ResumeTiming();

    PollIntoTheCache(*connection);

    state.PauseTiming();
    connection->Stop();
    connection.reset();
    state.ResumeTiming();
  }
  SetBodyCounters(state);
}
BENCHMARK(BM_HTTPClientPollIntoTheCache)->Unit(benchmark::kMillisecond);

// Every leaf changed since the connection's last poll.
void BM_HTTPClientSteadyPollIntoTheCache(benchmark::State& state)
{
  PollBed& bed = Bed();
  TPollingConnection connection(TConnectionContext{&bed.Bus, &bed.Cache}, bed.Config);
  connection.Start();
  bed.Server.Route("/status.json", THTTPTestRoute(bed.ChangedBody));
  PollIntoTheCache(connection);
  int polls = 0;
  for (auto _ : state) {
    state.PauseTiming();
    bed.Server.Route("/status.json", THTTPTestRoute(++polls % 2 ? bed.Body : bed.ChangedBody));
    state.ResumeTiming();

    PollIntoTheCache(connection);
  }
  connection.Stop();
  SetBodyCounters(state);
}
BENCHMARK(BM_HTTPClientSteadyPollIntoTheCache)->Unit(benchmark::kMillisecond);

}  // namespace
