/*
 * Runs K8055 connections against fake boards on a fake HID bus and compares the published states,
 * the logs and the written reports with fixed expectations. Apart from the settings test, the
 * tests attach boards to the Library of a TK8055Bed, start connections by card address and then
 * send input reports or set requests. Polling goes on beside the test, so results are awaited
 * through the fake device's read counts or the recorder's states before they are compared. A
 * marker value on analog input 2 ends each delivery of inputs, which lets a test compare a whole
 * list of states instead of searching it.
 */
#include "Protocols/Velleman/K8055Connection.h"

#include "Classes/FakeConnection.h"
#include "Classes/PersistentStorage.h"
#include "Fixtures/FakeK8055Board.h"
#include "Protocols/BuiltinConnectionTypes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

std::unique_ptr<TK8055ConnectionConfigData> K8055Config(const std::string& iID, int32_t iCardAddress)
{
  auto config = std::make_unique<TK8055ConnectionConfigData>();
  config->ID = iID;
  config->CardAddress = iCardAddress;
  return config;
}

// Connections to fake boards on one bus.
struct TK8055Bed {
  // Members are destroyed in reverse order: connections first, then their configs, the bed and the
  // library last. Connections are built from the members above them, so keep this order.
  FakeHIDLibrary Library;
  TConnectionTestBed Bed;
  // Held by pointer so that a config stays at its address when a second one makes the vector grow;
  // the same holds for the connections, whose references Start hands out.
  std::vector<std::unique_ptr<TK8055ConnectionConfigData>> Configs;
  std::vector<std::unique_ptr<TK8055Connection>> Connections;

  // Runs after a failed assertion too. A test may have stopped a connection already, so Stop has
  // to bear a second call.
  ~TK8055Bed()
  {
    for (auto& connection : Connections)
      connection->Stop();
  }

  // The interval is in milliseconds, and 2 keeps the tests short. It is set before the connection
  // is built from the config. The connection is in the list before it starts, so the destructor
  // stops it even if Start throws.
  TK8055Connection& Start(const std::string& iID, int32_t iCardAddress, int32_t iPollInterval = 2)
  {
    Configs.push_back(K8055Config(iID, iCardAddress));
    Configs.back()->PollInterval = iPollInterval;
    auto& connection = Connections.emplace_back(std::make_unique<TK8055Connection>(Bed.Context(), *Configs.back()));
    connection->Start();
    return *connection;
  }

  // The board sends each of the inputs once, each read by a poll that ends before the next is sent;
  // then a report with analog input 2 at iMarker, whose state shows that all before it has arrived.
  void Deliver(FakeK8055Board& ioBoard, const std::string& iID, const std::vector<K8055::TInputs>& iInputs,
               uint8_t iMarker)
  {
    // The marker report repeats the last digital and analog 1 values, so it adds one state and no
    // more: after {0, 128, 7} the report 0, 128, 200 publishes just analog/in/2=200. The marker
    // must differ from the last analog 2 value, as an unchanged input publishes nothing.
    K8055::TInputs last;
    for (const K8055::TInputs& inputs : iInputs) {
      // The casts keep the low 8 bits, so the analog values of a case must lie within 0..255.
      ioBoard.SendInputs(inputs.Digital, static_cast<uint8_t>(inputs.Analog1), static_cast<uint8_t>(inputs.Analog2));
      // A failed ASSERT leaves Deliver, not the calling test, which then goes on to its own
      // expectations.
      ASSERT_TRUE(ioBoard.Device().WaitUntilReadsTaken());
      // A poll reads until nothing is left, once for the digital and once for the analog inputs:
      // after three more reads the poll that took the report has read all it reads.
      ASSERT_TRUE(ioBoard.Device().WaitForReadStarts(ioBoard.Device().ReadStarts().size() + 3));
      last = inputs;
    }
    ioBoard.SendInputs(last.Digital, static_cast<uint8_t>(last.Analog1), iMarker);
    ASSERT_TRUE(WaitForState(iID, "analog/in/2=" + std::to_string(iMarker)));
  }

  // Waits for one more recorded state in each round, of whichever connection, and searches again
  // from the start. States published before the call count as well, so a marker used twice on one
  // connection would be found at once and prove nothing. Gives up when the recorder does not reach
  // the count.
  bool WaitForState(const std::string& iID, const std::string& iState)
  {
    for (size_t count = 1;; ++count) {
      if (!Bed.Recorder.WaitForStates(count))
        return false;
      const Strings states = States(iID);
      if (std::find(states.begin(), states.end(), iState) != states.end())
        return true;
    }
  }

