#include "Classes/GlobalTypes.h"

#include "FailureOf.h"

#include <gtest/gtest.h>

namespace {

using enum TParameterFlag;

// 2021-12-03 14:05:09.123
const TDateTime SomeTime = ISO8601ToDateTime("2021-12-03T14:05:09.123", TDateTime());

}  // namespace

TEST(ParameterInfo, SummaryIsTheCaptionWithTheDescriptionInParentheses)
{
  const auto integer = TParameterValueDefinition::NewInteger();
  EXPECT_EQ(TParameterInfo::CreateForDynamic("in1/level").GetSummary(), "");
  EXPECT_EQ(TParameterInfo("in1/level", "Level", "Input 1", integer, {}).GetSummary(), "Level (Input 1)");
  EXPECT_EQ(TParameterInfo("in1/level", "Level", "", integer, {}).GetSummary(), "Level");
  EXPECT_EQ(TParameterInfo("in1/level", "", "Input 1", integer, {}).GetSummary(), " (Input 1)");
}

TEST(ParameterInfo, DynamicParametersAreReadableWritableStrings)
{
  const auto info = TParameterInfo::CreateForDynamic("topic/a");
  EXPECT_EQ(info.ID, "topic/a");
  EXPECT_EQ(info.Caption, "");
  EXPECT_EQ(info.Description, "");
  EXPECT_EQ(info.Flags, TParameterFlags({tsCanRead, tsCanWrite}));
  EXPECT_EQ(info.ValueDefinition.ValueType, TParameterValueType::pvtString);
}

TEST(ParameterInfo, SavesOnlyTheFieldsThatSaySomething)
{
  const auto valueType = [](const char* iName) { return NewPersistentObject()->SetString("Type", iName); };
  const struct {
    TParameterInfo info;
    IPersistentObjectPtr json;
  } cases[] = {
      {TParameterInfo("gpo/1", "Level", "", TParameterValueDefinition::NewIntegerWithRange(0, 9), {tsCanRead, tsFeedback}),
       NewPersistentObject()
           ->SetString("ID", "gpo/1")
           ->SetString("Caption", "Level")
           ->SetBoolean("CanRead", true)
           ->SetObject("ValueType", valueType("Integer"))},
      {TParameterInfo("x", "", "About x", TParameterValueDefinition::NewTrigger(), {tsCanWrite, tsCanRequest}),
       NewPersistentObject()
           ->SetString("ID", "x")
           ->SetString("Description", "About x")
           ->SetBoolean("CanWrite", true)
           ->SetBoolean("CanRequest", true)
           ->SetObject("ValueType", valueType("Trigger"))},
  };
  for (const auto& c : cases)
    EXPECT_TRUE(c.info.Save()->Equals(c.json)) << c.info.ID;
}

TEST(ParameterState, CaptionOnlyForAKnownValue)
{
  TParameterState state;
  state.CurrentValue = 2.5;
  EXPECT_EQ(state.GetCurrentValueCaption(), "");
  state.ValueKnown = true;
  EXPECT_EQ(state.GetCurrentValueCaption(), "2.5");
}

TEST(ConnectionInfo, ReadsTheConfigurationKeysWithEmptyDefaults)
{
  const auto full = NewPersistentObject()
                        ->SetString("ID", "Desk 1")
                        ->SetString("Type", "DHDECP")
                        ->SetString("Description", "Studio A")
                        ->SetString("Location", "Floor 2")
                        ->SetString("Group", "Consoles");
  const TConnectionInfo info(*full);
  EXPECT_EQ(info.ID, "Desk 1");
  EXPECT_EQ(info.ConnectionType, "DHDECP");
  EXPECT_EQ(info.Description, "Studio A");
  EXPECT_EQ(info.Location, "Floor 2");
  EXPECT_EQ(info.Group, "Consoles");

  const TConnectionInfo sparse(*NewPersistentObject()->SetString("ID", "x")->SetString("Type", "MQTT"));
  EXPECT_EQ(sparse.ConnectionType, "MQTT");
  EXPECT_EQ(sparse.Description, "");
  EXPECT_EQ(sparse.Location, "");
  EXPECT_EQ(sparse.Group, "");
}

