#include "Protocols/MQTT/MQTTConnection.h"

#include "Classes/FakeConnection.h"
#include "CredentialKeyScope.h"
#include "Fixtures/MQTTTestPeer.h"
#include "Fixtures/MosquittoBroker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

template <class TCondition>
bool WaitUntil(TCondition iCondition)
{
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!iCondition()) {
    if (std::chrono::steady_clock::now() > deadline)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

struct MQTTBed {
  CredentialKeyScope Keys;
  MosquittoBroker Broker;
  TConnectionTestBed Bed;
  TMQTTConnectionConfigData Config;
  std::unique_ptr<TMQTTConnection> Connection;

  explicit MQTTBed(const TMosquittoBrokerOptions& iOptions = {}) : Broker(iOptions)
  {
    Config.ID = "mqtt-1";
    Config.Host = "127.0.0.1";
    Config.Port = Broker.Port();
  }
  ~MQTTBed() { StopConnection(); }

  void Start(size_t iDynamicParameterLimit = TMQTTConnection::DynamicParameterLimit)
  {
    Bed.Cache.SetStaticParameters(Config.ID, Config.EnumerateParameters());  // as the engine does
    Connection = std::make_unique<TMQTTConnection>(Bed.Context(), Config);
    Connection->SetReconnectInterval(100);
    Connection->SetDynamicParameterLimit(iDynamicParameterLimit);
    Connection->Start();
  }
  void StopConnection()
  {
    if (Connection)
      Connection->Stop();
    Connection.reset();
  }
  size_t LogCount(const std::string& iText)
  {
    const auto logs = Bed.Recorder.Logs();
    return static_cast<size_t>(
        std::count_if(logs.begin(), logs.end(), [&](const TLogMessage& iLog) { return iLog.Text == iText; }));
  }
  bool WaitForLogCount(const std::string& iText, size_t iCount)
  {
    return WaitUntil([&] { return LogCount(iText) >= iCount; });
  }
  std::string Value(const std::string& iParameter)
  {
    TParameterState state;
    return Bed.Cache.TryGetParameterState(Config.ID, iParameter, state) ? state.CurrentValue.ToCaption() : "(none)";
  }
  bool WaitForValue(const std::string& iParameter, const std::string& iValue)
  {
    return WaitUntil([&] { return Value(iParameter) == iValue; });
  }
  void Set(const std::string& iParameter, const std::string& iValue)
  {
    Bed.RequestSet(Config.ID, iParameter, TParameterValue(iValue));
  }
};

}  // namespace

TEST(MQTTConnection, MessagesBecomeDeclaredOrNewParametersAndPayloadsAreReadAsUTF8)
{
  MQTTBed bed;
  {
    // Retained, so they reach the connection as soon as it subscribes.
    MQTTTestPeer peer(bed.Broker.Port());
    peer.Publish("studio/on-air", "\xC3\xA4", true);
    peer.Publish("studio/4/level", "-12", true);
    peer.Publish("studio/other", "not subscribed", true);
  }
  bed.Config.SubscribedTopics = {"studio/+/level", "", "studio/on-air"};
  bed.Config.PublishedTopics = {"studio/on-air", "studio/cmd"};
  bed.Start();
  ASSERT_TRUE(bed.WaitForValue("studio/on-air", "\u00E4"));
  ASSERT_TRUE(bed.WaitForValue("studio/4/level", "-12"));
  EXPECT_EQ(bed.Connection->State(), TConnectionSubState::cssConnected);
  EXPECT_EQ(bed.Value("studio/other"), "(none)");

  TParameterCacheItem item;
  ASSERT_TRUE(bed.Bed.Cache.TryGetParameterCacheItem("mqtt-1", "studio/4/level", item));
  EXPECT_TRUE(item.IsDynamic);
  EXPECT_EQ(item.State.CurrentValue.ValueType, TParameterValueType::pvtString);
  ASSERT_TRUE(bed.Bed.Cache.TryGetParameterCacheItem("mqtt-1", "studio/on-air", item));
  EXPECT_FALSE(item.IsDynamic);
  EXPECT_TRUE(item.Info.Flags.Contains(TParameterFlag::tsCanWrite));
  EXPECT_TRUE(bed.Bed.Recorder.WaitForLog("MQTT client connecting"));
  EXPECT_TRUE(bed.Bed.Recorder.WaitForLog("MQTT client connected"));
}

