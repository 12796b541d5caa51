#include "Protocols/Prodys/ProntoNetControlConnection.h"

#include "Classes/FakeConnection.h"
#include "Classes/Tools.h"
#include "Fixtures/FakeProdysCodec.h"
#include "ParameterCacheWait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;
using TRequests = FakeProdysCodec::TRequests;

std::string Hex(const std::string& iBytes)
{
  std::string text;
  AppendHexBytes({reinterpret_cast<const uint8_t*>(iBytes.data()), iBytes.size()}, 0, -1, text);
  return text;
}

bool IsQuery(const FakeProdysCodec::TRequest& iRequest)
{
  return iRequest.Code == ProntoNetCodeLineStatus || iRequest.Code == ProntoNetCodeLineInformation;
}

struct ProntoNetControlConnectionTest : testing::Test {
  TConnectionTestBed Bed;
  FakeProdysCodec Codec{FakeProdysCodec::TDialect::ProntoNet};
  TProntoNetControlConnectionConfigData Config = [this] {
    TProntoNetControlConnectionConfigData config;
    config.ID = "pronto-1";
    config.Host = "127.0.0.1";
    config.Port = Codec.Port();
    return config;
  }();
  std::unique_ptr<TProntoNetControlConnection> Connection;

  ~ProntoNetControlConnectionTest() override
  {
    if (Connection)
      Connection->Stop();
  }

  void Start()
  {
    Connection = std::make_unique<TProntoNetControlConnection>(Bed.Context(), Config, TProdysTimings{.PollUnit = 10});
    Connection->Start();
  }

  // The queries the codec was sent from request iFrom on, as "code line".
  Strings Queries(size_t iFrom, size_t iCount)
  {
    Codec.WaitFor([&](const TRequests& iRequests) {
      return static_cast<size_t>(std::count_if(iRequests.begin() + static_cast<ptrdiff_t>(std::min(iFrom, iRequests.size())),
                                               iRequests.end(), IsQuery)) >= iCount;
    });
    Strings queries;
    const TRequests requests = Codec.Requests();
    for (size_t i = iFrom; i < requests.size() && queries.size() < iCount; ++i)
      if (IsQuery(requests[i]))
        queries.push_back(std::to_string(requests[i].Code) + " " + Hex(requests[i].Data));
    return queries;
  }

  // The commands the codec was sent (greetings aside) as "code: data", once the one of iLastCode
  // arrived.
  Strings CommandsUpTo(uint32_t iLastCode)
  {
    Codec.WaitForCode(iLastCode);
    Strings commands;
    for (const auto& request : Codec.Requests())
      if (!IsQuery(request) && request.Code != ProdysCodeGreeting)
        commands.push_back(std::to_string(request.Code) + ": " + Hex(request.Data));
    return commands;
  }
};

}  // namespace

TEST(ProntoNetControlConnectionConfigData, KeepsTheLineCountAndDeclaresElevenParametersForAtMostTwoLines)
{
  TProntoNetControlConnectionConfigData config;
  EXPECT_EQ(config.GetTypeID(), "ProntoNetControl");
  EXPECT_EQ(config.GetTypeCategory(), "Prodys");
  EXPECT_EQ(config.GetTypeDescription(), "ProntoNet Control Protocol");
  EXPECT_EQ(config.Port, 50031);
  EXPECT_EQ(config.LineCount, 1);
  config.LineCount = 3;
  const IPersistentObjectPtr stored = config.GetConfig();
  EXPECT_EQ(stored->FindInteger("LineCount", 0), 3);
  TProntoNetControlConnectionConfigData read;
  read.SetConfig(stored);
  EXPECT_EQ(read.LineCount, 3);
  stored->DeleteValue("LineCount");
  read.SetConfig(stored);
  EXPECT_EQ(read.LineCount, 1);

  for (const auto& [lineCount, parameters] : {std::pair{-1, 0u}, {0, 0u}, {1, 11u}, {2, 22u}, {3, 22u}}) {
    config.LineCount = lineCount;
    EXPECT_EQ(config.EnumerateParameters().size(), parameters) << lineCount;
  }

  config.LineCount = 2;
  Strings line2;
  for (const TParameterInfo& info : config.EnumerateParameters())
    if (info.ID.starts_with("line/2/"))
      line2.push_back(info.ID + " | " + info.Caption + " | " + std::string(ParameterValueTypeName(info.ValueDefinition.ValueType)) +
                      (info.Flags == TParameterFlags{TParameterFlag::tsCanRead} ? " | R" : " | W"));
  EXPECT_EQ(line2, (Strings{
                       "line/2/status | Line 2 Status | String | R",
                       "line/2/connected | Line 2 Connected | Boolean | R",
                       "line/2/number | Line 2 Number | String | R",
                       "line/2/disconnectioncode | Line 2 Disconnection Code | Integer | R",
                       "line/2/calltype | Line 2 Call Type | String | R",
                       "line/2/outgoing/number | Line 2 Outgoing Number | String | W",
                       "line/2/outgoing/calltype | Line 2 Outgoing Call Type | String | W",
                       "line/2/action/call | Line 2 Call | Trigger | W",
                       "line/2/action/callfrombook | Line 2 Call From Phonebook | Integer | W",
                       "line/2/action/answer | Line 2 Answer | Trigger | W",
                       "line/2/action/hangup | Line 2 Hangup | Trigger | W",
                   }));
  const auto parameters = config.EnumerateParameters();
  EXPECT_EQ(parameters[0].ValueDefinition.StringPickList,
            "NoPhysicalLine\r\nDisconnected\r\nDisconnecting\r\nCalling\r\nReceivingCall\r\nConnected_Called\r\n"
            "Connected_Received\r\nCallRejected\r\nNotAvailable");
  EXPECT_EQ(parameters[4].ValueDefinition.StringPickList,
            "UnicastBidirectional\r\nUnicastUnidirectional_Tx\r\nMulticast_Tx\r\nMulticast_Rx\r\nUnicastUnidirectional_Rx");
  EXPECT_EQ(parameters[6].ValueDefinition.StringPickList, parameters[4].ValueDefinition.StringPickList);
}

