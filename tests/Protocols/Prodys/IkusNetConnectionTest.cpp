#include "Protocols/Prodys/IkusNetConnection.h"

#include "Classes/FakeConnection.h"
#include "Classes/Tools.h"
#include "CredentialKeyScope.h"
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

IPersistentObjectPtr Json(std::string_view iText)
{
  return ParsePersistentJSON(iText)->AsObject();
}

std::string Hex(const std::string& iBytes)
{
  std::string text;
  AppendHexBytes({reinterpret_cast<const uint8_t*>(iBytes.data()), iBytes.size()}, 0, -1, text);
  return text;
}

// The line identifiers of the codec's first iCount line queries.
std::vector<uint32_t> QueriedLines(FakeProdysCodec& ioCodec, size_t iCount)
{
  const auto queries = [](const TRequests& iRequests) {
    std::vector<uint32_t> lines;
    for (const auto& request : iRequests)
      if (request.Code == IkusNetCodeLineQuery)
        lines.push_back(static_cast<uint8_t>(request.Data[0]));
    return lines;
  };
  ioCodec.WaitFor([&](const TRequests& iRequests) { return queries(iRequests).size() >= iCount; });
  std::vector<uint32_t> lines = queries(ioCodec.Requests());
  lines.resize(std::min(lines.size(), iCount));
  return lines;
}

struct IkusNetConnectionTest : testing::Test {
  TConnectionTestBed Bed;
  FakeProdysCodec Codec{FakeProdysCodec::TDialect::IkusNet};
  TIkusNetConnectionConfigData Config = [this] {
    TIkusNetConnectionConfigData config;
    config.SetConfig(Json(R"({"ID": "ikus-1", "Host": "127.0.0.1"})"));
    config.Port = Codec.Port();
    return config;
  }();
  std::unique_ptr<TIkusNetConnection> Connection;

  ~IkusNetConnectionTest() override
  {
    if (Connection)
      Connection->Stop();
  }

  void Start()
  {
    Connection = std::make_unique<TIkusNetConnection>(Bed.Context(), Config, TProdysTimings{.PollUnit = 10});
    Connection->Start();
  }

  Strings CommandsUpTo(uint32_t iLastCode)
  {
    Codec.WaitForCode(iLastCode);
    Strings commands;
    for (const auto& request : Codec.Requests())
      if (request.Code != IkusNetCodeLineQuery && request.Code != ProdysCodeGreeting)
        commands.push_back(std::to_string(request.Code) + ": " + Hex(request.Data));
    return commands;
  }
};

}  // namespace

TEST(IkusNetConnectionConfigData, ReadsAndWritesEveryKeyWithThePasswordProtected)
{
  CredentialKeyScope keys;
  TIkusNetConnectionConfigData config;
  EXPECT_EQ(config.GetTypeID(), "IkusNet");
  EXPECT_EQ(config.GetTypeCategory(), "Prodys");
  EXPECT_EQ(config.GetTypeDescription(), "Quantum/IkusNet");
  EXPECT_EQ(config.Port, 50031);
  EXPECT_EQ(config.CodecCount, 0);
  EXPECT_EQ(config.LineCount, 0);

  config.SetConfig(Json(R"({"ID": "ikus-1", "User": "ops", "Password": "plain&pass"})"));
  EXPECT_EQ(config.User, "ops");
  EXPECT_EQ(config.Password.Reveal("Password"), "plain&pass");
  EXPECT_EQ(config.CodecCount, 2);
  EXPECT_EQ(config.LineCount, 1);
  EXPECT_EQ(config.PollInterval, 2);

  config.CodecCount = 1;
  config.LineCount = 4;
  const IPersistentObjectPtr saved = config.GetConfig();
  EXPECT_TRUE(IsProtectedCredentialText(saved->FindString("Password", ""))) << saved->FindString("Password", "");
  EXPECT_EQ(saved->FindString("User", ""), "ops");
  EXPECT_EQ(saved->FindInteger("CodecCount", 0), 1);
  EXPECT_EQ(saved->FindInteger("LineCount", 0), 4);
  TIkusNetConnectionConfigData reread;
  reread.SetConfig(saved);
  EXPECT_EQ(reread.Password.Reveal("Password"), "plain&pass");
  EXPECT_EQ(reread.CodecCount, 1);
  EXPECT_EQ(reread.LineCount, 4);
  EXPECT_EQ(reread.CredentialKeys(), std::vector<std::string_view>{"Password"});
}