  // All connections of the bed share one recorder, hence the filter. The order of publication is
  // kept, and the tests rely on it.
  Strings States(const std::string& iID)
  {
    Strings states;
    for (const TParameterStateChangeMessage& message : Bed.Recorder.States())
      if (message.Connection == iID)
        states.push_back(message.Parameter + "=" + message.State.CurrentValue.ToCaption());
    return states;
  }

  Strings Logs(TLogLevel iLevel)
  {
    Strings texts;
    for (const TLogMessage& message : Bed.Recorder.Logs())
      if (message.Level == iLevel)
        texts.push_back(message.Text);
    return texts;
  }
};

}  // namespace

TEST(K8055ConnectionConfigDataTest, IsRegisteredWithItsSettingsAndParameters)
{
  RegisterBuiltinConnectionTypes();
  const TConnectionTypeInfo type = TConnectionTypeRegistry::GetConnectionTypeInfo("K8055");
  EXPECT_EQ(type.Category, "USB");
  EXPECT_EQ(type.Description, "Velleman K8055/VM110");

  TK8055ConnectionConfigData config;
  config.SetConfig(NewPersistentObject());
  EXPECT_EQ(config.CardAddress, 0);
  EXPECT_EQ(config.PollInterval, 50);
  config.SetConfig(ParsePersistentJSON(R"({"CardAddress": 3, "PollInterval": 0})")->AsObject());
  EXPECT_EQ(config.CardAddress, 3);
  EXPECT_EQ(config.PollInterval, 0);  // kept as written; the connection polls at its smallest interval
  const IPersistentObjectPtr written = config.GetConfig();
  EXPECT_EQ(written->FindInteger("CardAddress", -1), 3);
  EXPECT_EQ(written->FindInteger("PollInterval", -1), 0);

  Strings rows;
  // A parameter shows as "r" when reading is its sole flag; every other combination of flags shows
  // as "w".
  for (const TParameterInfo& info : config.EnumerateParameters())
    rows.push_back(info.ID + " " + info.Caption + " " + std::string(ParameterValueTypeName(info.ValueDefinition.ValueType)) +
                   (info.Flags == TParameterFlags{TParameterFlag::tsCanRead} ? " r" : " w"));
  // 5 digital inputs, 8 digital outputs and their "all", 2 analog inputs, 2 analog outputs and
  // their "all": 5 + 8 + 1 + 2 + 2 + 1 = 19.
  ASSERT_EQ(rows.size(), 19u);
  EXPECT_EQ(rows[0], "digital/in/1 Digital Input 1 Boolean r");
  EXPECT_EQ(rows[4], "digital/in/5 Digital Input 5 Boolean r");
  EXPECT_EQ(rows[5], "digital/out/1 Digital Out 1 Boolean w");
  EXPECT_EQ(rows[13], "digital/out/all All Digital Out Boolean w");
  EXPECT_EQ(rows[14], "analog/in/1 Analog Input 1 Integer r");
  EXPECT_EQ(rows[16], "analog/out/1 Analog Output 1 Integer w");
  EXPECT_EQ(rows[17], "analog/out/2 Analog Output 2 Integer w");
  EXPECT_EQ(rows[18], "analog/out/all All Analog Out Integer w");
}

TEST(K8055ConnectionTest, PublishesTheInputsThatChangedSinceThePreviousPoll)
{
  struct TCase {
    const char* Name;
    std::vector<K8055::TInputs> Inputs;
    Strings States;
  };
  // The first poll is compared with all inputs off and 0, so a first report of zeros publishes
  // nothing. In the analog case the first report publishes 128 and 7, its repetition nothing, and
  // the third just the fall of input 1 to 0.
  const TCase cases[] = {
      {"nothing on", {{0, 0, 0}}, {}},
      {"inputs 1 and 3, twice", {{0b00101, 0, 0}, {0b00101, 0, 0}}, {"digital/in/1=true", "digital/in/3=true"}},
      {"all on, then off",
       {{0b11111, 0, 0}, {0, 0, 0}},
       {"digital/in/1=true", "digital/in/2=true", "digital/in/3=true", "digital/in/4=true", "digital/in/5=true",
        "digital/in/1=false", "digital/in/2=false", "digital/in/3=false", "digital/in/4=false", "digital/in/5=false"}},
      {"analog", {{0, 128, 7}, {0, 128, 7}, {0, 0, 7}}, {"analog/in/1=128", "analog/in/2=7", "analog/in/1=0"}},
  };
  for (const TCase& c : cases) {
    // A new bed for each case, because a connection remembers the inputs of its previous poll.
    TK8055Bed bed;
    FakeK8055Board board(bed.Library, 0);
    bed.Start("k8055", 0);
    bed.Deliver(board, "k8055", c.Inputs, 200);
    Strings states = bed.States("k8055");
    ASSERT_FALSE(states.empty());
    states.pop_back();  // the marker
    EXPECT_EQ(states, c.States) << c.Name;
  }
}

