/*
 * Checks what TBaseConnection does for its subclasses: creation through a type entry, sub-state
 * messages and logging. The connections publish through the test bed, whose recorder collects the
 * messages for comparison. Delivery is not immediate, so the tests log a last line and wait for it
 * before they read the recorder.
 */
#include "Classes/BaseConnection.h"

#include <gtest/gtest.h>

#include <memory>
#include <typeinfo>

#include "Classes/FakeConnection.h"
#include "EnumHelpers.h"

namespace {

// Configuration data of a type that is no parameter connection type.
class TPlainConfigData final : public TBaseConnectionConfigData {
public:
  // Deriving straight from TBaseConnectionConfigData is what makes this type unacceptable to a
  // parameter connection.
  static constexpr std::string_view ClassIDAttribute = "Plain";
  TPlainConfigData() : TBaseConnectionConfigData(GetClassConfig<TPlainConfigData>()) {}
};

struct BaseConnectionTest : testing::Test {
  TConnectionTestBed Bed;
  TFakeConnectionConfigData Config;

  std::unique_ptr<TFakeConnection> NewConnection()
  {
    Config.ID = "fake-1";
    return std::make_unique<TFakeConnection>(Bed.Context(), Config);
  }
};

TEST_F(BaseConnectionTest, TheTypeEntryCreatesConfigurationAndConnection)
{
  const TConnectionTypeInfo info = TConnectionTypeInfo::Create<TFakeConnection, TFakeConnectionConfigData>();
  EXPECT_EQ(info.ID, "FakeDevice");
  EXPECT_EQ(info.Category, "Fakes");
  EXPECT_EQ(info.Description, "Fake Device");

  const std::unique_ptr<TBaseConnectionConfigData> config = info.ConfigDataClass();
  EXPECT_EQ(config->GetTypeID(), "FakeDevice");
  EXPECT_EQ(config->Description, "Fake Device");
  std::unique_ptr<TBaseConnection> connection = info.ConnectionClass(Bed.Context(), *config);
  EXPECT_EQ(connection->ConnectionID(), config->ID);
  // The addresses are compared because the connection refers to the caller's object and makes no
  // copy. The configuration must therefore outlive the connection.
  EXPECT_EQ(&connection->ConfigData(), config.get());
  connection->Stop();
}

TEST_F(BaseConnectionTest, AParameterConnectionRefusesOtherConfigurationData)
{
  TPlainConfigData plain;
  // std::bad_cast is what a failed dynamic_cast to a reference throws, so the refusal happens
  // during construction.
  EXPECT_THROW(TFakeConnection(Bed.Context(), plain), std::bad_cast);
}

TEST_F(BaseConnectionTest, PublishesTheSubStateOnlyWhenItChanges)
{
  auto connection = NewConnection();
  EXPECT_EQ(connection->State(), TConnectionSubState::cssConnected);
  // The fake connection starts out connected, so of these four calls only the second and the
  // fourth change anything: two messages, not connected and then connected.
  connection->SetState(TConnectionSubState::cssConnected);
  connection->SetState(TConnectionSubState::cssNotConnected);
  connection->SetState(TConnectionSubState::cssNotConnected);
  connection->SetState(TConnectionSubState::cssConnected);
  connection->Log(TLogLevel::llInfo, "marker");
  ASSERT_TRUE(Bed.Recorder.WaitForLog("marker"));

  const auto subStates = Bed.Recorder.SubStates();
  ASSERT_EQ(subStates.size(), 2u);
  EXPECT_EQ(subStates[0].Connection, "fake-1");
  EXPECT_EQ(subStates[0].State, TConnectionSubState::cssNotConnected);
  EXPECT_EQ(subStates[1].State, TConnectionSubState::cssConnected);
  connection->Stop();
}

TEST_F(BaseConnectionTest, LogsWithTheConnectionAsOriginAndDebugLinesOnlyWhenAsked)
{
  auto quiet = NewConnection();
  quiet->LogDebugFmt("hidden %d", 1);
  quiet->LogFmt(TLogLevel::llError, "Lost %s after %d tries", "link", 3);
  quiet->Log(TLogLevel::llInfo, "quiet done");
  // Both connections refer to this one Config, so the quiet one must have written its lines before
  // the ID and the debug flag change.
  Config.ID = "fake-2";
  Config.DebugLog = true;
  TFakeConnection talkative(Bed.Context(), Config);
  // The precision pads 10 to two digits, and the expected text "0A" shows that this formatter
  // writes hexadecimal in upper case even for a small x.
  talkative.LogDebugFmt("shown %.2x", 10);
  talkative.Log(TLogLevel::llInfo, "talkative done");
  // Each connection has its own last line to wait for, as one's line says nothing about the
  // other's.
  ASSERT_TRUE(Bed.Recorder.WaitForLog("quiet done"));
  ASSERT_TRUE(Bed.Recorder.WaitForLog("talkative done"));

  std::vector<std::string> quietLines, talkativeLines;
  for (const TLogMessage& log : Bed.Recorder.Logs()) {
    const std::string line = TEnum<TLogLevel>::ToKey(log.Level) + " " + log.Text;
    (log.Origin == "fake-1" ? quietLines : talkativeLines).push_back(line);
  }
  EXPECT_EQ(quietLines, (std::vector<std::string>{"Error Lost link after 3 tries", "Info quiet done"}));
  EXPECT_EQ(talkativeLines, (std::vector<std::string>{"Debug shown 0A", "Info talkative done"}));
  quiet->Stop();
  talkative.Stop();
}

}  // namespace