TEST(IkusNetConnectionConfigData, DeclaresTheCodecParametersThenTheLinesOfEachCodecWithinTheLimits)
{
  TIkusNetConnectionConfigData config;
  for (const auto& [codecs, lines, parameters] :
       {std::tuple{0, 0, 12u}, {1, 1, 12u}, {2, 1, 24u}, {5, 3, 44u}, {2, 10, 114u}, {2, 11, 114u}, {-3, -3, 12u}}) {
    config.CodecCount = codecs;
    config.LineCount = lines;
    EXPECT_EQ(config.EnumerateParameters().size(), parameters) << codecs << " " << lines;
  }

  config.CodecCount = 2;
  config.LineCount = 1;
  Strings codec2;
  for (const TParameterInfo& info : config.EnumerateParameters())
    if (info.ID.starts_with("codec/2/"))
      codec2.push_back(info.ID + " | " + info.Caption + " | " +
                       std::string(ParameterValueTypeName(info.ValueDefinition.ValueType)) +
                       (info.Flags == TParameterFlags{TParameterFlag::tsCanRead} ? " | R" : " | W"));
  EXPECT_EQ(codec2, (Strings{
                        "codec/2/outgoing/address | Codec 2 Outgoing Address | String | W",
                        "codec/2/outgoing/calltype | Codec 2 Outgoing Call Type | String | W",
                        "codec/2/outgoing/callcontent | Codec 2 Outgoing Call Content | String | W",
                        "codec/2/action/call | Codec 2 Call | Trigger | W",
                        "codec/2/action/callfrombook | Codec 2 Call From Phonebook | Integer | W",
                        "codec/2/action/answer | Codec 2 Answer | Trigger | W",
                        "codec/2/action/hangup | Codec 2 Hangup | Trigger | W",
                        "codec/2/line/1/status | Codec 2 Line 1 Status | String | R",
                        "codec/2/line/1/connected | Codec 2 Line 1 connected | Boolean | R",
                        "codec/2/line/1/address | Codec 2 Line 1 Address | String | R",
                        "codec/2/line/1/disconnectioncode | Codec 2 Line 1 Disconnection Code | Integer | R",
                        "codec/2/line/1/calltype | Codec 2 Line 1 Call Type | String | R",
                    }));
  const auto parameters = config.EnumerateParameters();
  EXPECT_EQ(parameters[1].ValueDefinition.StringPickList,
            "Invalid\r\nUnicastBidirectional\r\nUnicastUnidirectional_Tx\r\nUnicastUnidirectional_Rx\r\n"
            "Multicast_Tx\r\nMulticast_Rx\r\nUnicastBidirectionalAsymmetrical");
  EXPECT_EQ(parameters[2].ValueDefinition.StringPickList, "Invalid\r\nAudio\r\nVideo\r\nAudioVideo");
  EXPECT_EQ(parameters[7].ValueDefinition.StringPickList,
            "NoPhysicalLine\r\nDisconnected\r\nDisconnecting\r\nCalling\r\nReceivingCall\r\nConnected_Called\r\n"
            "Connected_Received\r\nNotAvailable\r\nNegotiatingDhcp\r\nReconnecting\r\nConnected_TestingLine\r\n"
            "Connected_UploadingFile\r\nConnected_DownloadingFile\r\nInitializing");
}

TEST_F(IkusNetConnectionTest, GreetsThenAsksTheLinesOfEachCodecInOrder)
{
  Start();
  const int greeting = Codec.WaitForCode(ProdysCodeGreeting);
  ASSERT_NE(greeting, -1);
  EXPECT_EQ(Codec.Requests()[static_cast<size_t>(greeting)].Data, std::string("IkusNet External\0\0\0\0", 20));
  EXPECT_EQ(QueriedLines(Codec, 4), (std::vector<uint32_t>{1, 100, 1, 100}));  // a stored one without counts
}

