#include "Classes/Engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "Classes/ConfigFileHelpers.h"
#include "Classes/EngineFakeConnection.h"
#include "Classes/FakeConnection.h"
#include "Classes/ReadFile.h"
#include "FailureOf.h"
#include "TempFolder.h"

namespace fs = std::filesystem;

namespace {

// An engine on a temporary data folder with a recorder on its bus. The clock is read once per
// save, so Saves counts the saves.
class TEngineTestBed {
public:
  TEngineTestBed()
  {
    RegisterEngineFake();
    TryEncodeDateTime(2026, 3, 7, 9, 0, 0, 0, fNow);
  }
  ~TEngineTestBed() { Close(); }

  TEngine& Open()
  {
    Close();
    fEngine = std::make_unique<TEngine>(
        Folder.Path().string() + "/", [this](const std::string& iMessage) { LoadErrors.push_back(iMessage); },
        [this] {
          ++Saves;
          return fNow;
        });
    fRecorder = std::make_unique<TBusRecorder>(fEngine->MessageBus());
    fPublisher = std::make_unique<TSimpleMQThreadReceiver>(fEngine->MessageBus());
    fSeenStates = 0;
    fSeenLogs = 0;
    return *fEngine;
  }
  void Close()
  {
    fPublisher.reset();
    fRecorder.reset();
    fEngine.reset();
  }

  TEngine& Engine() { return *fEngine; }
  fs::path ConfigPath() const { return Folder.Path() / "config.json"; }

  // The state messages published since the last call, once everything published so far arrived.
  std::vector<TConnectionStateMessage> NewStates()
  {
    Settle();
    const std::vector<TConnectionStateMessage> all = fRecorder->ConnectionStates();
    std::vector<TConnectionStateMessage> result(all.begin() + static_cast<ptrdiff_t>(fSeenStates), all.end());
    fSeenStates = all.size();
    return result;
  }
  // Likewise the log lines, as "origin|text".
  std::vector<std::string> NewLogs()
  {
    Settle();
    const std::vector<TLogMessage> all = fRecorder->Logs();
    std::vector<std::string> result;
    for (size_t i = fSeenLogs; i < all.size(); ++i)
      if (all[i].Level != TLogLevel::llDebug)
        result.push_back(all[i].Origin + "|" + all[i].Text);
    fSeenLogs = all.size();
    return result;
  }
  std::vector<TLogMessage> AllLogs()
  {
    Settle();
    return fRecorder->Logs();
  }

  TempFolder Folder;
  int Saves = 0;
  std::vector<std::string> LoadErrors;

private:
  // The bus hands messages on in the order they were published: once a marker published now has
  // arrived, so has everything before it.
  void Settle()
  {
    const std::string marker = "settled " + std::to_string(++fMarkers);
    fPublisher->PublishData(TLogMessage(TLogLevel::llDebug, "", marker));
    ASSERT_TRUE(fRecorder->WaitForLog(marker));
  }

  TDateTime fNow;
  int fMarkers = 0;
  size_t fSeenStates = 0;
  size_t fSeenLogs = 0;
  std::unique_ptr<TEngine> fEngine;
  std::unique_ptr<TBusRecorder> fRecorder;
  std::unique_ptr<TSimpleMQThreadReceiver> fPublisher;
};

std::vector<std::string> IDsOf(const std::vector<TConnectionInfo>& iConnections)
{
  std::vector<std::string> ids;
  for (const TConnectionInfo& info : iConnections)
    ids.push_back(info.ID);
  return ids;
}

std::vector<std::string> Sorted(std::vector<std::string> iTexts)
{
  std::sort(iTexts.begin(), iTexts.end());
  return iTexts;
}

std::string StateText(TConnectionState iState)
{
  switch (iState) {
  case TConnectionState::csStopped:
    return "stopped";
  case TConnectionState::csRunning:
    return "running";
  case TConnectionState::csError:
    return "error";
  }
  return "?";
}

// The state messages as "ID=state".
std::vector<std::string> Texts(const std::vector<TConnectionStateMessage>& iMessages)
{
  std::vector<std::string> texts;
  for (const TConnectionStateMessage& message : iMessages)
    texts.push_back(message.Connection + "=" + StateText(message.State));
  return texts;
}

using Strings = std::vector<std::string>;

}  // namespace