TEST(BusRecords, SetRequestsCarryTheirSourceAndAreStampedNow)
{
  const auto before = Now();
  const TSetParameterValueMessage manual("Desk", "fader/1", 0.5, "by hand");
  EXPECT_EQ(manual.Connection, "Desk");
  EXPECT_EQ(manual.Parameter, "fader/1");
  EXPECT_TRUE(manual.Value.Equals(0.5));
  EXPECT_EQ(manual.Description, "by hand");
  EXPECT_EQ(manual.SourceConnection, "");
  EXPECT_EQ(manual.SourceParameter, "");
  EXPECT_FALSE(manual.SourceValue.IsSet);

  const auto caused = TSetParameterValueMessage::CreateWithSource("Desk", "fader/1", 1, "Keys", "key/3", true, "link");
  EXPECT_EQ(caused.SourceConnection, "Keys");
  EXPECT_EQ(caused.SourceParameter, "key/3");
  EXPECT_TRUE(caused.SourceValue.Equals(true));
  EXPECT_EQ(caused.Description, "link");
  const auto after = Now();
  for (const auto& message : {manual, caused}) {
    EXPECT_LE(before, message.Timestamp);
    EXPECT_LE(message.Timestamp, after);
  }
}

TEST(LogMessage, JSONFormHasDataOnlyWhenThereIsSome)
{
  TLogMessage line(TLogLevel::llWarning, "", "Application closing");
  line.Timestamp = SomeTime;
  const auto json = line.ToPersistentObject();
  EXPECT_TRUE(json->Equals(NewPersistentObject()
                               ->SetString("Timestamp", "2021-12-03T14:05:09.123")
                               ->SetString("Level", "Warning")
                               ->SetString("Message", "Application closing")
                               ->SetString("Origin", "")));

  const auto data = NewPersistentObject()->SetObject("Inner", NewPersistentObject()->SetNumber("n", 1));
  const TLogMessage withData(TLogLevel::llDebug, "Desk", "Received", data);
  IPersistentObjectPtr written;
  ASSERT_TRUE(withData.ToPersistentObject()->FindObject("Data", written));
  EXPECT_NE(written, data) << "a copy";
  EXPECT_EQ(written->GetValue("Inner"), data->GetValue("Inner")) << "one level deep";
}

TEST(LogMessage, ReadsItsJSONFormBack)
{
  const auto data = NewPersistentObject()->SetString("k", "v");
  const auto json = NewPersistentObject()
                        ->SetString("Timestamp", "2021-12-03T14:05:09.123")
                        ->SetString("Level", "Warning")
                        ->SetString("Message", "Lost link")
                        ->SetString("Origin", "Desk")
                        ->SetObject("Data", data);
  const auto line = TLogMessage::FromPersistentObject(*json);
  EXPECT_EQ(line.Timestamp, SomeTime);
  EXPECT_EQ(line.Level, TLogLevel::llWarning);
  EXPECT_EQ(line.Text, "Lost link");
  EXPECT_EQ(line.Origin, "Desk");
  ASSERT_TRUE(line.Data);
  EXPECT_NE(line.Data, data);
  EXPECT_TRUE(line.Data->Equals(data));

  const auto sparse = TLogMessage::FromPersistentObject(*NewPersistentObject()->SetString("Level", "Error"));
  EXPECT_EQ(sparse.Timestamp, TDateTime());
  EXPECT_EQ(sparse.Level, TLogLevel::llError);
  EXPECT_EQ(sparse.Text, "");
  EXPECT_FALSE(sparse.Data);

  for (const char* level : {"Information", "warning", ""})
    EXPECT_EQ(FailureOf([&] { TLogMessage::FromPersistentObject(*NewPersistentObject()->SetString("Level", level)); }),
              "Invalid Key")
        << level;
}

TEST(LogMessage, TextFormJoinsTheFieldsWithTabs)
{
  TLogMessage line(TLogLevel::llInfo, "Desk", "Connection started");
  line.Timestamp = SomeTime;
  EXPECT_EQ(line.ToString(), "12/03/21 14:05:09\tDesk\tInformation\tConnection started");

  line.Data = NewPersistentObject()->SetString("Name", "Stud\xC3\xA9o");
  EXPECT_EQ(line.ToString(), "12/03/21 14:05:09\tDesk\tInformation\tConnection started\t{\"Name\":\"Stud\\u00e9o\"}");
}