TEST(ProntoNetControlConnection, ALineCountThatNoCodecHasFailsTheStart)
{
  TConnectionTestBed bed;
  for (const int lineCount : {-1, ProntoNetMaxLineCount + 1}) {
    TProntoNetControlConnectionConfigData config;
    config.LineCount = lineCount;
    EXPECT_THROW(TProntoNetControlConnection(bed.Context(), config), EConnectionError) << lineCount;
  }
}

TEST_F(ProntoNetControlConnectionTest, GreetsThenPollsEveryLineAndPublishesWhatChanged)
{
  Config.LineCount = 3;
  Codec.SetLine(0, {.Status = 6, .Number = "0049891234", .DisconnectionCode = 0xFFFFFFFE, .CallType = 2});
  Codec.SetLine(2, {.Status = 3, .Number = std::string(32, '9'), .DisconnectionCode = 0, .CallType = 4});
  Start();
  const int greeting = Codec.WaitForCode(ProdysCodeGreeting);  // the worker may ask before it, too
  ASSERT_NE(greeting, -1);
  EXPECT_EQ(Hex(Codec.Requests()[static_cast<size_t>(greeting)].Data), Hex(std::string("ProntoNet External\0\0", 20)));
  EXPECT_EQ(Queries(0, 6), (Strings{"104 00 00 00 00", "117 00 00 00 00", "104 01 00 00 00", "117 01 00 00 00",
                                    "104 02 00 00 00", "117 02 00 00 00"}));
  // Every value at first, line 3 beyond the declared ones included.
  const Strings first{"line/1/status=Connected_Received", "line/1/connected=true", "line/1/number=0049891234",
                      "line/1/disconnectioncode=-2", "line/1/calltype=Multicast_Tx",
                      "line/2/status=NoPhysicalLine", "line/2/connected=false", "line/2/number=",
                      "line/2/disconnectioncode=0", "line/2/calltype=UnicastBidirectional",
                      "line/3/status=Calling", "line/3/connected=false", "line/3/number=" + std::string(32, '9'),
                      "line/3/disconnectioncode=0", "line/3/calltype=UnicastUnidirectional_Rx"};
  ASSERT_EQ(Bed.StateTexts(first.size()), first);

  // Then what changed only; a status or call type the enumeration lacks by its number.
  Codec.SetLine(0, {.Status = 1, .Number = "0049891234", .DisconnectionCode = 0xFFFFFFFE, .CallType = 2});
  Codec.SetLine(1, {.Status = 9, .Number = "", .DisconnectionCode = 0, .CallType = 5});
  const Strings changes{"line/1/status=Disconnected", "line/1/connected=false", "line/2/status=9",
                        "line/2/connected=false", "line/2/calltype=5"};
  const Strings states = Bed.StateTexts(first.size() + changes.size());
  EXPECT_EQ(Strings(states.begin() + static_cast<ptrdiff_t>(first.size()), states.end()), changes);
  EXPECT_EQ(Codec.Links(), 1) << "an unknown status is no reason to rebuild the link";
}