// The whole life of a headless engine: load, start, change, save, stop, and load again.
TEST(Engine, RunsAConfigurationFileWithoutAnyWindow)
{
  TEngineTestBed bed;
  const std::string original = R"({"Extra": {"Kept": true}, "Settings": {"Old": 1}, "Connections": [
    {"ID": "dev10", "Type": "EngineFake", "Host": "h10", "Enabled": true},
    {"ID": "dev2", "Type": "EngineFake", "Host": "h2"},
    {"ID": "Dev1", "Type": "EngineFake", "Enabled": false},
    {"ID": "gone", "Type": "NoSuchType"},
    {"ID": "dev2", "Type": "EngineFake", "Host": "second"},
    {"Type": "EngineFake"}]})";
  WriteText(bed.ConfigPath(), original);

  TEngine& engine = bed.Open();
  engine.Initialize();
  EXPECT_EQ(bed.NewLogs(), (Strings{"|Application starting",
                                    "|Error loading connection: A connection with ID dev2 already exists.",
                                    "|Error loading connection: ID must not be empty"}));
  EXPECT_EQ(IDsOf(engine.GetConnections()), (Strings{"Dev1", "dev2", "dev10", "gone"}));
  EXPECT_EQ(engine.GetConnectionConfig("dev2")->FindString("Host", ""), "h2");
  EXPECT_EQ(engine.ParameterCache().GetParametersOfConnection("dev2").size(), 2u);
  EXPECT_TRUE(engine.ParameterCache().GetParametersOfConnection("gone").empty());

  engine.StartEnabledConnections();
  EXPECT_EQ(Sorted(Texts(bed.NewStates())), (Strings{"dev10=running", "dev2=running", "gone=error"}));
  EXPECT_EQ(Sorted(bed.NewLogs()),
            (Strings{"dev10|Connection started", "dev2|Connection started",
                     "gone|Error starting connection: Unsupported connection type: NoSuchType"}));
  EXPECT_EQ(engine.GetConnectionState("gone").ErrorMessage, "Unsupported connection type: NoSuchType");
  EXPECT_FALSE(engine.GetConnectionState("Dev1").IsEnabled);
  EXPECT_EQ(TEngineFakeConnection::Alive, 2);
  EXPECT_EQ(bed.Saves, 0);
  EXPECT_EQ(ReadWholeFile(bed.ConfigPath().string()), original);

  // The first save drops the elements that could not be loaded, after it copied the file aside.
  engine.StartConnection("Dev1");
  EXPECT_EQ(bed.Saves, 1);
  EXPECT_EQ(Texts(bed.NewStates()), Strings{"Dev1=running"});
  const fs::path aside = bed.Folder.Path() / "config.json.unreadable-20260307090000";
  EXPECT_EQ(bed.NewLogs(), (Strings{"|The configuration file " + bed.ConfigPath().string() +
                                        " held connections that could not be loaded and was copied to " +
                                        aside.string(),
                                    "Dev1|Connection started"}));
  EXPECT_EQ(ReadWholeFile(aside.string()), original);
  EXPECT_EQ(SavedIDs(bed.ConfigPath()), (Strings{"Dev1", "dev2", "dev10", "gone"}));
  const std::vector<IPersistentObjectPtr> saved = SavedConnections(bed.ConfigPath());
  for (int i = 0; i < 4; ++i)
    EXPECT_TRUE(saved[i]->FindBoolean("Enabled", false)) << i;
  EXPECT_EQ(saved[1]->FindString("Host", ""), "h2");
  const IPersistentObjectPtr file = ReadJSON(bed.ConfigPath());
  EXPECT_TRUE(file->GetValue("Extra")->AsObject()->FindBoolean("Kept", false));
  EXPECT_EQ(file->GetValue("Settings")->AsObject()->GetCount(), 0);

  engine.Finalize();
  EXPECT_EQ(Sorted(bed.NewLogs()), (Strings{"Dev1|Connection stopped", "dev10|Connection stopped",
                                            "dev2|Connection stopped", "|Application closing"}));
  EXPECT_EQ(Sorted(Texts(bed.NewStates())), (Strings{"Dev1=stopped", "dev10=stopped", "dev2=stopped"}));
  EXPECT_EQ(TEngineFakeConnection::Alive, 0);
  EXPECT_TRUE(engine.GetConnectionState("dev10").IsEnabled);
  EXPECT_EQ(engine.GetConnectionState("gone").State, TConnectionState::csError);
  EXPECT_EQ(bed.Saves, 1);

  TEngine& again = bed.Open();
  again.Initialize();
  again.StartEnabledConnections();
  EXPECT_EQ(Sorted(Texts(bed.NewStates())), (Strings{"Dev1=running", "dev10=running", "dev2=running", "gone=error"}));
  EXPECT_EQ(again.GetConnectionConfig("dev2")->FindString("Host", ""), "h2");
  EXPECT_EQ(bed.LoadErrors, Strings{});

  // A connection removed stays removed: no stale duplicate takes its place at the next start.
  again.RemoveConnection("dev2");
  again.Finalize();
  TEngine& third = bed.Open();
  third.Initialize();
  EXPECT_EQ(IDsOf(third.GetConnections()), (Strings{"Dev1", "dev10", "gone"}));
}

