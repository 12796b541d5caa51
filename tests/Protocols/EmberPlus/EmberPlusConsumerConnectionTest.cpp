#include "Protocols/EmberPlus/EmberPlusConsumerConnection.h"

#include "Classes/FakeConnection.h"
#include "Fixtures/FakeEmberPlusProvider.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace HandGlow;

namespace {

using Strings = std::vector<std::string>;
using Paths = std::vector<std::vector<int>>;

struct EmberPlusConsumerConnectionTest : testing::Test {
  TConnectionTestBed Bed;
  FakeEmberPlusProvider Provider;
  std::unique_ptr<TEmberPlusConsumerConnectionConfigData> Config = [this] {
    auto config = std::make_unique<TEmberPlusConsumerConnectionConfigData>();
    config->ID = "ember-1";
    config->Host = "127.0.0.1";
    config->Port = Provider.Port();
    return config;
  }();
  std::unique_ptr<TEmberPlusConsumerConnection> Connection;

  ~EmberPlusConsumerConnectionTest() override
  {
    if (Connection)
      Connection->Stop();
  }

  void Start()
  {
    Connection = std::make_unique<TEmberPlusConsumerConnection>(Bed.Context(), *Config);
    Connection->Start();
    Provider.Accept();
  }

  // Answers the studio tree's four directory requests: root, mixer, router, matrix.
  void ServeStudioTree()
  {
    for (int request = 0; request < 4; ++request)
      Provider.ReadFrame();
    EXPECT_EQ(Provider.AnsweredDirectories(), (Paths{{}, {1}, {2}, {2, 1}}));
  }

  Strings States(size_t iCount)
  {
    EXPECT_TRUE(Bed.Recorder.WaitForStates(iCount));
    Strings states;
    for (const TParameterStateChangeMessage& message : Bed.Recorder.States())
      states.push_back(message.Parameter + "=" + message.State.CurrentValue.ToCaption());
    return states;
  }

  // Each declaration as "path caption type flags", flags r and w.
  Strings Declarations(size_t iCount)
  {
    EXPECT_TRUE(Bed.Recorder.WaitForDeclarations(iCount));
    Strings declarations;
    for (const TDeclareParameterMessage& message : Bed.Recorder.Declarations()) {
      const auto& info = message.Info;
      declarations.push_back(info.ID + " '" + info.Caption + "' " +
                             std::string(ParameterValueTypeName(info.ValueDefinition.ValueType)) + " " +
                             (info.Flags.Contains(TParameterFlag::tsCanRead) ? "r" : "") +
                             (info.Flags.Contains(TParameterFlag::tsCanWrite) ? "w" : ""));
    }
    return declarations;
  }
};

}  // namespace

TEST_F(EmberPlusConsumerConnectionTest, TheProvidersTreeBecomesParameters)
{
  Config->MatrixSupport = TEmberPlusMatrixSupport::msSimple;
  Provider.ServeStudioTree();
  Start();
  ServeStudioTree();
  EXPECT_EQ(Declarations(8), (Strings{"mixer/gain 'Gain' Integer rw", "mixer/level '' Float rw",
                                      "mixer/name '' String rw", "mixer/mute '' Boolean rw",
                                      "mixer/mode '' Integer rw", "mixer/id '' String r", "mixer/fire '' Trigger w",
                                      "router/matrix 'Matrix' String rw"}));
  // The matrix's directory reply reports both targets in one message: one text for both.
  EXPECT_EQ(States(7), (Strings{"mixer/gain=12.3", "mixer/level=-60.25", "mixer/name=Mic", "mixer/mute=true",
                                "mixer/mode=2", "mixer/id=01 AB", "router/matrix=1:3 2:1,5"}));
}

