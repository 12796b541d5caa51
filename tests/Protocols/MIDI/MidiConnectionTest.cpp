#include "Protocols/MIDI/MidiInputConnection.h"
#include "Protocols/MIDI/MidiOutputConnection.h"

#include "Classes/FakeConnection.h"
#include "Classes/PersistentStorage.h"
#include "Fixtures/FakeMidiLibrary.h"
#include "Protocols/BuiltinConnectionTypes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;
using TBytes = std::vector<uint8_t>;

// Connections of one type on one bus, over a fake MIDI system with two ports each way.
template <class TConnection, class TConfigData>
struct TMidiBed {
  FakeMidiLibrary Midi{{"Keyboard", "Faders"}, {"Synth", "Lights"}};
  TConnectionTestBed Bed;
  TConfigData Config;
  std::unique_ptr<TConnection> Connection;

  TMidiBed()
  {
    Config.ID = "midi";
    Config.DeviceIndex = 1;
  }
  ~TMidiBed()
  {
    if (Connection)
      Connection->Stop();
  }

  // The start's error text, or nothing when it started.
  std::optional<std::string> Start()
  {
    try {
      Connection = std::make_unique<TConnection>(Bed.Context(), Config);
      Connection->Start();
      return std::nullopt;
    } catch (const EConnectionError& e) {
      return e.what();
    }
  }

  Strings States(size_t iCount)
  {
    return Bed.StateTexts(iCount);
  }

  // Whether the states include iState, waiting for each new one.
  bool WaitForState(const std::string& iState)
  {
    for (size_t count = 1;; ++count) {
      const Strings states = States(count);
      if (std::find(states.begin(), states.end(), iState) != states.end())
        return true;
      if (states.size() < count)
        return false;
    }
  }
};

using TInputBed = TMidiBed<TMidiInputConnection, TMidiInputConnectionConfigData>;
using TOutputBed = TMidiBed<TMidiOutputConnection, TMidiOutputConnectionConfigData>;

Strings ParameterRows(const TBaseParameterConnectionConfigData& iConfig)
{
  Strings rows;
  for (const TParameterInfo& info : iConfig.EnumerateParameters())
    rows.push_back(info.ID + " " + info.Caption + " " + std::string(ParameterValueTypeName(info.ValueDefinition.ValueType)) +
                   (info.ValueDefinition.IntegerRangeSet
                        ? " " + std::to_string(info.ValueDefinition.IntegerRangeLow) + ".." +
                              std::to_string(info.ValueDefinition.IntegerRangeHigh)
                        : "") +
                   (info.Flags == TParameterFlags{TParameterFlag::tsCanRead} ? " r" : " w"));
  return rows;
}

}  // namespace

TEST(MidiConnectionConfigDataTest, BothTypesAreRegisteredAfterTheEmberPlusConsumerWithTheDeviceIndex)
{
  RegisterBuiltinConnectionTypes();
  Strings ids;
  for (const TConnectionTypeInfo& type : TConnectionTypeRegistry::GetConnectionTypes())
    ids.push_back(type.ID);
  const auto ember = std::find(ids.begin(), ids.end(), "EmberPlusConsumer");
  ASSERT_GE(std::distance(ember, ids.end()), 3);
  EXPECT_EQ(*(ember + 1), "MidiInput");
  EXPECT_EQ(*(ember + 2), "MidiOutput");
  for (const char* id : {"MidiInput", "MidiOutput"}) {
    const TConnectionTypeInfo type = TConnectionTypeRegistry::GetConnectionTypeInfo(id);
    EXPECT_EQ(type.Category, "MIDI");
    EXPECT_EQ(type.Description, id == std::string("MidiInput") ? "MIDI Input" : "MIDI Output");
  }

  TMidiOutputConnectionConfigData config;
  EXPECT_EQ(config.DeviceIndex, 0);
  config.DeviceIndex = 4;
  config.SetConfig(NewPersistentObject());
  EXPECT_EQ(config.DeviceIndex, 4);  // a missing key keeps the value
  config.SetConfig(ParsePersistentJSON(R"({"DeviceIndex": -1})")->AsObject());
  EXPECT_EQ(config.DeviceIndex, -1);
  EXPECT_EQ(config.GetConfig()->FindInteger("DeviceIndex", 0), -1);
}