TEST(Engine, AFailedStartHoldsTheErrorUntilTheConnectionIsStopped)
{
  TEngineTestBed bed;
  TEngine& engine = bed.Open();
  engine.Initialize();
  const TConnectionInfo added = engine.AddConnection(FakeConfig("bad")->SetString("FailStart", "cannot reach"));
  EXPECT_EQ(added.ConnectionType, "EngineFake");
  EXPECT_EQ(bed.Saves, 1);
  EXPECT_FALSE(SavedConnections(bed.ConfigPath())[0]->FindBoolean("Enabled", true));
  EXPECT_EQ(engine.GetConnectionState("bad").State, TConnectionState::csStopped);
  EXPECT_EQ(engine.ParameterCache().GetParametersOfConnection("bad").size(), 2u);

  engine.StartConnection("bad");
  TConnectionStateInfo state = engine.GetConnectionState("bad");
  EXPECT_EQ(state.State, TConnectionState::csError);
  EXPECT_EQ(state.ErrorMessage, "cannot reach");
  EXPECT_TRUE(state.IsEnabled);
  EXPECT_EQ(TEngineFakeConnection::Alive, 0);
  EXPECT_EQ(bed.Saves, 2);
  EXPECT_TRUE(SavedConnections(bed.ConfigPath())[0]->FindBoolean("Enabled", false));
  EXPECT_EQ(Texts(bed.NewStates()), Strings{"bad=error"});
  const std::vector<TLogMessage> logs = bed.AllLogs();
  const auto failure = std::find_if(logs.begin(), logs.end(), [](const TLogMessage& m) {
    return m.Text == "Error starting connection: cannot reach";
  });
  ASSERT_NE(failure, logs.end());
  EXPECT_EQ(failure->Level, TLogLevel::llError);
  EXPECT_EQ(failure->Origin, "bad");

  // A retry that fails again changes no state and does not save.
  bed.NewLogs();
  engine.StartConnection("bad");
  EXPECT_EQ(Texts(bed.NewStates()), Strings{});
  EXPECT_EQ(bed.NewLogs(), Strings{"bad|Error starting connection: cannot reach"});
  EXPECT_EQ(bed.Saves, 2);

  engine.StopConnection("bad");
  state = engine.GetConnectionState("bad");
  EXPECT_EQ(state.State, TConnectionState::csStopped);
  EXPECT_EQ(state.ErrorMessage, "");
  EXPECT_FALSE(state.IsEnabled);
  EXPECT_EQ(Texts(bed.NewStates()), Strings{"bad=stopped"});
  EXPECT_EQ(bed.NewLogs(), Strings{});
  EXPECT_EQ(bed.Saves, 3);
}