TEST_F(ProntoNetControlConnectionTest, SetRequestsStoreTheNextCallAndSendTheCommands)
{
  Config.LineCount = 3;
  Start();
  Codec.WaitForCode(ProntoNetCodeLineInformation);
  const struct {
    const char* Path;
    TParameterValue Value;
  } requests[] = {
      {"line/1/action/call", TParameterValue::NewTrigger()},        // no number yet: nothing
      {"line/1/outgoing/number", "12345"},
      {"line/1/outgoing/calltype", "multicast_tx"},                 // IDs are matched exactly
      {"line/1/action/call", TParameterValue::NewTrigger()},
      {"line/1/outgoing/calltype", "Multicast_Tx"},
      {"line/1/action/call", TParameterValue::NewTrigger()},
      {"line/3/outgoing/number", "+" + std::string(39, '1')},       // cut to 32 bytes
      {"line/3/action/call", TParameterValue::NewTrigger()},
      {"line/2/action/answer", TParameterValue::NewTrigger()},
      {"line/1/action/callfrombook", int64_t{7}},
      {"line/2/action/callfrombook", int64_t{-1}},
      {"line/0/action/answer", TParameterValue::NewTrigger()},       // no such lines: nothing
      {"line/4/action/answer", TParameterValue::NewTrigger()},
      {"line/1/status", "Calling"},                                  // read-only: nothing
      {"line/3/action/hangup", TParameterValue::NewTrigger()},
  };
  for (const auto& request : requests)
    Bed.RequestSet("pronto-1", request.Path, request.Value);
  EXPECT_EQ(CommandsUpTo(ProntoNetCodeHangup),
            (Strings{"102: 00 00 00 00 31 32 33 34 35 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
                     "00 00 00 00 00 00 00 00 00 00",
                     "102: 00 00 00 00 31 32 33 34 35 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
                     "00 00 00 00 00 00 02 00 00 00",
                     "102: 02 00 00 00 2B 31 31 31 31 31 31 31 31 31 31 31 31 31 31 31 31 31 31 31 31 31 31 31 31 31 "
                     "31 31 31 31 31 31 00 00 00 00",
                     "118: 01 00 00 00", "126: 00 00 00 00 07 00 00 00", "126: 01 00 00 00 FF FF FF FF",
                     "103: 02 00 00 00"}));
  // Stored settings and acknowledged commands are echoed.
  EXPECT_TRUE(WaitForCaption(Bed.Cache, "pronto-1", "line/1/outgoing/number", "12345"));
  EXPECT_TRUE(WaitForCaption(Bed.Cache, "pronto-1", "line/1/outgoing/calltype", "Multicast_Tx"));
  EXPECT_TRUE(WaitForCaption(Bed.Cache, "pronto-1", "line/3/action/hangup", "(Trigger)"));
  EXPECT_TRUE(WaitForCaption(Bed.Cache, "pronto-1", "line/1/action/callfrombook", "7"));
}

TEST_F(ProntoNetControlConnectionTest, ACommandTheCodecDoesNotAcknowledgeIsWarnedAboutAndNotEchoed)
{
  Start();
  Codec.WaitForCode(ProdysCodeGreeting);
  Codec.SetAcknowledge(false);
  Bed.RequestSet("pronto-1", "line/1/action/hangup", TParameterValue::NewTrigger());
  EXPECT_TRUE(Bed.Recorder.WaitForLog("Missing ACK on command 00000067"));
  Codec.SetAcknowledge(true);
  Bed.RequestSet("pronto-1", "line/1/action/answer", TParameterValue::NewTrigger());
  ASSERT_TRUE(WaitForCaption(Bed.Cache, "pronto-1", "line/1/action/answer", "(Trigger)"));
  TParameterState state;
  EXPECT_FALSE(Bed.Cache.TryGetParameterState("pronto-1", "line/1/action/hangup", state) && state.ValueKnown);
}