TEST(MidiConnectionConfigDataTest, EveryStatusAndFirstDataByteIsAParameterAndTheOutputAddsSysEx)
{
  const Strings input = ParameterRows(TMidiInputConnectionConfigData());
  ASSERT_EQ(input.size(), 256u * 128u);
  EXPECT_EQ(input[0], "0/0 Status 0 Data 0 Integer 0..127 r");
  EXPECT_EQ(input[128], "1/0 Status 1 Data 0 Integer 0..127 r");
  EXPECT_EQ(input[144 * 128 + 60], "144/60 Status 144 Data 60 Integer 0..127 r");
  EXPECT_EQ(input.back(), "255/127 Status 255 Data 127 Integer 0..127 r");

  const Strings output = ParameterRows(TMidiOutputConnectionConfigData());
  ASSERT_EQ(output.size(), 256u * 128u + 1);
  EXPECT_EQ(output[176 * 128 + 7], "176/7 Status 176 Data 7 Integer 0..127 w");
  EXPECT_EQ(output.back(), "sysex SysEx String w");
}

TEST(MidiConnectionTest, WithoutADeviceNeitherTypeCanBeCreated)
{
  TInputBed input;
  input.Config.DeviceIndex = -1;
  EXPECT_EQ(input.Start(), "Device is not set");
  TOutputBed output;
  output.Config.DeviceIndex = -1;
  EXPECT_EQ(output.Start(), "Device is not set");
}

TEST(MidiConnectionTest, APortThatCannotBeOpenedOrStartedFailsTheStartNamingTheCallAndItsNumber)
{
  struct TCase {
    const char* Name;
    int32_t DeviceIndex;
    TMidiError OpenFailure;
    uint32_t StartResult;
    const char* InputError;
    const char* OutputError;
  };
  const TCase cases[] = {
      {"port gone", 2, {}, 0, "Error opening device: midiInOpen error 2", "Error opening device: midiOutOpen error 2"},
      {"no MIDI system", 0, {Midi::NoDriver, "no JACK server is running"}, 0,
       "Error opening device: midiInOpen error 6 (no JACK server is running)",
       "Error opening device: midiOutOpen error 6 (no JACK server is running)"},
      {"start refused", 1, {}, Midi::Failed, "Error opening device: midiInStart error 1", nullptr},
  };
  for (const TCase& c : cases) {
    {
      TInputBed bed;
      bed.Config.DeviceIndex = c.DeviceIndex;
      bed.Midi.OpenFailure = c.OpenFailure;
      bed.Midi.Input(1).StartResult = c.StartResult;
      EXPECT_EQ(bed.Start(), c.InputError) << c.Name;
      EXPECT_FALSE(bed.Midi.Input(1).IsOpen()) << c.Name;
    }
    if (c.OutputError) {
      TOutputBed bed;
      bed.Config.DeviceIndex = c.DeviceIndex;
      bed.Midi.OpenFailure = c.OpenFailure;
      EXPECT_EQ(bed.Start(), c.OutputError) << c.Name;
    }
  }
}

TEST(MidiConnectionTest, EveryShortMessageReceivedPublishesItsSecondDataByteUnderStatusAndFirstDataByte)
{
  TInputBed bed;
  ASSERT_EQ(bed.Start(), std::nullopt);
  EXPECT_TRUE(bed.Midi.Input(1).IsOpen());
  EXPECT_FALSE(bed.Midi.Input(0).IsOpen());

  const uint32_t messages[] = {
      Midi::PackShortMessage(0x90, 60, 100),  // note-on, channel 1
      Midi::PackShortMessage(0x80, 60, 64),   // its note-off with release velocity
      Midi::PackShortMessage(0x9F, 1, 127),   // note-on, channel 16
      Midi::PackShortMessage(0xF8, 0, 0),     // timing clock: one byte, every time
      Midi::PackShortMessage(0xF8, 0, 0),
      Midi::PackShortMessage(0xB0, 7, 0),
      0xFFFFFFFF,  // data bytes are 7 bits wide, whatever the higher bits say
  };
  for (uint32_t message : messages)
    ASSERT_TRUE(bed.Midi.Input(1).Receive(message));
  EXPECT_EQ(bed.States(std::size(messages)),
            (Strings{"144/60=100", "128/60=64", "159/1=127", "248/0=0", "248/0=0", "176/7=0", "255/127=127"}));

  bed.Connection->Stop();
  EXPECT_FALSE(bed.Midi.Input(1).IsOpen());
  EXPECT_FALSE(bed.Midi.Input(1).Receive(messages[0]));
}