TEST(Engine, ANewConfigurationRestartsAnEnabledConnectionOnlyWhenMoreThanItsPlaceChanged)
{
  TEngineTestBed bed;
  WriteText(bed.ConfigPath(),
            R"({"Connections": [{"ID": "mixer", "Type": "EngineFake", "Host": "a", "Group": "G1", "Enabled": true},
                                {"ID": "spare", "Type": "EngineFake", "Enabled": false}]})");
  TEngine& engine = bed.Open();
  engine.Initialize();
  engine.StartEnabledConnections();
  bed.NewStates();
  bed.NewLogs();

  // The stored element holds "Enabled", the dialog's configuration does not: a change.
  engine.SetConnectionConfig("mixer", FakeConfig("mixer")->SetString("Host", "a")->SetString("Group", "G2"));
  EXPECT_EQ(Texts(bed.NewStates()), (Strings{"mixer=stopped", "mixer=running"}));
  EXPECT_EQ(bed.NewLogs(), (Strings{"|Received new configuration for connection mixer", "mixer|Connection stopped",
                                    "mixer|Connection started"}));

  engine.SetConnectionConfig("mixer", FakeConfig("mixer")->SetString("Host", "a")->SetString("Location", "Studio"));
  EXPECT_EQ(Texts(bed.NewStates()), Strings{});
  EXPECT_EQ(bed.NewLogs(), Strings{"|Received new configuration for connection mixer"});
  EXPECT_EQ(engine.GetConnectionInfo("mixer").Location, "Studio");
  EXPECT_EQ(engine.GetConnectionInfo("mixer").Group, "");
  EXPECT_EQ(engine.GetConnectionState("mixer").State, TConnectionState::csRunning);
  EXPECT_EQ(SavedConnections(bed.ConfigPath())[0]->FindString("Location", ""), "Studio");

  engine.SetConnectionConfig("mixer", FakeConfig("mixer")->SetString("Host", "b")->SetString("Location", "Studio"));
  EXPECT_EQ(Texts(bed.NewStates()), (Strings{"mixer=stopped", "mixer=running"}));
  EXPECT_EQ(bed.Saves, 3);

  // Another ID is refused before anything changes.
  EXPECT_NE(FailureOf([&] { engine.SetConnectionConfig("mixer", FakeConfig("other")); }), "");
  EXPECT_EQ(engine.GetConnectionConfig("mixer")->FindString("Host", ""), "b");
  EXPECT_EQ(bed.Saves, 3);

  // A disabled connection is not started; its static parameters follow the new configuration.
  engine.SetConnectionConfig("spare", FakeConfig("spare")->SetNumber("Channels", 5));
  EXPECT_EQ(Texts(bed.NewStates()), Strings{});
  EXPECT_EQ(engine.ParameterCache().GetParametersOfConnection("spare").size(), 5u);
  EXPECT_FALSE(SavedConnections(bed.ConfigPath())[1]->FindBoolean("Enabled", true));
  EXPECT_EQ(bed.Saves, 4);
}

TEST(Engine, AConnectionInErrorRestartsWithANewConfiguration)
{
  TEngineTestBed bed;
  TEngine& engine = bed.Open();
  engine.AddConnection(FakeConfig("codec")->SetString("FailStart", "no answer"));
  engine.StartConnection("codec");
  bed.NewStates();

  engine.SetConnectionConfig("codec", FakeConfig("codec"));
  EXPECT_EQ(Texts(bed.NewStates()), Strings{"codec=running"});
  EXPECT_EQ(engine.GetConnectionState("codec").ErrorMessage, "");
}

TEST(Engine, RemovingAnEnabledConnectionStopsItAndSavesTwice)
{
  TEngineTestBed bed;
  TEngine& engine = bed.Open();
  engine.AddConnection(FakeConfig("x2"));
  engine.AddConnection(FakeConfig("x10"));
  engine.AddConnection(FakeConfig("idle"));
  engine.StartConnection("x10");
  EXPECT_EQ(SavedIDs(bed.ConfigPath()), (Strings{"idle", "x2", "x10"}));
  const int saves = bed.Saves;
  bed.NewLogs();

  engine.RemoveConnection("x10");
  EXPECT_EQ(bed.Saves, saves + 2);
  EXPECT_EQ(bed.NewLogs(), Strings{"x10|Connection stopped"});
  EXPECT_EQ(TEngineFakeConnection::Alive, 0);
  TConnectionInfo info;
  EXPECT_FALSE(engine.TryGetConnectionInfo("x10", info));
  EXPECT_EQ(SavedIDs(bed.ConfigPath()), (Strings{"idle", "x2"}));

  engine.RemoveConnection("idle");
  EXPECT_EQ(bed.Saves, saves + 3);
  EXPECT_EQ(IDsOf(engine.GetConnections()), Strings{"x2"});
}

