#include "lib/emberplus/EmberPlusConsumer.h"

#include "FailureOf.h"
#include "Fixtures/HandGlow.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace HandGlow;
using EmberPlus::EGlowConnectionOperation;
using EmberPlus::EGlowParameterType;

namespace {

// A consumer whose sends and events are recorded as text lines.
struct ConsumerProbe {
  TEmberPlusConsumer Consumer;
  std::vector<Bytes> Sent;
  std::vector<std::string> Events;
  bool EnumerateNodes = true;

  ConsumerProbe()
  {
    Consumer.OnSendBytes = [this](const std::vector<uint8_t>& iData) { Sent.push_back(iData); };
    Consumer.OnNodeReceived = [this](TGlowTreeNode& iNode, uint32_t iFields, bool iIsNew) {
      Events.push_back("node " + iNode.IdentifierPath() + " " + std::to_string(iFields) + (iIsNew ? " new" : ""));
    };
    Consumer.OnParameterReceived = [this](TGlowTreeParameter& iParameter, uint32_t iFields, bool iIsNew) {
      Events.push_back("parameter " + iParameter.IdentifierPath() + " " + std::to_string(iFields) +
                       (iIsNew ? " new" : ""));
    };
    Consumer.OnMatrixReceived = [this](TGlowTreeMatrix& iMatrix, bool iIsNew) {
      Events.push_back("matrix " + iMatrix.IdentifierPath() + " targets " + std::to_string(iMatrix.TargetCount()) +
                       (iIsNew ? " new" : ""));
    };
    Consumer.OnMatrixConnectionChanged = [this](TGlowTreeMatrix& iMatrix, int32_t iTarget) {
      Events.push_back("connection " + iMatrix.IdentifierPath() + " " + std::to_string(iTarget));
    };
    Consumer.OnEnumerateNode = [this](TGlowTreeNode&, bool& oEnumerate) { oEnumerate = EnumerateNodes; };
    Consumer.OnDataReceivedException = [this](const std::string& iHandler, const std::exception& iError) {
      Events.push_back(iHandler + ": " + iError.what());
    };
  }

  void Receive(const Bytes& iBytes) { Consumer.DataReceived(iBytes); }

  TGlowTreeElement* Find(const std::string& iIdentifierPath)
  {
    TGlowTreeElement* element = nullptr;
    Consumer.LockTree().TryFindElementByIdentifierPath(iIdentifierPath, element);
    Consumer.UnlockTree();
    return element;
  }
};

Bytes NodeReport(int iNumber, std::initializer_list<Bytes> iContents)
{
  return Frame(Root({Tlv(0x63, {Member(0, Int(iNumber)), Contents(iContents)})}));
}

const Bytes MixerNode = NodeReport(1, {Member(0, Utf8("mixer")), Member(1, Utf8("Mixer"))});

}  // namespace

TEST(EmberPlusConsumer, ANewNodeIsAddedAndItsDirectoryAskedForOnce)
{
  ConsumerProbe probe;
  probe.Consumer.EnumerateRoot();
  probe.Receive(MixerNode);
  probe.Receive(MixerNode);
  EXPECT_EQ(probe.Sent, (std::vector<Bytes>{GetDirectory({}), GetDirectory({1})}));
  EXPECT_EQ(probe.Events, (std::vector<std::string>{"node mixer 3 new", "node mixer 3"}));
  ASSERT_NE(probe.Find("mixer"), nullptr);
  EXPECT_EQ(probe.Find("mixer")->Description(), "Mixer");
}

TEST(EmberPlusConsumer, ReportsThatCannotNameANewElementChangeNothing)
{
  const Bytes parameterUnderUnknownParent = Frame(
      Root({Tlv(0x69, {Member(0, Oid({5, 1})), Contents({Member(0, Utf8("gain")), Member(2, Int(3))})})}));
  const Bytes parameterWhereANodeIs =
      Frame(Root({Tlv(0x61, {Member(0, Int(1)), Contents({Member(0, Utf8("mixer")), Member(2, Int(3))})})}));
  const Bytes connectionOfAParameter = Frame(Root({Tlv(
      0x63, {Member(0, Int(1)),
             Children({Tlv(0x61, {Member(0, Int(2)), Contents({Member(0, Utf8("gain"))})}),
                       Tlv(0x71, {Member(0, Oid({1, 2})),
                                  Member(5, Tlv(0x30, {Member(0, Tlv(0x70, {Member(0, Int(1)),
                                                                             Member(1, Oid({2}))}))}))})})})}));
  const struct {
    const char* name;
    Bytes report;
    std::vector<std::string> events;
  } cases[] = {
      {"node without identifier", NodeReport(2, {Member(1, Utf8("No name"))}), {}},
      {"parameter under a parent never reported", parameterUnderUnknownParent, {}},
      {"parameter where a node is", parameterWhereANodeIs, {}},
      {"connection at a parameter's path", connectionOfAParameter, {"parameter mixer/gain 1 new"}},
  };
  for (const auto& c : cases) {
    ConsumerProbe probe;
    probe.Receive(MixerNode);
    probe.Events.clear();
    probe.Sent.clear();
    probe.Receive(c.report);
    EXPECT_EQ(probe.Events, c.events) << c.name;
    EXPECT_TRUE(probe.Sent.empty()) << c.name;
    EXPECT_EQ(probe.Find("No name"), nullptr);
  }
}

