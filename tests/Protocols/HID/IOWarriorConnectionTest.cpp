/*
 * Runs the IO-Warrior connection against a fake board and checks the pins it declares, the states
 * it publishes from input reports and the output it writes on set requests. A bed starts the
 * connection in its constructor and stops it in its destructor; in between, a test queues reports
 * or sends requests and reads the outcome from the fake and the recorder. The connection works
 * asynchronously, so the tests wait for a log line, a write or a number of states before they
 * compare.
 */
#include "Protocols/HID/IOWarriorConnection.h"

#include "Classes/FakeConnection.h"
#include "Classes/Tools.h"
#include "Fixtures/FakeHIDDevice.h"
#include "Protocols/BuiltinConnectionTypes.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

constexpr uint16_t IOWarriorVendorID = 0x07C0;

// Gives the same hex text as the connection's log, such as "FF 7E" for two bytes, so expected log
// lines can be built from the reports.
std::string Dump(const TBytes& iBytes)
{
  std::string dump;
  AppendHexBytes(iBytes, 0, -1, dump);
  return dump;
}

// A running connection to a fake board of one product.
struct TIOWarriorBed {
  // The order of the members matters: Device comes out of Library, and Connection follows
  // everything it uses, so it is destroyed before them.
  FakeHIDLibrary Library;
  std::shared_ptr<FakeHIDDevice> Device;
  TConnectionTestBed Bed;
  TIOWarriorConnectionConfigData Config;
  std::unique_ptr<TIOWarriorConnection> Connection;

  explicit TIOWarriorBed(uint16_t iProductID)
    : Device(Library.AddDevice(HIDDeviceInfo("/dev/hidraw1", IOWarriorVendorID, iProductID)))
  {
    Config.ID = "iow-1";
    Config.VendorID = IOWarriorVendorID;
    Config.ProductID = iProductID;
    Connection = std::make_unique<TIOWarriorConnection>(Bed.Context(), Config);
    Connection->Start();
  }
  // A destructor's body runs before the members are destroyed, so the connection stops while the
  // board and the recorder still exist.
  ~TIOWarriorBed() { Connection->Stop(); }

  // Delivers the reports, then a report of a length no board takes, whose warning shows that
  // everything the reports published has arrived; returns that last report.
  TBytes Deliver(const std::vector<TBytes>& iReports)
  {
    for (const TBytes& report : iReports)
      Device->QueueReport(report);
    // Nine bytes exceed the longest report used here, which has seven. The counter fills the
    // marker, so the first is nine times 01 and the second nine times 02; with equal markers, a
    // second wait would be met by the first one's log line.
    const TBytes marker(9, static_cast<uint8_t>(++fDeliveries));
    Device->QueueReport(marker);
    EXPECT_TRUE(Bed.Recorder.WaitForLog("Invalid report length: " + Dump(marker)));
    return marker;
  }
  // A set request, once the board has its write.
  void Set(const std::string& iPath, bool iValue)
  {
    // Taken before the request, so that the wait below is for this request's write and not for an
    // earlier one.
    const size_t writes = Device->Writes().size();
    Bed.RequestSet("iow-1", iPath, TParameterValue(iValue));
    // A failed ASSERT leaves this helper but not the calling test. The write does not prove that
    // the echo has arrived, so callers wait for states separately.
    ASSERT_TRUE(Device->WaitForWrites(writes + 1)) << iPath;
  }
  // Lists the changes in order of arrival, as in "pin/0/0=true", so a comparison also catches
  // surplus, repeated and misplaced messages.
  Strings States()
  {
    Strings states;
    for (const TParameterStateChangeMessage& message : Bed.Recorder.States())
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

  int fDeliveries = 0;
};

}  // namespace

