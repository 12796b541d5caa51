#include "Classes/Engine.h"
#include "Classes/SimpleMQReceiver.h"
#include "Classes/ThreadNames.h"
#include "CredentialKeyScope.h"
#include "Fixtures/HostilePeer.h"
#include "Protocols/BuiltinConnectionTypes.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <ostream>
#include <future>
#include <string>
#include <thread>

// Every network connection type, started by the engine from a configuration file against a peer
// that misbehaves while set requests pile up, stops within 10 s (the code is built for 2 s; the
// times stand in bench/README.md) and leaves none of its threads behind.

namespace {

using namespace std::chrono_literals;

constexpr auto StopBound = 10s;
// Long enough for the set requests to fill what the link takes, shorter than any time-out of the
// code's own that would end the wait anyway.
constexpr auto MisbehaveTime = 1500ms;
constexpr int SetRequestCount = 2000;

struct TStopCase {
  const char* Name;
  const char* Type;
  // The configuration's members besides "Type" and "ID"; "%PORT%" stands for the peer's port.
  const char* Settings;
  const char* Parameter;  // of the set requests
  size_t ValueSize;       // of their text values
  bool SpeaksHTTP;        // the peer's prologue is an HTTP answer header
};

constexpr TStopCase NetworkTypes[] = {
    {"DHDECP", "DHDECP", R"("Host": "127.0.0.1", "Port": %PORT%)", "logic/1", 1, false},
    {"DHD2200", "DHD2200", R"("Host": "127.0.0.1", "Port": %PORT%)", "fader/1/on", 1, false},
    {"EmberPlus", "EmberPlusConsumer", R"("Host": "127.0.0.1", "Port": %PORT%)", "router/matrix", 1, false},
    {"LWRP", "LWRP", R"("Host": "127.0.0.1", "Port": %PORT%)", "source/1/name", 8000, false},
    {"BladeACI", "BladeACI", R"("Host": "127.0.0.1", "Port": %PORT%)", "salvo/1", 1, false},
    {"Barionet", "Barionet", R"("Host": "127.0.0.1", "Port": %PORT%)", "raw/1", 1, false},
    {"ProntoNet", "ProntoNetControl", R"("Host": "127.0.0.1", "Port": %PORT%, "PollInterval": 0)",
     "line/1/outgoing/number", 1, false},
    {"IkusNet", "IkusNet", R"("Host": "127.0.0.1", "Port": %PORT%, "PollInterval": 0)", "codec/1/outgoing/number", 1,
     false},
    {"MQTT", "MQTT", R"("Host": "127.0.0.1", "Port": %PORT%, "PublishedTopics": ["studio/cmd"])", "studio/cmd", 8000,
     false},
    {"HTTPClient", "HTTPClient", R"("URL": "http://127.0.0.1:%PORT%/state", "PollingInterval": 0)", "poll", 1, true},
    {"DHDREST", "DHDREST", R"("Host": "127.0.0.1", "Port": %PORT%)", "channel/1/label", 1, true},
};

constexpr THostileBehaviour Behaviours[] = {THostileBehaviour::NeverReads, THostileBehaviour::Trickles,
                                            THostileBehaviour::EndlessBody, THostileBehaviour::Vanishes};

const char* BehaviourName(THostileBehaviour iBehaviour)
{
  switch (iBehaviour) {
  case THostileBehaviour::NeverReads:
    return "NeverReads";
  case THostileBehaviour::Trickles:
    return "Trickles";
  case THostileBehaviour::EndlessBody:
    return "EndlessBody";
  case THostileBehaviour::Vanishes:
    break;
  }
  return "Vanishes";
}

std::string WithPort(std::string iSettings, int iPort)
{
  const std::string placeholder = "%PORT%";
  for (size_t at; (at = iSettings.find(placeholder)) != std::string::npos;)
    iSettings.replace(at, placeholder.size(), std::to_string(iPort));
  return iSettings;
}

// How long iWork took; a stop that does not end cannot be left running under the test's objects,
// so the process ends with the failure.
std::chrono::milliseconds TimeBounded(const std::function<void()>& iWork, const std::string& iWhat)
{
  const auto start = std::chrono::steady_clock::now();
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> ended = done->get_future();
  std::thread([iWork, done] {
    iWork();
    done->set_value();
  }).detach();
  if (ended.wait_for(StopBound) != std::future_status::ready) {
    ADD_FAILURE() << iWhat << " did not end within " << StopBound.count() << " s";
    std::fflush(stdout);
    std::_Exit(EXIT_FAILURE);
  }
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
}

size_t ThreadsNaming(const std::string& iConnectionID)
{
  size_t count = 0;
  for (const auto& [id, name] : ThreadNameTable())
    count += name.find(iConnectionID) != std::string::npos;
  return count;
}

void PrintTo(const TStopCase& iCase, std::ostream* oStream)
{
  *oStream << iCase.Name;
}

using TStopRow = std::tuple<TStopCase, THostileBehaviour>;

class ConnectionStop : public testing::TestWithParam<TStopRow> {};

TEST_P(ConnectionStop, EndsWithinTheBoundWhateverThePeerDoes)
{
  const auto& [type, behaviour] = GetParam();
  RegisterBuiltinConnectionTypes();
  const CredentialKeyScope keys;
  HostilePeer peer(behaviour, type.SpeaksHTTP ? HostilePeer::HTTPAnswerHeader : "");
  TempFolder folder;
  const std::string id = "hostile-1";
  std::ofstream(folder.Path() / "config.json") << R"({"Connections": [{"Type": ")" << type.Type << R"(", "ID": ")"
                                               << id << R"(", )" << WithPort(type.Settings, peer.Port()) << "}]}";

  TEngine engine(folder.Path().string() + "/");
  engine.Initialize();
  engine.StartEnabledConnections();
  ASSERT_EQ(engine.GetConnectionState(id).State, TConnectionState::csRunning);

  TSimpleMQThreadReceiver panel(engine.MessageBus());
  const TParameterValue value(std::string(type.ValueSize, 'a'));
  for (int request = 0; request < SetRequestCount; ++request)
    panel.PublishData(TSetParameterValueMessage(id, type.Parameter, value, ""));
  ASSERT_TRUE(peer.WaitForConnection());
  std::this_thread::sleep_for(MisbehaveTime);

  const auto took = TimeBounded([&engine] { engine.Finalize(); }, "The stop");
  RecordProperty("StopMilliseconds", static_cast<int>(took.count()));
  std::printf("stop of %s against a peer that %s: %lld ms\n", type.Name, BehaviourName(behaviour),
              static_cast<long long>(took.count()));
  EXPECT_EQ(ThreadsNaming(id), 0u);
}

INSTANTIATE_TEST_SUITE_P(EveryNetworkType, ConnectionStop,
                         testing::Combine(testing::ValuesIn(NetworkTypes), testing::ValuesIn(Behaviours)),
                         [](const testing::TestParamInfo<TStopRow>& iRow) {
                           return std::string(std::get<0>(iRow.param).Name) + "_" +
                                  BehaviourName(std::get<1>(iRow.param));
                         });

}  // namespace