TEST_F(EmberPlusConsumerConnectionTest, AMatrixAsOneTextIsPublishedOncePerMessage)
{
  Config->MatrixSupport = TEmberPlusMatrixSupport::msSimple;
  Provider.ServeStudioTree();
  Start();
  ServeStudioTree();
  std::map<int, std::string> parts = {{1, "1:3"}, {2, "2:1,5"}};
  const auto wholeText = [&] {
    std::string text;
    for (const auto& [target, part] : parts)
      text += (text.empty() ? "" : " ") + part;
    return text;
  };
  const auto message = [](const Bytes& iConnections) {
    return Frame(Root({Tlv(0x71, {Member(0, Oid({2, 1})), Member(5, Tlv(0x30, iConnections))})}));
  };
  const auto connection = [](int iTarget, const std::vector<int>& iSources, int iOperation) {
    return Member(0, Tlv(0x70, {Member(0, Int(iTarget)), Member(1, Oid(iSources)), Member(2, Int(iOperation))}));
  };
  Strings expected = {wholeText()};

  // A message reporting a thousand targets, then messages changing one connection each.
  Bytes thousand;
  for (int target = 3; target <= 1002; ++target) {
    thousand = Cat({thousand, connection(target, {target % 8 + 1}, 0)});
    parts[target] = std::to_string(target) + ":" + std::to_string(target % 8 + 1);
  }
  const struct {
    Bytes connections;
    std::map<int, std::string> changedParts;  // an empty part: the target has no sources left
  } cases[] = {
      {thousand, {}},
      {connection(2, {5}, 2), {{2, "2:1"}}},
      {connection(500, {7}, 1), {{500, "500:5,7"}}},
      {connection(1, {3}, 2), {{1, ""}}},
  };
  for (const auto& c : cases) {
    for (const auto& [target, part] : c.changedParts)
      if (part.empty())
        parts.erase(target);
      else
        parts[target] = part;
    expected.push_back(wholeText());
    Provider.Send(message(c.connections));
    ASSERT_TRUE(Bed.Recorder.WaitForStatesOf("router/matrix", expected.size()));
    Strings published;
    for (const TParameterStateChangeMessage& state : Bed.Recorder.States())
      if (state.Parameter == "router/matrix")
        published.push_back(state.State.CurrentValue.ToString());
    ASSERT_EQ(published.size(), expected.size());
    ASSERT_EQ(published, expected);
  }
}

TEST_F(EmberPlusConsumerConnectionTest, SetRequestsBecomeWritesOfTheElementsType)
{
  Config->MatrixSupport = TEmberPlusMatrixSupport::msWriteOnly;
  Provider.ServeStudioTree();
  Start();
  ServeStudioTree();
  EXPECT_EQ(Declarations(8).back(), "router/matrix 'Matrix' String w");

  // Requests that send nothing are shown by the next request's bytes coming first.
  const struct {
    const char* path;
    TParameterValue value;
    Bytes sent;  // empty: nothing
  } cases[] = {
      {"mixer/gain", 4.56, ParameterValueWrite({1, 1}, {0x02, 0x01, 0x2D})},
      {"mixer/level", 1.5, ParameterValueWrite({1, 2}, {0x09, 0x03, 0x80, 0x00, 0x03})},
      {"mixer/name", "Line", ParameterValueWrite({1, 3}, Utf8("Line"))},
      {"mixer/id", "02", {}},
      {"mixer/mute", false, ParameterValueWrite({1, 4}, Bool(false))},
      {"mixer/mode", 1, ParameterValueWrite({1, 5}, Int(1))},
      {"mixer/nothing", 1, {}},
      {"mixer/fire", TParameterValue::NewTrigger(), ParameterValueWrite({1, 7}, Int(0))},
      {"router/matrix", "letters -3", {}},
      {"router/matrix", "+1:2,3 -4:5 6:",
       MatrixConnectionsWrite({2, 1}, {ConnectionWrite(1, {2, 3}, 1), ConnectionWrite(4, {5}, 2),
                                       ConnectionWrite(6, {}, 0)})},
  };
  for (const auto& c : cases) {
    Bed.RequestSet("ember-1", c.path, c.value);
    if (!c.sent.empty()) {
      EXPECT_EQ(Provider.ReadRequest(), c.sent) << c.path;
    }
  }

  Bed.RequestSet("ember-1", "mixer/mode", 5e9);
  EXPECT_TRUE(Bed.Recorder.WaitForLog("Error setting mixer/mode: '5000000000' is not a valid integer value"));
  // Nothing is echoed: only the provider's reports change the parameters.
  EXPECT_EQ(States(6).size(), 6u);
}