TEST_F(ProntoNetControlConnectionTest, WithoutLinesNothingIsAskedAndEveryRequestIsIgnored)
{
  Config.LineCount = 0;
  Start();
  Codec.WaitForCode(ProdysCodeGreeting);
  Bed.RequestSet("pronto-1", "line/1/action/hangup", TParameterValue::NewTrigger());
  Bed.RequestSet("pronto-1", "line/1/outgoing/number", "1");
  // A second link shows the first one's requests are all in.
  Codec.DropLink();
  ASSERT_NE(Codec.WaitForCode(ProdysCodeGreeting, 1), -1);
  const TRequests requests = Codec.Requests();
  EXPECT_TRUE(std::all_of(requests.begin(), requests.end(), [](const auto& r) { return r.Code == ProdysCodeGreeting; }));
  EXPECT_TRUE(Bed.Recorder.States().empty());
}

TEST_F(ProntoNetControlConnectionTest, AReplySentTwiceLeavesTheLaterExchangesTheirOwnReplies)
{
  Codec.SetLine(0, {.Status = 6, .Number = "1234", .DisconnectionCode = 0, .CallType = 0});
  Start();
  ASSERT_TRUE(WaitForCaption(Bed.Cache, "pronto-1", "line/1/number", "1234"));
  Codec.FailNext(ProntoNetCodeLineStatus, FakeProdysCodec::TFault::AnswerTwice);
  ASSERT_TRUE(Codec.WaitForFaultsSpent());
  // Each query taking the previous one's reply would ignore them all: the values would freeze.
  Codec.SetLine(0, {.Status = 1, .Number = "5678", .DisconnectionCode = 0, .CallType = 0});
  EXPECT_TRUE(WaitForCaption(Bed.Cache, "pronto-1", "line/1/status", "Disconnected"));
  EXPECT_TRUE(WaitForCaption(Bed.Cache, "pronto-1", "line/1/number", "5678"));
}

TEST_F(ProntoNetControlConnectionTest, RepliesThatDoNotAnswerTheirRequestAreIgnoredOrWarnedAboutOnTheSameLink)
{
  using TFault = FakeProdysCodec::TFault;
  Codec.FailNext(ProdysCodeGreeting, TFault::EmptyReply);  // a greeting answered without an acknowledgement
  Start();
  const struct {
    uint32_t Code;  // the request the codec answers wrongly: a poll's query, or the hangup of line 1
    TFault Fault;
  } cases[] = {
      {ProntoNetCodeLineStatus, TFault::WrongCode},         // ignored, the cycle goes on
      {ProntoNetCodeLineStatus, TFault::OneByteMore},
      {ProntoNetCodeLineInformation, TFault::WrongCode},
      {ProntoNetCodeLineInformation, TFault::EmptyReply},
      {ProntoNetCodeHangup, TFault::Unacknowledged},        // 67 00 00 00 00 00 00 00
      {ProntoNetCodeHangup, TFault::OneByteMore},           // nine bytes
      {ProntoNetCodeHangup, TFault::WrongCode},             // another command acknowledged
      {ProntoNetCodeHangup, TFault::EmptyReply},            // the command's code, no data
  };
  Strings warnings{"Missing ACK on command 00000001"};
  for (const auto& c : cases) {
    Codec.FailNext(c.Code, c.Fault);
    if (c.Code == ProntoNetCodeHangup) {
      Bed.RequestSet("pronto-1", "line/1/action/hangup", TParameterValue::NewTrigger());
      warnings.push_back("Missing ACK on command 00000067");
    }
    ASSERT_TRUE(Codec.WaitForFaultsSpent());
    // Polling goes on after the spoilt reply, on the link it came on.
    ASSERT_EQ(Queries(Codec.Requests().size(), 2).size(), 2u);
    EXPECT_EQ(Codec.Links(), 1) << c.Code << " " << static_cast<int>(c.Fault);
  }
  ASSERT_TRUE(Bed.Recorder.WaitForLogsStartingWith("Missing ACK", warnings.size()));
  Strings warned;
  for (const TLogMessage& log : Bed.Recorder.Logs()) {
    EXPECT_NE(log.Level, TLogLevel::llError) << log.Text;
    if (log.Level == TLogLevel::llWarning)
      warned.push_back(log.Text);
  }
  EXPECT_EQ(warned, warnings);
  // The hangups counted as handled, were not echoed, and the link still carries set requests.
  Bed.RequestSet("pronto-1", "line/1/action/answer", TParameterValue::NewTrigger());
  ASSERT_TRUE(WaitForCaption(Bed.Cache, "pronto-1", "line/1/action/answer", "(Trigger)"));
  TParameterState state;
  EXPECT_FALSE(Bed.Cache.TryGetParameterState("pronto-1", "line/1/action/hangup", state) && state.ValueKnown);
  EXPECT_EQ(Codec.Links(), 1);
}