TEST(MidiConnectionTest, ShortMessageSetsSendStatusDataAndValueWhenEachIsAByteAndEchoTheValue)
{
  struct TCase {
    const char* Path;
    TParameterValue Value;
    std::optional<uint32_t> Sent;  // none: not handled, not echoed
  };
  const TCase cases[] = {
      {"176/7", int32_t(127), 0x7F07B0},  // controller 7 to 127 on channel 1
      {"176/7", int32_t(300), std::nullopt},
      {"176/7", int32_t(256), std::nullopt},
      {"176/7", int32_t(255), 0xFF07B0},
      {"176/7", int32_t(-1), std::nullopt},
      {"176/7", int64_t(0x100000005), std::nullopt},  // not 5: the whole number counts
      {"176/200", int32_t(5), 0x05C8B0},              // data bytes up to 255 go out as they are
      {"144/60", "100", 0x643C90},
      {"255/255", int32_t(0), 0x00FFFF},
      {"256/0", int32_t(0), std::nullopt},
      {"0/256", int32_t(0), std::nullopt},
      {"99999999999999999999/1", int32_t(0), std::nullopt},
      {"0176/07", int32_t(1), 0x0107B0},
      {"176/7/1", int32_t(1), std::nullopt},
      {"x176/7", int32_t(1), std::nullopt},
      {"SysEx", "F0F7", std::nullopt},
  };
  for (const TCase& c : cases) {
    const std::string name = std::string(c.Path) + " = " + c.Value.ToCaption();
    TOutputBed bed;
    ASSERT_EQ(bed.Start(), std::nullopt);
    // A request that is surely handled follows, so that the first has been carried out.
    bed.Bed.RequestSet("midi", c.Path, c.Value);
    bed.Bed.RequestSet("midi", "254/0", int32_t(0));
    ASSERT_TRUE(bed.WaitForState("254/0=0")) << name;
    std::vector<uint32_t> sent;
    Strings states;
    if (c.Sent) {
      sent.push_back(*c.Sent);
      states.push_back(std::string(c.Path) + "=" + std::to_string(*c.Sent >> 16));
    }
    sent.push_back(0xFE);
    states.push_back("254/0=0");
    EXPECT_EQ(bed.Midi.Output(1).ShortMessages(), sent) << name;
    EXPECT_EQ(bed.States(states.size()), states) << name;
  }
}

TEST(MidiConnectionTest, SysExSetsGoOutOneAtATimeEachAfterThePortReportedTheOneBeforeDone)
{
  TOutputBed bed;
  ASSERT_EQ(bed.Start(), std::nullopt);
  FakeMidiOutput& port = bed.Midi.Output(1);
  bed.Bed.RequestSet("midi", "sysex", " F0 7E 7F 06 01 F7 ");
  bed.Bed.RequestSet("midi", "sysex", "F07");
  bed.Bed.RequestSet("midi", "sysex", "F");    // no byte: not handled
  bed.Bed.RequestSet("midi", "sysex", "ZZ");   // fails; nothing queued
  bed.Bed.RequestSet("midi", "sysex", "f7f7");
  EXPECT_EQ(bed.States(3), (Strings{"sysex= F0 7E 7F 06 01 F7 ", "sysex=F07", "sysex=f7f7"}));
  ASSERT_TRUE(bed.Bed.Recorder.WaitForLog("Error setting sysex: 'ZZ' is not a valid integer value"));

  ASSERT_TRUE(port.WaitForLongMessages(1));
  EXPECT_FALSE(port.WaitForLongMessages(2, std::chrono::milliseconds(200)));  // the first is in flight
  // Short messages overtake the waiting ones.
  bed.Bed.RequestSet("midi", "144/60", int32_t(1));
  ASSERT_TRUE(port.WaitForShortMessages(1));

  ASSERT_TRUE(port.ReportDone());
  ASSERT_TRUE(port.WaitForLongMessages(2));
  EXPECT_FALSE(port.WaitForLongMessages(3, std::chrono::milliseconds(200)));
  ASSERT_TRUE(port.ReportDone());
  ASSERT_TRUE(port.WaitForLongMessages(3));
  EXPECT_EQ(port.LongMessages(), (std::vector<TBytes>{{0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7}, {0xF0}, {0xF7, 0xF7}}));
}

TEST(MidiConnectionTest, AMessageThePortRefusesIsDroppedAndTheNextGoesOut)
{
  TOutputBed bed;
  ASSERT_EQ(bed.Start(), std::nullopt);
  FakeMidiOutput& port = bed.Midi.Output(1);
  port.RefuseLongMessages(1, Midi::Failed);
  bed.Bed.RequestSet("midi", "sysex", "F0 01 F7");
  bed.Bed.RequestSet("midi", "sysex", "F0 02 F7");
  ASSERT_TRUE(port.WaitForLongMessages(1));
  EXPECT_EQ(port.LongMessages(), (std::vector<TBytes>{{0xF0, 0x02, 0xF7}}));
}