TEST(MQTTConnection, EachClientStatusIsLoggedWithItsTextAndSetsTheLinkState)
{
  using enum TMQTTConnectionStatus;
  struct Case {
    TMQTTConnectionStatus Status;
    TLogLevel Level;
    const char* Text;
  };
  const Case cases[] = {
      {csConnecting, TLogLevel::llInfo, "MQTT client connecting"},
      {csConnected, TLogLevel::llInfo, "MQTT client connected"},
      {csConnectionLost, TLogLevel::llError, "MQTT client connection lost"},
      {csReconnecting, TLogLevel::llInfo, "MQTT client reconnecting"},
      {csRefusedProtocolVersion, TLogLevel::llError, "MQTT client connection failed: Invalid protocol version"},
      {csRefusedIdentifier, TLogLevel::llError, "MQTT client connection failed: Invalid identifier"},
      {csRefusedServerUnavailable, TLogLevel::llError, "MQTT client connection failed: Server unavailable"},
      {csRefusedCredentials, TLogLevel::llError, "MQTT client connection failed: Invalid credentials"},
      {csConnected, TLogLevel::llInfo, "MQTT client connected"},
      {csRefusedNotAuthorized, TLogLevel::llError, "MQTT client connection failed: Client not authorized"},
      {csConnected, TLogLevel::llInfo, "MQTT client connected"},
      {csNotConnected, TLogLevel::llError, "MQTT client disconnected"},
  };
  MQTTBed bed;
  bed.Connection = std::make_unique<TMQTTConnection>(bed.Bed.Context(), bed.Config);
  EXPECT_EQ(bed.Connection->State(), TConnectionSubState::cssNotConnected);
  EXPECT_TRUE(bed.Bed.Recorder.SubStates().empty());  // set from the start, without a message
  for (const Case& c : cases) {
    const size_t before = bed.Bed.Recorder.Logs().size();
    bed.Connection->ClientConnectedStatusChanged(c.Status == csConnected, c.Status);
    ASSERT_TRUE(WaitUntil([&] { return bed.Bed.Recorder.Logs().size() > before; })) << c.Text;
    const TLogMessage log = bed.Bed.Recorder.Logs().back();
    EXPECT_EQ(log.Text, c.Text);
    EXPECT_EQ(log.Level, c.Level) << c.Text;
    EXPECT_EQ(bed.Connection->State(), c.Status == csConnected ? TConnectionSubState::cssConnected
                                                                : TConnectionSubState::cssNotConnected)
        << c.Text;
  }
}