TEST(IOWarriorConnectionConfigDataTest, IsRegisteredAndDeclaresOnePinParameterPerPinOfTheProduct)
{
  RegisterBuiltinConnectionTypes();
  const TConnectionTypeInfo type = TConnectionTypeRegistry::GetConnectionTypeInfo("IOWarrior");
  EXPECT_EQ(type.Category, "USB");
  EXPECT_EQ(type.Description, "IOWarrior");

  struct TCase {
    int32_t ProductID;
    size_t Pins;
    const char* Last;
  };
  // With eight pins to a port, 50 pins fill ports 0 to 5 and leave pins 0 and 1 of port 6. The
  // product 0x11500 equals 0x1500 in its low 16 bits and must not be cut down to it, so it has no
  // pins.
  for (const TCase& c : {TCase{0x1500, 32, "pin/3/7"}, TCase{0x1501, 16, "pin/1/7"}, TCase{0x1503, 50, "pin/6/1"},
                         TCase{0x1502, 0, ""}, TCase{0x11500, 0, ""}}) {
    TIOWarriorConnectionConfigData config;
    config.VendorID = 0x1234;  // not looked at
    config.ProductID = c.ProductID;
    const std::vector<TParameterInfo> parameters = config.EnumerateParameters();
    // Has to stop the test on a mismatch, since back() and index 9 below need enough entries.
    ASSERT_EQ(parameters.size(), c.Pins) << c.ProductID;
    if (c.Pins == 0)
      continue;
    EXPECT_EQ(parameters.back().ID, c.Last);
    // Ports and pins count from 0 and pins run fastest: index 9 = 1 * 8 + 1 is port 1, pin 1.
    EXPECT_EQ(parameters[9].ID, "pin/1/1");
    EXPECT_EQ(parameters[9].Caption, "Port 1 Pin 1");
    EXPECT_EQ(parameters[9].ValueDefinition.ValueType, TParameterValueType::pvtBoolean);
    EXPECT_EQ(parameters[9].Flags, (TParameterFlags{TParameterFlag::tsCanRead, TParameterFlag::tsCanWrite}));
  }
}

TEST(IOWarriorConnectionTest, PublishesThePinsWhoseLevelChangedWithLowAsTrue)
{
  struct TCase {
    uint16_t ProductID;
    std::vector<TBytes> Reports;
    Strings States;
    Strings Warnings;
  };
  // In the first case FE clears bit 0 of byte 0, so pin/0/0 turns true, and the next report turns
  // it false again. The report of five bytes brings a warning and no states. 7E then clears bits 0
  // and 7 of byte 1, which gives pin/1/0 and pin/1/7 in that order.
  const TCase cases[] = {
    // The first report publishes only the pins that read low; later ones every change.
    {0x1500,
     {{0xFE, 0xFF, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, {0xFF, 0x7E, 0xFF, 0xFF}},
     {"pin/0/0=true", "pin/0/0=false", "pin/1/0=true", "pin/1/7=true"},
     {"Invalid report length: FF FF FF FF FF"}},
    // The bits of the last port beyond the board's pins are no pins.
    {0x1503, {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00}}, {"pin/6/0=true", "pin/6/1=true"}, {}},
    {0x1501, {{0xFF, 0xFF, 0xFF, 0xFF}, {0xFD, 0x00}}, {"pin/0/1=true", "pin/1/0=true", "pin/1/1=true",
     "pin/1/2=true", "pin/1/3=true", "pin/1/4=true", "pin/1/5=true", "pin/1/6=true", "pin/1/7=true"},
     {"Invalid report length: FF FF FF FF"}},
    // An unknown product has no pins, so every report is of the wrong length.
    {0x1502, {{0xFF}}, {}, {"Invalid report length: FF"}},
  };
  for (const TCase& c : cases) {
    // A new bed for each case, so its first report meets a connection that has seen none.
    TIOWarriorBed bed(c.ProductID);
    const TBytes marker = bed.Deliver(c.Reports);
    EXPECT_EQ(bed.States(), c.States) << c.ProductID;
    Strings warnings = c.Warnings;
    // The marker is itself a report of the wrong length, so its warning is the last one expected.
    warnings.push_back("Invalid report length: " + Dump(marker));
    EXPECT_EQ(bed.Logs(TLogLevel::llWarning), warnings) << c.ProductID;
    // Every report is dumped at debug level, though the connection's debug log is off.
    Strings dumps;
    // Reports refused for their length are expected here too: the dump does not depend on a report
    // being usable.
    for (const TBytes& report : c.Reports)
      dumps.push_back(Dump(report));
    dumps.push_back(Dump(marker));
    EXPECT_EQ(bed.Logs(TLogLevel::llDebug), dumps) << c.ProductID;
  }
}