TEST(IkusNetConnection, CountsAreHeldToTwoCodecsOfTenLines)
{
  const struct {
    int CodecCount;
    int LineCount;
    std::vector<uint32_t> Lines;
  } cases[] = {
      {2, 3, {1, 2, 3, 100, 101, 102, 1}},
      {5, 0, {1, 100, 1}},
      {0, 12, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 1}},
  };
  for (const auto& c : cases) {
    TConnectionTestBed bed;
    FakeProdysCodec codec(FakeProdysCodec::TDialect::IkusNet);
    TIkusNetConnectionConfigData config;
    config.Host = "127.0.0.1";
    config.Port = codec.Port();
    config.CodecCount = c.CodecCount;
    config.LineCount = c.LineCount;
    TIkusNetConnection connection(bed.Context(), config, TProdysTimings{.PollUnit = 10});
    connection.Start();
    EXPECT_EQ(QueriedLines(codec, c.Lines.size()), c.Lines) << c.CodecCount << " " << c.LineCount;
    connection.Stop();
  }
}

TEST_F(IkusNetConnectionTest, PublishesEachLineFromItsReplyAndThenWhatChanged)
{
  Config.CodecCount = 2;
  Config.LineCount = 2;
  Codec.SetLine(1, {.Status = 11, .Number = "sip:studio@10.0.0.1", .DisconnectionCode = 65541, .CallType = 6});
  Codec.SetLine(101, {.Status = 9, .Number = std::string(256, 'a'), .DisconnectionCode = 0, .CallType = 4});
  Start();
  const std::string full(256, 'a');
  const Strings first{
      "codec/1/line/1/status=Connected_UploadingFile", "codec/1/line/1/connected=true",
      "codec/1/line/1/address=sip:studio@10.0.0.1", "codec/1/line/1/disconnectioncode=5",
      "codec/1/line/1/calltype=UnicastBidirectionalAsymmetrical",
      "codec/1/line/2/status=NoPhysicalLine", "codec/1/line/2/connected=false", "codec/1/line/2/address=",
      "codec/1/line/2/disconnectioncode=0", "codec/1/line/2/calltype=Invalid",
      "codec/2/line/1/status=NoPhysicalLine", "codec/2/line/1/connected=false", "codec/2/line/1/address=",
      "codec/2/line/1/disconnectioncode=0", "codec/2/line/1/calltype=Invalid",
      "codec/2/line/2/status=Reconnecting", "codec/2/line/2/connected=false", "codec/2/line/2/address=" + full,
      "codec/2/line/2/disconnectioncode=0", "codec/2/line/2/calltype=Multicast_Tx"};
  ASSERT_EQ(Bed.StateTexts(first.size()), first);

  // A code that differs in its high bits only publishes the same low 16 bits again; an unknown
  // status or call type publishes its number.
  Codec.SetLine(1, {.Status = 11, .Number = "sip:studio@10.0.0.1", .DisconnectionCode = 131077, .CallType = 6});
  Codec.SetLine(100, {.Status = 14, .Number = "", .DisconnectionCode = 0, .CallType = 7});
  const Strings changes{"codec/1/line/1/disconnectioncode=5", "codec/2/line/1/calltype=7",
                        "codec/2/line/1/connected=false", "codec/2/line/1/status=14"};  // sorted
  const Strings states = Bed.StateTexts(first.size() + changes.size());
  Strings later(states.begin() + static_cast<ptrdiff_t>(first.size()), states.end());
  std::sort(later.begin(), later.end());
  EXPECT_EQ(later, changes);
  EXPECT_EQ(Codec.Links(), 1);
}