// Nodes, parameters and matrices alike are asked for by their identifier path before they are
// added; one refused is not added, and what is reported below it finds no parent.
TEST(EmberPlusConsumer, EveryNewElementIsAdmittedByItsIdentifierPathFirst)
{
  ConsumerProbe probe;
  std::vector<std::string> asked;
  probe.Consumer.OnAdmitElement = [&](const std::string& iIdentifierPath) {
    asked.push_back(iIdentifierPath);
    return iIdentifierPath != "router" && iIdentifierPath != "mixer/matrix";
  };
  probe.Receive(MixerNode);
  probe.Receive(MixerNode);  // known: not asked again
  probe.Receive(NodeReport(2, {Member(0, Utf8("router"))}));
  probe.Receive(Frame(Root({Tlv(0x69, {Member(0, Oid({1, 1})), Contents({Member(0, Utf8("gain")), Member(2, Int(3))})}),
                            Tlv(0x71, {Member(0, Oid({1, 2})), Contents({Member(0, Utf8("matrix")), Member(2, Int(0)),
                                                                           Member(4, Int(4)), Member(5, Int(8))})}),
                            Tlv(0x69, {Member(0, Oid({2, 1})), Contents({Member(0, Utf8("level")), Member(2, Int(1))})})})));
  EXPECT_EQ(asked, (std::vector<std::string>{"mixer", "router", "mixer/gain", "mixer/matrix"}));
  EXPECT_EQ(probe.Events, (std::vector<std::string>{"node mixer 3 new", "node mixer 3", "parameter mixer/gain 5 new"}));
  EXPECT_EQ(probe.Find("router"), nullptr);
  EXPECT_EQ(probe.Find("mixer/matrix"), nullptr);
}

TEST(EmberPlusConsumer, ADeclinedNodeIsNotAskedForItsDirectory)
{
  ConsumerProbe probe;
  probe.EnumerateNodes = false;
  probe.Receive(MixerNode);
  EXPECT_NE(probe.Find("mixer"), nullptr);
  EXPECT_TRUE(probe.Sent.empty());
}

TEST(EmberPlusConsumer, ParameterFieldsAreReadFromTheProvidersBytes)
{
  ConsumerProbe probe;
  probe.Receive(MixerNode);
  // Nested under node 1: gain (INTEGER 123, factor 10, read-write, a range), level (REAL 1.5 as
  // providers write it), fire (a trigger without value, write-only).
  probe.Receive(Frame(Root({Tlv(
      0x63,
      {Member(0, Int(1)),
       Children({Tlv(0x61, {Member(0, Int(1)),
                            Contents({Member(0, Utf8("gain")), Member(1, Utf8("Gain")), Member(2, Int(123)),
                                      Member(3, Int(-100)), Member(4, Int(100)), Member(5, Int(3)),
                                      Member(8, Int(10))})}),
                 Tlv(0x61, {Member(0, Int(2)),
                            Contents({Member(0, Utf8("level")), Member(2, Bytes{0x09, 0x03, 0x80, 0x00, 0x03})})}),
                 Tlv(0x61, {Member(0, Int(3)),
                            Contents({Member(0, Utf8("fire")), Member(5, Int(2)), Member(13, Int(5))})})})})})));
  EXPECT_EQ(probe.Events, (std::vector<std::string>{"node mixer 3 new", "parameter mixer/gain 191 new",
                                                    "parameter mixer/level 5 new", "parameter mixer/fire 2081 new"}));
  auto* gain = dynamic_cast<TGlowTreeParameter*>(probe.Find("mixer/gain"));
  auto* level = dynamic_cast<TGlowTreeParameter*>(probe.Find("mixer/level"));
  auto* fire = dynamic_cast<TGlowTreeParameter*>(probe.Find("mixer/fire"));
  ASSERT_TRUE(gain && level && fire);
  EXPECT_EQ(gain->Value().IntegerValue, 123);
  EXPECT_EQ(gain->EffectiveFactor(), 10);
  EXPECT_EQ(gain->Access(), EmberPlus::EGlowAccess::ReadWrite);
  EXPECT_EQ(gain->Path(), (std::vector<int32_t>{1, 1}));
  EXPECT_EQ(level->Value().RealValue, 1.5);
  EXPECT_EQ(fire->EffectiveParameterType(), EGlowParameterType::Trigger);
}