TEST_F(EmberPlusConsumerConnectionTest, ExpandedMatrixTargetsAreParametersOfTheirOwn)
{
  Config->MatrixSupport = TEmberPlusMatrixSupport::msExpand;
  Provider.ServeStudioTree();
  Start();
  ServeStudioTree();
  const Strings declarations = Declarations(10);
  EXPECT_EQ(Strings(declarations.begin() + 7, declarations.end()),
            (Strings{"router/matrix 'Matrix' String w", "router/matrix/1 '' String rw", "router/matrix/2 '' String rw"}));
  const Strings states = States(8);
  EXPECT_EQ(Strings(states.begin() + 6, states.end()), (Strings{"router/matrix/1=3", "router/matrix/2=1,5"}));

  const struct {
    const char* text;
    Bytes sent;
  } cases[] = {
      {"-3", MatrixConnectionsWrite({2, 1}, {ConnectionWrite(2, {3}, 2)})},
      {"", MatrixConnectionsWrite({2, 1}, {ConnectionWrite(2, {}, 0)})},
      {"letters", {}},
      {"+1,7", MatrixConnectionsWrite({2, 1}, {ConnectionWrite(2, {1, 7}, 1)})},
  };
  for (const auto& c : cases) {
    Bed.RequestSet("ember-1", "router/matrix/2", c.text);
    if (!c.sent.empty()) {
      EXPECT_EQ(Provider.ReadRequest(), c.sent) << c.text;
    }
  }
}

TEST_F(EmberPlusConsumerConnectionTest, TheFilterSelectsAncestorsAndSubtrees)
{
  // Node 1 "mixer" holds nodes "input 1", "input 10" and "input 2", node 2 "routing" a parameter;
  // each input holds one parameter "gain".
  const auto node = [](int iNumber, const std::string& iIdentifier) {
    return Tlv(0x63, {Member(0, Int(iNumber)), Contents({Member(0, Utf8(iIdentifier))})});
  };
  const auto gain = [](const std::vector<int>& iPath) {
    return Root({Tlv(0x69, {Member(0, Oid(iPath)), Contents({Member(0, Utf8("gain")), Member(5, Int(3)),
                                                               Member(2, Int(0))})})});
  };
  const struct {
    std::vector<std::string> filter;
    Paths walked;
    size_t parameters;
  } cases[] = {
      {{}, {{}, {1}, {2}, {1, 1}, {1, 2}, {1, 3}}, 4},
      {{"mixer/input 1"}, {{}, {1}, {1, 1}, {1, 2}}, 2},
      {{"mixer/input 2", "routing"}, {{}, {1}, {2}, {1, 3}}, 2},
      {{"nothing", ""}, {{}, {1}, {2}, {1, 1}, {1, 2}, {1, 3}}, 4},
  };
  for (const auto& c : cases) {
    TConnectionTestBed bed;
    FakeEmberPlusProvider provider;
    provider.SetDirectory({}, Root({node(1, "mixer"), node(2, "routing")}));
    provider.SetDirectory({1}, Root({Tlv(0x6A, {Member(0, Oid({1})),
                                                Children({node(1, "input 1"), node(2, "input 10"), node(3, "input 2")})})}));
    provider.SetDirectory({2}, gain({2, 1}));
    for (int input : {1, 2, 3})
      provider.SetDirectory({1, input}, gain({1, input, 1}));
    TEmberPlusConsumerConnectionConfigData config;
    config.ID = "ember-1";
    config.Host = "127.0.0.1";
    config.Port = provider.Port();
    config.ParameterFilter = c.filter;
    TEmberPlusConsumerConnection connection(bed.Context(), config);
    connection.Start();
    provider.Accept();
    for (size_t request = 0; request < c.walked.size(); ++request)
      provider.ReadFrame();
    ASSERT_TRUE(bed.Recorder.WaitForDeclarations(c.parameters));
    // Anything asked for beyond the expected paths would come before this write.
    const std::map<std::string, std::vector<int>> numberPaths = {{"routing/gain", {2, 1}},
                                                                 {"mixer/input 1/gain", {1, 1, 1}},
                                                                 {"mixer/input 10/gain", {1, 2, 1}},
                                                                 {"mixer/input 2/gain", {1, 3, 1}}};
    const std::string written = bed.Recorder.Declarations().back().Info.ID;
    bed.RequestSet("ember-1", written, 1);
    EXPECT_EQ(provider.ReadRequest(), ParameterValueWrite(numberPaths.at(written), Int(1)));
    EXPECT_EQ(provider.AnsweredDirectories(), c.walked) << testing::PrintToString(c.filter);
    connection.Stop();
  }
}