TEST(MQTTConnection, MalformedUTF8BecomesTheReplacementCharacter)
{
  MQTTBed bed;
  bed.Connection = std::make_unique<TMQTTConnection>(bed.Bed.Context(), bed.Config);
  struct Case {
    std::string Payload;
    std::string Text;
  };
  const Case cases[] = {
      {"\xC3\xA4", "\u00E4"},
      {"a\xC3", "a\uFFFD"},
      {"\xFF\xFEx", "\uFFFD\uFFFDx"},
      {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},  // a surrogate
      {"", ""},
      {std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const Case& c : cases) {
    const size_t before = bed.Bed.Recorder.States().size();
    bed.Connection->ClientPublishReceived("t", c.Payload);
    ASSERT_TRUE(bed.Bed.Recorder.WaitForStates(before + 1));
    EXPECT_EQ(bed.Bed.Recorder.States().back().State.CurrentValue.AsString(), c.Text);
  }
}

TEST(MQTTConnection, SetRequestsArePublishedOnlyToAllowedTopics)
{
  struct Case {
    bool AllowAnyPublish;
    std::string Parameter;
    bool Published;
  };
  const Case cases[] = {
      {false, "Studio/CMD", true},  // the list ignores letter case
      {false, "studio/on-air", true},
      {false, "a/b", false},
      {false, "studio/+/level", false},
      {true, "a/#", false},
      {true, "a/+", false},
      {true, "a/b", true},
      {true, "Studio/CMD", true},
  };
  MQTTBed bed;
  bed.Config.PublishedTopics = {"studio/cmd", "studio/on-air", "studio/+/level", "end"};
  MQTTTestPeer peer(bed.Broker.Port(), {"#"});
  for (const bool allowAny : {false, true}) {
    bed.Config.AllowAnyPublish = allowAny;
    bed.Start();
    ASSERT_TRUE(bed.WaitForLogCount("MQTT client connected", allowAny ? 2 : 1));
    std::vector<MQTTTestPeer::TMessage> expected = peer.Messages();
    for (const Case& c : cases)
      if (c.AllowAnyPublish == allowAny) {
        bed.Set(c.Parameter, "value of " + c.Parameter);
        if (c.Published)
          expected.emplace_back(c.Parameter, "value of " + c.Parameter);
      }
    // Requests are carried out in order: once the last one arrived, every earlier one was done.
    bed.Set("end", "1");
    expected.emplace_back("end", "1");
    EXPECT_EQ(peer.WaitForMessages(expected.size()), expected);
    bed.StopConnection();
  }
  // A published request is echoed with the requested value.
  EXPECT_TRUE(bed.WaitForValue("Studio/CMD", "value of Studio/CMD"));
}

TEST(MQTTConnection, ReconnectsAfterABrokerRestartAndDropsSetRequestsMeanwhile)
{
  MQTTBed bed;
  bed.Config.SubscribedTopics = {"studio/on-air"};
  bed.Config.PublishedTopics = {"studio/cmd"};
  bed.Start();
  ASSERT_TRUE(bed.WaitForLogCount("MQTT client connected", 1));

  bed.Broker.Stop();
  ASSERT_TRUE(bed.WaitForLogCount("MQTT client connection lost", 1));
  EXPECT_TRUE(WaitUntil([&] { return bed.Connection->State() == TConnectionSubState::cssNotConnected; }));
  bed.Set("studio/cmd", "while disconnected");
  // Retried while the broker is away.
  EXPECT_TRUE(bed.WaitForLogCount("MQTT client disconnected", 2));
  EXPECT_TRUE(bed.WaitForLogCount("MQTT client reconnecting", 1));

  bed.Broker.Start();
  MQTTTestPeer peer(bed.Broker.Port(), {"studio/cmd"});
  ASSERT_TRUE(bed.WaitForLogCount("MQTT client connected", 2));
  EXPECT_TRUE(WaitUntil([&] { return bed.Connection->State() == TConnectionSubState::cssConnected; }));
  peer.Publish("studio/on-air", "after restart", true);  // the subscription is made anew
  EXPECT_TRUE(bed.WaitForValue("studio/on-air", "after restart"));
  bed.Set("studio/cmd", "after restart");
  EXPECT_EQ(peer.WaitForMessages(1), (std::vector<MQTTTestPeer::TMessage>{{"studio/cmd", "after restart"}}));
  EXPECT_TRUE(bed.WaitForValue("studio/cmd", "after restart"));  // the echo
}

TEST(MQTTConnection, AWrongPasswordIsRefusedAndTriedAgain)
{
  MQTTBed bed(TMosquittoBrokerOptions::WithUser("hub", "right"));
  bed.Config.User = "hub";
  bed.Config.Password = TProtectedCredential::FromPlain("wrong");
  bed.Start();
  EXPECT_TRUE(bed.WaitForLogCount("MQTT client connection failed: Client not authorized", 2));
  EXPECT_EQ(bed.Connection->State(), TConnectionSubState::cssNotConnected);
  for (const TLogMessage& log : bed.Bed.Recorder.Logs())
    EXPECT_EQ(log.Text.find("wrong"), std::string::npos) << log.Text;

  bed.StopConnection();
  bed.Config.Password = TProtectedCredential::FromPlain("right");
  bed.Start();
  EXPECT_TRUE(bed.WaitForLogCount("MQTT client connected", 1));
}

TEST(MQTTConnection, NewTopicsBeyondTheLimitAreDroppedAndLoggedOnce)
{
  MQTTBed bed;
  MQTTTestPeer peer(bed.Broker.Port());
  // The wildcard is subscribed before "ready", so the retained "ready" shows it is in force.
  peer.Publish("ready", "1", true);
  bed.Config.SubscribedTopics = {"dyn/#", "ready"};
  bed.Start(2);
  ASSERT_TRUE(bed.WaitForValue("ready", "1"));
  for (const char* topic : {"dyn/1", "dyn/2", "dyn/3", "dyn/4", "dyn/1", "dyn/5"})
    peer.Publish(topic, topic);
  peer.Publish("ready", "2");
  ASSERT_TRUE(bed.WaitForValue("ready", "2"));
  EXPECT_EQ(bed.Value("dyn/1"), "dyn/1");
  EXPECT_EQ(bed.Value("dyn/2"), "dyn/2");
  EXPECT_EQ(bed.Value("dyn/3"), "(none)");
  EXPECT_EQ(bed.Value("dyn/5"), "(none)");
  const std::string limitReached = "Parameter limit of 2 parameters reached: further parameters are dropped";
  EXPECT_TRUE(bed.WaitForLogCount(limitReached, 1));
  EXPECT_EQ(bed.LogCount(limitReached), 1u);
}

// A payload beyond 16 MiB is dropped with one log line however often it comes; one of 16 MiB is
// taken. A stop while such packets arrive ends within its bound.
TEST(MQTTConnection, PayloadsBeyondTheLimitAreDroppedWithOneLogLine)
{
  MQTTBed bed;
  MQTTTestPeer peer(bed.Broker.Port());
  // Both filters are subscribed before "ready", so the retained "ready" shows they are in force.
  peer.Publish("ready", "0", true);
  bed.Config.SubscribedTopics = {"big/#", "ready"};
  bed.Start();
  ASSERT_TRUE(bed.WaitForValue("ready", "0"));

  const std::string tooLarge(TMQTTConnection::MaxPayloadSize + 1, 'x');
  peer.Publish("big/1", tooLarge);
  peer.Publish("big/1", tooLarge);
  peer.Publish("ready", "1");
  ASSERT_TRUE(bed.WaitForValue("ready", "1"));
  EXPECT_EQ(bed.Value("big/1"), "(none)");
  const auto dropped = [&] {
    const auto logs = bed.Bed.Recorder.Logs();
    return std::count_if(logs.begin(), logs.end(),
                         [](const TLogMessage& iLog) { return iLog.Text.starts_with("MQTT payload too large: "); });
  };
  EXPECT_EQ(dropped(), 1);
  EXPECT_EQ(bed.LogCount("MQTT payload too large: the message of 16,777,217 bytes on \"big/1\" is dropped (at most "
                         "16,777,216 bytes)"),
            1u);

  peer.Publish("big/1", std::string(TMQTTConnection::MaxPayloadSize, 'y'));
  peer.Publish("ready", "2");
  ASSERT_TRUE(bed.WaitForValue("ready", "2"));
  TParameterState state;
  ASSERT_TRUE(bed.Bed.Cache.TryGetParameterState("mqtt-1", "big/1", state));
  EXPECT_EQ(state.CurrentValue.ToString().size(), TMQTTConnection::MaxPayloadSize);

  for (int message = 0; message < 4; ++message)
    peer.Publish("big/1", tooLarge);
  const auto start = std::chrono::steady_clock::now();
  bed.StopConnection();
  // The stop targets 2 s; the bound leaves room for a loaded machine.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}