TEST(Engine, OperationsOnUnknownIDsAndDuplicateAddsRaiseAndChangeNothing)
{
  TEngineTestBed bed;
  TEngine& engine = bed.Open();
  engine.AddConnection(FakeConfig("one"));
  EXPECT_EQ(FailureOf([&] { engine.AddConnection(FakeConfig("one")->SetString("Host", "h")); }),
            "Duplicates not allowed");
  EXPECT_EQ(engine.GetConnectionConfig("one")->FindString("Host", "none"), "none");
  EXPECT_EQ(bed.Saves, 1);

  TConnectionInfo info;
  EXPECT_FALSE(engine.TryGetConnectionInfo("One", info));
  EXPECT_EQ(FailureOf([&] { engine.GetConnectionInfo("One"); }), "Item not found");
  EXPECT_EQ(FailureOf([&] { engine.GetConnectionState("One"); }), "Item not found");
  EXPECT_EQ(FailureOf([&] { engine.GetConnectionConfig("One"); }), "Item not found");
  EXPECT_EQ(FailureOf([&] { engine.StartConnection("One"); }), "Item not found");
  EXPECT_EQ(FailureOf([&] { engine.StopConnection("One"); }), "Item not found");
  EXPECT_EQ(FailureOf([&] { engine.RemoveConnection("One"); }), "Item not found");
  EXPECT_EQ(FailureOf([&] { engine.SetConnectionConfig("One", FakeConfig("One")); }), "Item not found");
  EXPECT_EQ(bed.Saves, 1);
}

TEST(Engine, TheSubStateIsThatOfTheRunningConnection)
{
  TEngineTestBed bed;
  TEngine& engine = bed.Open();
  engine.AddConnection(FakeConfig("waiting"));
  engine.AddConnection(FakeConfig("linked")->SetBoolean("Connected", true));
  EXPECT_EQ(engine.GetConnectionState("linked").SubState, TConnectionSubState::cssNotConnected);
  engine.StartConnection("waiting");
  engine.StartConnection("linked");
  EXPECT_EQ(engine.GetConnectionState("waiting").State, TConnectionState::csRunning);
  EXPECT_EQ(engine.GetConnectionState("waiting").SubState, TConnectionSubState::cssNotConnected);
  EXPECT_EQ(engine.GetConnectionState("linked").SubState, TConnectionSubState::cssConnected);
}

TEST(Engine, AFailingSaveRaisesToTheCallerAndKeepsTheChangeInMemory)
{
  TEngineTestBed bed;
  WriteText(bed.ConfigPath(), R"({"Connections": [{"ID": "a", "Type": "EngineFake", "Enabled": false}]})");
  TEngine& engine = bed.Open();
  engine.Initialize();
  fs::remove(bed.ConfigPath());
  fs::create_directory(bed.ConfigPath());  // no file replaces a folder

  EXPECT_NE(FailureOf([&] { engine.StartConnection("a"); }), "");
  EXPECT_TRUE(engine.GetConnectionState("a").IsEnabled);
}

TEST(Engine, AnUnreadableFileIsShownAndKeptAsideWhenTheFirstChangeIsSaved)
{
  TEngineTestBed bed;
  WriteText(bed.ConfigPath(), "{\"Connections\": [");
  TEngine& engine = bed.Open();
  ASSERT_EQ(bed.LoadErrors.size(), 1u);
  EXPECT_EQ(bed.LoadErrors[0].rfind("Error loading configuration from " + bed.ConfigPath().string(), 0), 0u);
  engine.Initialize();
  EXPECT_TRUE(engine.GetConnections().empty());
  bed.NewLogs();

  engine.AddConnection(FakeConfig("fresh"));
  const fs::path aside = bed.Folder.Path() / "config.json.unreadable-20260307090000";
  EXPECT_EQ(ReadWholeFile(aside.string()), "{\"Connections\": [");
  const Strings logs = bed.NewLogs();
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_NE(logs[0].find(aside.string()), std::string::npos);
}