TEST_F(EmberPlusConsumerConnectionTest, ANewLinkWalksAFreshTreeAndOldElementsTakeNoWrites)
{
  Config->MatrixSupport = TEmberPlusMatrixSupport::msWriteOnly;
  Provider.ServeStudioTree();
  Start();
  // The link drops while the router is being asked for.
  Provider.ReadFrame();
  Provider.ReadFrame();
  Provider.ReadFrame(false);
  EXPECT_EQ(Declarations(7).front(), "mixer/gain 'Gain' Integer rw");
  Provider.Device().Drop();

  Provider.Accept();
  Provider.ReadFrame();  // the root again: its nodes are new once more, so both are asked for
  EXPECT_EQ(Provider.ReadFrame(false), GetDirectory({1}));
  EXPECT_EQ(Provider.ReadFrame(), GetDirectory({2}));
  EXPECT_EQ(Declarations(8).back(), "router/matrix 'Matrix' String w");
  // The gain of the old link is not reported on this one yet: its request goes nowhere, and the
  // matrix's request behind it comes first.
  Bed.RequestSet("ember-1", "mixer/gain", 1.0);
  Bed.RequestSet("ember-1", "router/matrix", "1:2");
  EXPECT_EQ(Provider.ReadRequest(), MatrixConnectionsWrite({2, 1}, {ConnectionWrite(1, {2}, 0)}));

  Provider.AnswerDirectory({1});
  EXPECT_EQ(Declarations(15)[8], "mixer/gain 'Gain' Integer rw");
  Bed.RequestSet("ember-1", "mixer/gain", 2.0);
  EXPECT_EQ(Provider.ReadRequest(), ParameterValueWrite({1, 1}, Int(20)));
}

TEST_F(EmberPlusConsumerConnectionTest, KeepAlivesAreAnsweredAndFaultsLogged)
{
  Provider.ServeStudioTree();
  Start();
  ServeStudioTree();
  Provider.Send(KeepAliveRequest());
  EXPECT_EQ(Provider.ReadRequest(), KeepAliveResponse());

  // A second node "mixer" at another number, and a message with one malformed element.
  Provider.Send(Frame(Root({Tlv(0x63, {Member(0, Int(3)), Contents({Member(0, Utf8("mixer"))})})})));
  EXPECT_TRUE(Bed.Recorder.WaitForLog("OnGlowNode: Duplicate identifier: /mixer"));
  Provider.Send(Frame(Root({Tlv(0x63, {Member(0, Int(4)), Contents({Member(0, Int(1))})})})));
  EXPECT_TRUE(Bed.Recorder.WaitForLog("EmberPlus error 302: Malformed Glow data: member of an unexpected type"));
  for (const auto& log : Bed.Recorder.Logs())
    if (log.Text.starts_with("OnGlow") || log.Text.starts_with("EmberPlus")) {
      EXPECT_EQ(log.Level, TLogLevel::llError) << log.Text;
    }
}

// Random bytes from the provider make errors at its own rate: the first of each kind is logged,
// its repeats only counted; a new link sums them up.
TEST_F(EmberPlusConsumerConnectionTest, FaultsThatRepeatAreSummedUpPerLink)
{
  Start();
  Provider.ReadFrame();  // the root's directory request, which this provider does not answer
  std::mt19937 random(48);
  std::uniform_int_distribution<int> randomByte(0, 255);
  Bytes noise(256);
  for (int chunk = 0; chunk < 2000; ++chunk) {
    for (uint8_t& byte : noise)
      byte = static_cast<uint8_t>(randomByte(random));
    Provider.Send(noise);
  }
  // Read up to here once the keep-alive behind the noise is answered.
  Provider.Send(KeepAliveRequest());
  EXPECT_EQ(Provider.ReadRequest(), KeepAliveResponse());
  const auto codecErrors = [&] {
    return static_cast<size_t>(std::ranges::count_if(
        Bed.Recorder.Logs(), [](const TLogMessage& iLog) { return iLog.Text.starts_with("EmberPlus error "); }));
  };
  const size_t errorsOfFirstLink = codecErrors();
  EXPECT_GE(errorsOfFirstLink, 1u);
  EXPECT_LE(errorsOfFirstLink, 10u);  // one of each kind

  Provider.Device().Drop();
  Provider.Accept();
  ASSERT_TRUE(Bed.Recorder.WaitForLogsStartingWith("EmberPlus error ", errorsOfFirstLink + 1));
  EXPECT_TRUE(std::ranges::any_of(Bed.Recorder.Logs(), [](const TLogMessage& iLog) {
    return iLog.Text.find(" more in the last ") != std::string::npos;
  }));
}