TEST(MidiConnectionTest, StoppingWhileASysExIsInFlightClosesThePortAtOnceAndDropsTheQueuedOnes)
{
  TOutputBed bed;
  ASSERT_EQ(bed.Start(), std::nullopt);
  FakeMidiOutput& port = bed.Midi.Output(1);
  bed.Bed.RequestSet("midi", "sysex", "F0 01 F7");
  bed.Bed.RequestSet("midi", "sysex", "F0 02 F7");
  ASSERT_TRUE(bed.WaitForState("sysex=F0 02 F7"));
  ASSERT_TRUE(port.WaitForLongMessages(1));

  const auto before = std::chrono::steady_clock::now();
  bed.Connection->Stop();
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(10));
  EXPECT_FALSE(port.IsOpen());
  EXPECT_FALSE(port.ReportDone());  // the done report of a closed port reaches nobody
  bed.Connection.reset();
  EXPECT_EQ(port.LongMessages().size(), 1u);
}

TEST(MidiConnectionTest, ASysExLongerThanThePortCarriesFailsItsSetNamingTheLimitAndIsNeitherSentNorEchoed)
{
  TOutputBed bed;
  ASSERT_EQ(bed.Start(), std::nullopt);
  FakeMidiOutput& port = bed.Midi.Output(1);
  port.SetLongMessageLimit(4);
  bed.Bed.RequestSet("midi", "sysex", "F0 01 02 03 F7");
  bed.Bed.RequestSet("midi", "sysex", "F0 01 02 F7");
  EXPECT_TRUE(bed.Bed.Recorder.WaitForLog(
      "Error setting sysex: System-exclusive message of 5 bytes is longer than the 4 bytes the MIDI port carries"));
  ASSERT_TRUE(port.WaitForLongMessages(1));
  EXPECT_EQ(port.LongMessages(), (std::vector<TBytes>{{0xF0, 0x01, 0x02, 0xF7}}));
  EXPECT_EQ(bed.States(1), (Strings{"sysex=F0 01 02 F7"}));
}

TEST(MidiConnectionTest, AShortMessageThePortDoesNotTakeFailsItsSetWithTheReasonAndIsNotEchoed)
{
  TOutputBed bed;
  ASSERT_EQ(bed.Start(), std::nullopt);
  FakeMidiOutput& port = bed.Midi.Output(1);
  port.RefuseShortMessages(1, Midi::NotReady);
  bed.Bed.RequestSet("midi", "176/7", int32_t(1));
  bed.Bed.RequestSet("midi", "176/7", int32_t(2));
  EXPECT_TRUE(bed.Bed.Recorder.WaitForLog(
      "Error setting 176/7: Error sending to device: midiOutShortMsg error 67 (the port's buffer is full)"));
  ASSERT_TRUE(port.WaitForShortMessages(1));
  EXPECT_EQ(port.ShortMessages(), (std::vector<uint32_t>{0x0207B0}));
  EXPECT_EQ(bed.States(1), (Strings{"176/7=2"}));
}

TEST(MidiConnectionTest, APortTheMidiSystemClosesIsLoggedAndEverySetThenFailsWithTheReason)
{
  TOutputBed bed;
  ASSERT_EQ(bed.Start(), std::nullopt);
  FakeMidiOutput& port = bed.Midi.Output(1);
  bed.Bed.RequestSet("midi", "sysex", "F0 01 F7");
  bed.Bed.RequestSet("midi", "sysex", "F0 02 F7");
  ASSERT_TRUE(bed.WaitForState("sysex=F0 02 F7"));
  ASSERT_TRUE(port.WaitForLongMessages(1));  // in flight, never reported done

  ASSERT_TRUE(port.CloseBySystem("JACK server has been closed"));
  EXPECT_TRUE(bed.Bed.Recorder.WaitForLog("MIDI port closed: JACK server has been closed"));
  bed.Bed.RequestSet("midi", "176/7", int32_t(1));
  bed.Bed.RequestSet("midi", "sysex", "F0 03 F7");
  EXPECT_TRUE(bed.Bed.Recorder.WaitForLog("Error setting 176/7: MIDI port closed: JACK server has been closed"));
  EXPECT_TRUE(bed.Bed.Recorder.WaitForLog("Error setting sysex: MIDI port closed: JACK server has been closed"));
  EXPECT_EQ(bed.States(2), (Strings{"sysex=F0 01 F7", "sysex=F0 02 F7"}));
  EXPECT_TRUE(port.ShortMessages().empty());
  EXPECT_EQ(port.LongMessages().size(), 1u);

  const auto before = std::chrono::steady_clock::now();
  bed.Connection->Stop();
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(10));
}