TEST_F(IkusNetConnectionTest, SetRequestsStoreTheNextCallPerCodecAndSendTheCommands)
{
  Start();
  Codec.WaitForCode(IkusNetCodeLineQuery);
  const std::string address40 = "sip:" + std::string(36, 'x');
  const struct {
    const char* Path;
    TParameterValue Value;
  } requests[] = {
      {"codec/1/action/call", TParameterValue::NewTrigger()},        // no address yet: nothing
      {"codec/1/outgoing/address", address40},
      {"codec/1/outgoing/calltype", "multicast_tx"},                 // IDs are matched exactly
      {"codec/1/outgoing/callcontent", "audio"},
      {"codec/1/outgoing/calltype", "Multicast_Tx"},
      {"codec/1/outgoing/callcontent", "AudioVideo"},
      {"codec/1/action/call", TParameterValue::NewTrigger()},
      {"codec/2/action/hangup", TParameterValue::NewTrigger()},
      {"codec/3/action/hangup", TParameterValue::NewTrigger()},       // no such codecs: nothing
      {"codec/0/action/answer", TParameterValue::NewTrigger()},
      {"codec/1/line/1/status", "Calling"},                          // read-only: nothing
      {"codec/2/action/callfrombook", int64_t{-2}},
      {"codec/1/action/answer", TParameterValue::NewTrigger()},
  };
  for (const auto& request : requests)
    Bed.RequestSet("ikus-1", request.Path, request.Value);
  const Strings commands = CommandsUpTo(IkusNetCodeAnswer);
  ASSERT_EQ(commands.size(), 4u) << testing::PrintToString(commands);
  const std::string call = Hex(std::string("\0\0\0\0\x03\0\0\0\x04\0\0\0", 12) + std::string(256, '\0') +
                               address40.substr(0, 32) + std::string(224, '\0'));
  EXPECT_EQ(commands[0], "110: " + call);
  EXPECT_EQ(commands[1], "111: 01 00 00 00");
  EXPECT_EQ(commands[2], "158: 01 00 00 00 FE FF FF FF");
  EXPECT_EQ(commands[3], "152: 00 00 00 00");
  EXPECT_TRUE(WaitForCaption(Bed.Cache, "ikus-1", "codec/1/outgoing/callcontent", "AudioVideo"));
  EXPECT_TRUE(WaitForCaption(Bed.Cache, "ikus-1", "codec/2/action/hangup", "(Trigger)"));
}

TEST_F(IkusNetConnectionTest, ASingleCodecIgnoresTheSecondOnesRequests)
{
  Config.CodecCount = 1;
  Start();
  Codec.WaitForCode(IkusNetCodeLineQuery);
  Bed.RequestSet("ikus-1", "codec/2/action/hangup", TParameterValue::NewTrigger());
  Bed.RequestSet("ikus-1", "codec/1/action/hangup", TParameterValue::NewTrigger());
  EXPECT_EQ(CommandsUpTo(IkusNetCodeHangup), Strings{"111: 00 00 00 00"});
}

TEST_F(IkusNetConnectionTest, AReplySentTwiceLeavesTheLaterExchangesTheirOwnReplies)
{
  Codec.SetLine(1, {.Status = 5, .Number = "", .DisconnectionCode = 0, .CallType = 0});
  Codec.SetLine(100, {.Status = 1, .Number = "", .DisconnectionCode = 0, .CallType = 0});
  Start();
  ASSERT_TRUE(WaitForCaption(Bed.Cache, "ikus-1", "codec/2/line/1/status", "Disconnected"));
  Codec.FailNext(IkusNetCodeLineQuery, FakeProdysCodec::TFault::AnswerTwice);
  ASSERT_TRUE(Codec.WaitForFaultsSpent());
  // Each query taking the previous one's reply would swap the two codecs' lines for good.
  Codec.SetLine(1, {.Status = 6, .Number = "", .DisconnectionCode = 0, .CallType = 0});
  Codec.SetLine(100, {.Status = 9, .Number = "", .DisconnectionCode = 0, .CallType = 0});
  EXPECT_TRUE(WaitForCaption(Bed.Cache, "ikus-1", "codec/1/line/1/status", "Connected_Received"));
  EXPECT_TRUE(WaitForCaption(Bed.Cache, "ikus-1", "codec/2/line/1/status", "Reconnecting"));
  // Neither line ever showed the other's status.
  const Strings own{"codec/1/line/1/status=Connected_Called", "codec/1/line/1/status=Connected_Received",
                    "codec/2/line/1/status=Disconnected", "codec/2/line/1/status=Reconnecting"};
  Strings mixedUp;
  for (const std::string& state : Bed.StateTexts(0))
    if (state.find("/status=") != std::string::npos && std::find(own.begin(), own.end(), state) == own.end())
      mixedUp.push_back(state);
  EXPECT_EQ(mixedUp, Strings{});
}