TEST(EmberPlusConsumer, AMatrixIsAskedForOnceAndRefreshedLater)
{
  ConsumerProbe probe;
  probe.Receive(MixerNode);
  probe.Sent.clear();
  probe.Events.clear();
  const auto matrixReport = [](int iTargets) {
    return Frame(Root({Tlv(0x71, {Member(0, Oid({1, 4})),
                                  Contents({Member(0, Utf8("matrix")), Member(2, Int(0)), Member(4, Int(iTargets)),
                                            Member(5, Int(8))})})}));
  };
  probe.Receive(matrixReport(4));
  probe.Receive(matrixReport(16));
  probe.Receive(Frame(Root({Tlv(
      0x71, {Member(0, Oid({1, 4})),
             Member(5, Tlv(0x30, {Member(0, Tlv(0x70, {Member(0, Int(2)), Member(1, Oid({5, 1}))})),
                                  Member(0, Tlv(0x70, {Member(0, Int(2)), Member(1, Oid({5})),
                                                       Member(2, Int(2))}))}))})})));
  EXPECT_EQ(probe.Sent, std::vector<Bytes>{GetDirectory({1, 4}, 0x71)});
  EXPECT_EQ(probe.Events, (std::vector<std::string>{"matrix mixer/matrix targets 4 new", "matrix mixer/matrix targets 16",
                                                    "connection mixer/matrix 2", "connection mixer/matrix 2"}));
  auto* matrix = dynamic_cast<TGlowTreeMatrix*>(probe.Find("mixer/matrix"));
  ASSERT_NE(matrix, nullptr);
  EXPECT_EQ(matrix->GetSourcesOfTarget(2), std::vector<int32_t>{1});
}

TEST(EmberPlusConsumer, AKeepAliveRequestIsAnsweredOnceAndOtherCommandsNotAtAll)
{
  ConsumerProbe probe;
  probe.Receive(Cat({KeepAliveRequest(), Escape({0x00, 0x0E, 0x03, 0x01}), KeepAliveResponse()}));
  EXPECT_EQ(probe.Sent, std::vector<Bytes>{KeepAliveResponse()});
}

TEST(EmberPlusConsumer, FaultsInReportsReachTheirHandlerOrTheCaller)
{
  ConsumerProbe probe;
  // A qualified node with an empty path names the root itself.
  probe.Receive(Frame(Root({Tlv(0x6A, {Member(0, Tlv(0x0D, Bytes{})), Contents({Member(0, Utf8("root"))})})})));
  EXPECT_EQ(probe.Events, std::vector<std::string>{"OnGlowNode: Path is empty"});

  // One identifier under two numbers.
  probe.Receive(MixerNode);
  probe.Receive(Frame(Root({Tlv(0x6D, {Member(0, Int(2)), Contents({Member(0, Utf8("mixer"))})})})));
  EXPECT_EQ(probe.Events.back(), "OnGlowMatrix: Duplicate identifier: /mixer");

  // Without a handler the fault leaves DataReceived.
  probe.Consumer.OnDataReceivedException = nullptr;
  EXPECT_THROW(probe.Receive(NodeReport(2, {Member(0, Utf8("mixer"))})), std::runtime_error);

  // A malformed element: its siblings are kept and the codec's error leaves once all are read.
  const Bytes message = Frame(Root({Tlv(0x63, {Member(0, Int(3)), Contents({Member(0, Int(7))})}),
                                    Tlv(0x63, {Member(0, Int(4)), Contents({Member(0, Utf8("after"))})})}));
  EXPECT_EQ(FailureOf([&] { probe.Receive(message); }),
            "EmberPlus error 302: Malformed Glow data: member of an unexpected type");
  EXPECT_NE(probe.Find("after"), nullptr);
}