TEST(K8055ConnectionTest, SetRequestsDriveTheOutputsOrAreLeftUnhandled)
{
  struct TCase {
    const char* Path;
    TParameterValue Value;
    TBytes Report;  // empty: not handled, nothing sent
  };
  // Analog outputs take true as 0xFF and false as 0. Numbers outside 0..255, such as 300, -1 and
  // 256, are left unhandled rather than limited. An "all" path sets both analog bytes: "77" gives
  // 0x4D twice. Text and numbers are converted for digital outputs too.
  const TCase cases[] = {
      {"digital/out/all", true, {0x00, 0x05, 0xFF, 0x00, 0x00, 0, 0, 0, 0}},
      {"digital/out/all", "false", {0x00, 0x05, 0x00, 0x00, 0x00, 0, 0, 0, 0}},
      {"digital/out/3", true, {0x00, 0x05, 0x04, 0x00, 0x00, 0, 0, 0, 0}},
      {"digital/out/1", int32_t(1), {0x00, 0x05, 0x01, 0x00, 0x00, 0, 0, 0, 0}},
      {"digital/out/9", true, {}},
      {"digital/out/10", true, {}},
      {"digital/out/0", true, {}},
      {"analog/out/1", true, {0x00, 0x05, 0x00, 0xFF, 0x00, 0, 0, 0, 0}},
      {"analog/out/1", int32_t(128), {0x00, 0x05, 0x00, 0x80, 0x00, 0, 0, 0, 0}},
      {"analog/out/1", int32_t(300), {}},
      {"analog/out/2", int32_t(-1), {}},
      {"analog/out/2", false, {0x00, 0x05, 0x00, 0x00, 0x00, 0, 0, 0, 0}},
      {"analog/out/3", int32_t(5), {}},
      {"analog/out/all", "77", {0x00, 0x05, 0x00, 0x4D, 0x4D, 0, 0, 0, 0}},
      {"analog/out/all", true, {0x00, 0x05, 0x00, 0xFF, 0xFF, 0, 0, 0, 0}},
      {"analog/out/all", int32_t(256), {}},
      {"digital/in/1", true, {}},
  };
  for (const TCase& c : cases) {
    const std::string name = std::string(c.Path) + " " + c.Value.ToCaption();
    TK8055Bed bed;
    FakeK8055Board board(bed.Library, 1);
    bed.Start("k8055", 1);
    // A request that is surely handled follows, so that the first has been carried out.
    bed.Bed.RequestSet("k8055", c.Path, c.Value);
    bed.Bed.RequestSet("k8055", "digital/out/8", true);
    ASSERT_TRUE(bed.WaitForState("k8055", "digital/out/8=true")) << name;
    // The outputs add up, because a report carries all of them: after digital/out/3 (0x04) the
    // closing request sends 0x84, and after an unhandled request 0x80 alone. Switching off what is
    // already off still sends a report.
    std::vector<TBytes> expected;
    if (!c.Report.empty())
      expected.push_back(c.Report);
    TBytes last = expected.empty() ? TBytes{0x00, 0x05, 0x00, 0x00, 0x00, 0, 0, 0, 0} : c.Report;
    last[2] |= 0x80;
    expected.push_back(last);
    EXPECT_EQ(board.Writes(), expected) << name;
    // A handled request echoes the requested value.
    const Strings states = bed.States("k8055");
    // The echo has the caption of the value as requested, not of the byte sent: analog/out/1 set
    // to true comes back as true, not as 255.
    const std::string echo = std::string(c.Path) + "=" + c.Value.ToCaption();
    EXPECT_EQ(std::count(states.begin(), states.end(), echo), c.Report.empty() ? 0 : 1) << name;
  }
}