TEST(IOWarriorConnectionTest, ASetRequestWritesTheOutputOfEveryPortAndRefusesPinsTheBoardLacks)
{
  struct TStep {
    const char* Path;
    bool Value;
    std::optional<TBytes> Write;  // none: refused
  };
  struct TCase {
    uint16_t ProductID;
    std::vector<TStep> Steps;
  };
  // A write is a leading 00, which hidapi takes as the report number, then one byte for each port,
  // with a cleared bit for a pin set to true. In the first case pin/1/2 turns its port's FF into
  // FB. Then pin/3/7 turns the last byte into 7F while FB stays, so earlier requests are kept.
  // Releasing pin/1/2 restores FF and leaves 7F alone.
  const TCase cases[] = {
    {0x1500,
     {{"pin/1/2", true, TBytes{0x00, 0xFF, 0xFB, 0xFF, 0xFF}},
      {"pin/3/7", true, TBytes{0x00, 0xFF, 0xFB, 0xFF, 0x7F}},
      {"pin/4/0", true, std::nullopt},
      {"pin/0/8", true, std::nullopt},
      {"pin/99999999999999999999/0", true, std::nullopt},
      {"pin/1/2/x", true, std::nullopt},
      {"pin/-1/2", true, std::nullopt},
      {"pin/1/2", false, TBytes{0x00, 0xFF, 0xFF, 0xFF, 0x7F}}}},
    {0x1503,
     {{"pin/6/2", true, std::nullopt},
      {"pin/6/1", true, TBytes{0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFD}}}},
    {0x1501, {{"pin/2/0", true, std::nullopt}, {"pin/0/0", true, TBytes{0x00, 0xFE, 0xFF}}}},
  };
  for (const TCase& c : cases) {
    TIOWarriorBed bed(c.ProductID);
    std::vector<TBytes> writes;
    Strings echoes;
    for (const TStep& step : c.Steps)
      if (step.Write) {
        bed.Set(step.Path, step.Value);
        writes.push_back(*step.Write);
        echoes.push_back(std::string(step.Path) + "=" + (step.Value ? "true" : "false"));
      } else {
        // A refused request leaves no write to wait for, so the steps of a case have to end with
        // an accepted one.
        bed.Bed.RequestSet("iow-1", step.Path, TParameterValue(step.Value));
      }
    // Requests are carried out in order: the refused ones were done before the last write.
    EXPECT_EQ(bed.Device->Writes(), writes) << c.ProductID;
    // Echoes arrive apart from the writes. The comparison after the wait also shows that refused
    // requests are not echoed.
    ASSERT_TRUE(bed.Bed.Recorder.WaitForStates(echoes.size()));
    EXPECT_EQ(bed.States(), echoes) << c.ProductID;
  }
}

TEST(IOWarriorConnectionTest, ADrivenPinIsNotPublishedFromReportsUntilItIsReleased)
{
  TIOWarriorBed bed(0x1500);
  bed.Set("pin/0/0", true);
  ASSERT_TRUE(bed.Bed.Recorder.WaitForStates(1));
  // Both reports read pin/0/0 low, which matches what was set, and still bring no second message
  // for it. The second report also clears bit 0 of byte 1, so pin/1/0 is published as usual.
  bed.Deliver({{0xFE, 0xFF, 0xFF, 0xFF}, {0xFE, 0xFE, 0xFF, 0xFF}});
  EXPECT_EQ(bed.States(), (Strings{"pin/0/0=true", "pin/1/0=true"}));

  bed.Set("pin/0/0", false);
  // The third state is the echo of the release. Waiting for it here keeps it ahead of whatever the
  // next report publishes.
  ASSERT_TRUE(bed.Bed.Recorder.WaitForStates(3));
  // The level stored before the pin was driven was false; it now reads low.
  bed.Deliver({{0xFE, 0xFE, 0xFF, 0xFF}});
  EXPECT_EQ(bed.States(), (Strings{"pin/0/0=true", "pin/1/0=true", "pin/0/0=false", "pin/0/0=true"}));
}
