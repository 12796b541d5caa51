// An MQTT client connection against a real Mosquitto broker on loopback, with the bus and the
// parameter cache the engine gives it. The latency of a set request published on the bus until a
// second client subscribed to its topic has the message stands beside the bare libmosquitto
// publish-to-subscriber latency of the same run (median and 99th percentile in microseconds). The
// flood has a second client publish 100,000 messages (quality of service 0) to 250 subscribed
// topics; it ends when the cache holds the last value of every topic and checks that every message
// reached the bus. Its counter is the rate in messages per second, beside the same flood from one
// bare libmosquitto client to another.

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Classes/ParameterCache.h"
#include "Classes/SimpleMQBus.h"
#include "Classes/SimpleMQReceiver.h"
#include "Fixtures/MQTTTestPeer.h"
#include "Fixtures/MosquittoBroker.h"
#include "LatencyMeasure.h"
#include "Protocols/MQTT/MQTTConnection.h"

namespace {

using TClock = std::chrono::steady_clock;

constexpr int FloodMessages = 100000;
constexpr int FloodTopics = 250;

void WaitForCount(MQTTTestPeer& iPeer, size_t iCount)
{
  while (iPeer.Count() < iCount)
    std::this_thread::yield();
}

// A connection linked to the broker, subscribed to iSubscribed and allowed to publish to "cmd".
struct BrokerBed {
  MosquittoBroker Broker;
  TSimpleMQBus Bus;
  TParameterCache Cache{Bus};
  TSimpleMQThreadReceiver Publisher{Bus};
  TMQTTConnectionConfigData Config;
  std::unique_ptr<TMQTTConnection> Connection;

  explicit BrokerBed(std::vector<std::string> iSubscribed)
  {
    Config.ID = "mqtt-1";
    Config.Host = "127.0.0.1";
    Config.Port = Broker.Port();
    Config.SubscribedTopics = std::move(iSubscribed);
    Config.SubscribedTopics.push_back("ready");
    Config.PublishedTopics = {"cmd"};
    Cache.SetStaticParameters("mqtt-1", Config.EnumerateParameters());
    {
      MQTTTestPeer peer(Broker.Port());
      peer.Publish("ready", "1", true);  // arrives once every subscription is in force
    }
    Connection = std::make_unique<TMQTTConnection>(TConnectionContext{&Bus, &Cache}, Config);
    Connection->Start();
    WaitForCache("ready", "1");
  }
  ~BrokerBed() { Connection->Stop(); }

  bool CacheHolds(const std::string& iParameter, const std::string& iValue) const
  {
    TParameterState state;
    return Cache.TryGetParameterState("mqtt-1", iParameter, state) && state.ValueKnown &&
           state.CurrentValue.AsString() == iValue;
  }
  void WaitForCache(const std::string& iParameter, const std::string& iValue) const
  {
    while (!CacheHolds(iParameter, iValue))
      std::this_thread::yield();
  }
};

// The baseline: one client publishes through the broker to another, both straight on libmosquitto.
void BM_MQTTBarePublishToSubscriber(benchmark::State& state)
{
  MosquittoBroker broker;
  MQTTTestPeer subscriber(broker.Port(), {"cmd"});
  MQTTTestPeer publisher(broker.Port());
  MeasureLatencies(state, [&](int i) {
    publisher.Publish("cmd", std::to_string(i));
    WaitForCount(subscriber, static_cast<size_t>(i) + 1);
  });
}
BENCHMARK(BM_MQTTBarePublishToSubscriber)->UseManualTime()->Iterations(5000);

void BM_MQTTSetRequestToSubscriber(benchmark::State& state)
{
  BrokerBed bed({});
  MQTTTestPeer subscriber(bed.Broker.Port(), {"cmd"});
  MeasureLatencies(state, [&](int i) {
    bed.Publisher.PublishData(TSetParameterValueMessage("mqtt-1", "cmd", TParameterValue(std::to_string(i)), ""));
    WaitForCount(subscriber, static_cast<size_t>(i) + 1);
  });
}
BENCHMARK(BM_MQTTSetRequestToSubscriber)->UseManualTime()->Iterations(5000);

// The flood's baseline: the same messages from one libmosquitto client to another through the broker.
void BM_MQTTBareMessageFlood(benchmark::State& state)
{
  for (auto _ : state) {
    MosquittoBroker broker;
    MQTTTestPeer subscriber(broker.Port(), {"level/+"});
    MQTTTestPeer publisher(broker.Port());
    const TClock::time_point start = TClock::now();
    for (int i = 0; i < FloodMessages; ++i)
      publisher.Publish("level/" + std::to_string(i % FloodTopics + 1), std::to_string(i / FloodTopics));
    const TClock::time_point deadline = TClock::now() + std::chrono::seconds(60);
    while (subscriber.Count() < FloodMessages && TClock::now() < deadline)
      std::this_thread::yield();
    const std::chrono::duration<double> took = TClock::now() - start;
    if (subscriber.Count() != FloodMessages)
      state.SkipWithError("messages lost");
    state.SetIterationTime(took.count());
    state.counters["messages_per_s"] = FloodMessages / took.count();
  }
}
BENCHMARK(BM_MQTTBareMessageFlood)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_MQTTMessageFloodToCache(benchmark::State& state)
{
  std::vector<std::string> topics;
  for (int topic = 1; topic <= FloodTopics; ++topic)
    topics.push_back("level/" + std::to_string(topic));
  for (auto _ : state) {
    BrokerBed bed(topics);
    std::atomic<int> arrived = 0;
    TSimpleMQThreadReceiver counter(bed.Bus);
    counter.SubscribeData<TParameterStateChangeMessage>(
        [&](TSimpleMQReceiver&, const TParameterStateChangeMessage& iMessage) {
          if (iMessage.Parameter != "ready")
            arrived.fetch_add(1);
        });
    MQTTTestPeer publisher(bed.Broker.Port());

    const TClock::time_point start = TClock::now();
    for (int i = 0; i < FloodMessages; ++i)
      publisher.Publish(topics[static_cast<size_t>(i % FloodTopics)], std::to_string(i / FloodTopics));
    // The last message of every topic carries the same value.
    const std::string last = std::to_string((FloodMessages - 1) / FloodTopics);
    for (const std::string& topic : topics)
      bed.WaitForCache(topic, last);
    const std::chrono::duration<double> took = TClock::now() - start;
    const TClock::time_point deadline = TClock::now() + std::chrono::seconds(10);
    while (arrived.load() < FloodMessages && TClock::now() < deadline)
      std::this_thread::yield();
    if (arrived.load() != FloodMessages)
      state.SkipWithError("messages lost or doubled");
    state.SetIterationTime(took.count());
    state.counters["messages_per_s"] = FloodMessages / took.count();
  }
}
BENCHMARK(BM_MQTTMessageFloodToCache)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