TEST(K8055ConnectionTest, TwoBoardsPollInTurnAndEachConnectionReachesOnlyItsOwn)
{
  TK8055Bed bed;
  FakeK8055Board board0(bed.Library, 0);
  FakeK8055Board board1(bed.Library, 1);
  bed.Start("first", 0);
  bed.Start("second", 1);

  // Both connections poll while one board sends. Read starts are counted per device, so the polls
  // of the other board cannot end the wait early.
  bed.Deliver(board1, "second", {{0b00010, 0, 0}}, 201);
  bed.Deliver(board0, "first", {{0b10000, 0, 0}}, 200);
  EXPECT_EQ(bed.States("first"), (Strings{"digital/in/5=true", "analog/in/2=200"}));
  EXPECT_EQ(bed.States("second"), (Strings{"digital/in/2=true", "analog/in/2=201"}));

  bed.Bed.RequestSet("second", "analog/out/2", int32_t(9));
  ASSERT_TRUE(bed.WaitForState("second", "analog/out/2=9"));
  EXPECT_EQ(board1.Writes(), (std::vector<TBytes>{{0x00, 0x05, 0x00, 0x00, 0x09, 0, 0, 0, 0}}));
  EXPECT_TRUE(board0.Writes().empty());

  // Stopping one connection closes its board only; the other goes on polling.
  bed.Connections[0]->Stop();
  // Checked without waiting, so the device has to be closed by the time Stop returns.
  EXPECT_FALSE(board0.Device().IsOpen());
  EXPECT_TRUE(board1.Device().IsOpen());
  // A new marker, since 201 is already among the states of this connection.
  bed.Deliver(board1, "second", {{0, 0, 0}}, 202);
  EXPECT_EQ(bed.States("second").back(), "analog/in/2=202");
}

TEST(K8055ConnectionTest, AStartThatFailsNamesTheAddressAndClosesNoOtherBoard)
{
  struct TCase {
    int32_t CardAddress;
    const char* Error;
  };
  // Address 2 is in range but has no board, so opening it fails; 4 and -1 lie just outside the
  // range and are refused with a message of their own.
  for (const TCase& c : {TCase{2, "OpenDevice(2): -1"}, TCase{4, "Card address 4 is outside 0..3"},
                         TCase{-1, "Card address -1 is outside 0..3"}}) {
    TK8055Bed bed;
    FakeK8055Board board(bed.Library, 0);
    // This connection holds the open device that a failed start of the other one must leave alone.
    bed.Start("running", 0);
    auto config = K8055Config("failing", c.CardAddress);
    TK8055Connection failing(bed.Bed.Context(), *config);
    try {
      failing.Start();
      ADD_FAILURE() << c.CardAddress;
    } catch (const std::exception& e) {
      EXPECT_STREQ(e.what(), c.Error);
    }
    failing.Stop();
    EXPECT_TRUE(board.Device().IsOpen()) << c.CardAddress;
  }
}

TEST(K8055ConnectionTest, APollThatFailsIsLoggedOnceAndPollingGoesOn)
{
  TK8055Bed bed;
  FakeK8055Board board(bed.Library, 3);
  bed.Start("k8055", 3);
  // Two failures in a row give one log entry. The successful polls that follow end the series, so
  // the third failure is logged again: three failures, two entries.
  board.Device().QueueReadError("Device unplugged");
  board.Device().QueueReadError("Device unplugged");
  // Both errors must be taken before reports are sent, or the read counting in Deliver would
  // include them.
  ASSERT_TRUE(board.Device().WaitUntilReadsTaken());
  bed.Deliver(board, "k8055", {{0b00001, 0, 0}}, 200);
  board.Device().QueueReadError("Device unplugged");
  ASSERT_TRUE(board.Device().WaitUntilReadsTaken());
  // Analog input 2 stays at the 200 of the first marker, and no second analog/in/2=200 appears.
  // The remembered inputs thus survive a failed poll instead of going back to 0.
  bed.Deliver(board, "k8055", {{0, 0, 200}}, 201);

  EXPECT_EQ(bed.Logs(TLogLevel::llError),
            (Strings{"Poll failed: hid_read_timeout: Device unplugged", "Poll failed: hid_read_timeout: Device unplugged"}));
  EXPECT_EQ(bed.States("k8055"),
            (Strings{"digital/in/1=true", "analog/in/2=200", "digital/in/1=false", "analog/in/2=201"}));
}

TEST(K8055ConnectionTest, AnIntervalOfZeroPollsWithAPauseRatherThanWithout)
{
  TK8055Bed bed;
  FakeK8055Board board(bed.Library, 0);
  bed.Start("k8055", 0, 0);
  // Each poll reads twice and waits at least 1 ms before the next.
  ASSERT_TRUE(board.Device().WaitForReadStarts(21));
  const std::vector<FakeHIDDevice::TimePoint> starts = board.Device().ReadStarts();
  EXPECT_GE(starts[20] - starts[0], std::chrono::milliseconds(10));
}