TEST(EmberPlusConsumer, ParameterValuesGoOutAsTheProviderReadsThem)
{
  const struct {
    const char* name;
    TGlowTreeValue value;
    Bytes universal;
  } cases[] = {
      {"integer", TGlowTreeValue::NewInteger(45), {0x02, 0x01, 0x2D}},
      {"negative integer", TGlowTreeValue::NewInteger(-300), {0x02, 0x02, 0xFE, 0xD4}},
      {"real", TGlowTreeValue::NewReal(-60.25), {0x09, 0x03, 0xC0, 0x05, 0xF1}},
      {"minus zero", TGlowTreeValue::NewReal(-0.0), {0x09, 0x00}},
      {"string", TGlowTreeValue::NewString("ab"), {0x0C, 0x02, 0x61, 0x62}},
      {"boolean", TGlowTreeValue::NewBoolean(true), {0x01, 0x01, 0xFF}},
      {"enum", TGlowTreeValue::NewEnum(2), {0x02, 0x01, 0x02}},
      {"octets", TGlowTreeValue::NewOctets({0x01, 0xAB}), {0x04, 0x02, 0x01, 0xAB}},
      {"trigger", TGlowTreeValue::NewTrigger(), {0x02, 0x01, 0x00}},
  };
  for (const auto& c : cases) {
    ConsumerProbe probe;
    probe.Consumer.SendParameterValue(std::vector<int32_t>{1, 2, 3}, c.value);
    EXPECT_EQ(probe.Sent, std::vector<Bytes>{ParameterValueWrite({1, 2, 3}, c.universal)}) << c.name;
  }
}

TEST(EmberPlusConsumer, MatrixConnectionsGoOutInOnePackage)
{
  ConsumerProbe probe;
  const std::vector<TEmberPlusMatrixConnection> connections = {
      {1, {2, 3}, EGlowConnectionOperation::Connect},
      {4, {5}, EGlowConnectionOperation::Disconnect},
      {6, {}, EGlowConnectionOperation::Absolute},
  };
  probe.Consumer.SendMatrixConnections(std::vector<int32_t>{2, 1}, connections);
  EXPECT_EQ(probe.Sent, std::vector<Bytes>{MatrixConnectionsWrite(
                            {2, 1}, {ConnectionWrite(1, {2, 3}, 1), ConnectionWrite(4, {5}, 2), ConnectionWrite(6, {}, 0)})});
}

TEST(EmberPlusConsumer, SendsByIdentifierPathFindTheElementOrFail)
{
  ConsumerProbe probe;
  probe.Receive(MixerNode);
  probe.Receive(Frame(Root({Tlv(0x69, {Member(0, Oid({1, 2})), Contents({Member(0, Utf8("gain"))})})})));
  probe.Sent.clear();
  probe.Consumer.SendParameterValueByIdentifierPath("mixer/gain", TGlowTreeValue::NewInteger(45));
  EXPECT_EQ(probe.Sent, std::vector<Bytes>{ParameterValueWrite({1, 2}, {0x02, 0x01, 0x2D})});

  const TEmberPlusMatrixConnection connection{1, {2}, EGlowConnectionOperation::Connect};
  EXPECT_EQ(FailureOf([&] { probe.Consumer.SendParameterValueByIdentifierPath("mixer/nothing", 1); }),
            "Unknown identifier path: mixer/nothing");
  EXPECT_EQ(FailureOf([&] { probe.Consumer.SendParameterValueByIdentifierPath("mixer", 1); }),
            "Not a parameter: mixer");
  EXPECT_EQ(FailureOf([&] { probe.Consumer.SendMatrixConnectionByIdentifierPath("mixer/gain", {&connection, 1}); }),
            "Not a matrix: mixer/gain");
  EXPECT_EQ(probe.Sent.size(), 1u);
}

TEST(EmberPlusConsumer, ClearingTheTreeAlsoForgetsAPartlyReceivedFrame)
{
  ConsumerProbe probe;
  probe.Receive(MixerNode);
  const Bytes next = NodeReport(2, {Member(0, Utf8("router"))});
  probe.Receive(Bytes(next.begin(), next.begin() + 10));
  probe.Consumer.ClearTree();
  EXPECT_EQ(probe.Find("mixer"), nullptr);
  probe.Receive(Bytes(next.begin() + 10, next.end()));  // the rest of the old link's frame
  probe.Receive(next);
  EXPECT_NE(probe.Find("router"), nullptr);
  EXPECT_EQ(probe.Events.back(), "node router 1 new");
}
