#include "Protocols/Airlite/AirliteConnection.h"

#include "Classes/Engine.h"
#include "Classes/FakeConnection.h"
#include "Classes/ParameterCache.h"
#include "Protocols/Airlite/AirliteLibrary.h"
#include "Protocols/BuiltinConnectionTypes.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <array>
#include <chrono>
#include <fstream>
#include <thread>

namespace {

// The fake library's control functions, reached through the library the connection loaded.
struct FakeAirlite {
  void* Library = ::dlopen(FAKE_AIRLITE_LIBRARY, RTLD_NOW);
  const char* (*TakeCalls)() = Function<const char* (*)()>("fake_airlite_take_calls");
  void (*FailOpen)(bool) = Function<void (*)(bool)>("fake_airlite_fail_open");
  void (*Raise)(uint32_t, const void*, bool) = Function<void (*)(uint32_t, const void*, bool)>("fake_airlite_raise");

  template <class T>
  T Function(const char* iName) const
  {
    return reinterpret_cast<T>(::dlsym(Library, iName));
  }
  std::string Calls() const { return TakeCalls(); }
  void RaiseWord(uint32_t iCode, uint16_t iWord) const { Raise(iCode, &iWord, false); }
  void RaiseInteger(uint32_t iCode, int32_t iValue) const { Raise(iCode, &iValue, false); }
  void RaiseModules(uint32_t iCode, std::array<int32_t, 11> iStates) const { Raise(iCode, iStates.data(), false); }
};

template <class TConfig>
struct AirliteBed {
  FakeAirlite Fake;
  TConnectionTestBed Bed;
  TConfig Config;
  std::unique_ptr<TAirliteConnection> Connection;

  AirliteBed()
  {
    SetAirliteLibraryFileName(FAKE_AIRLITE_LIBRARY);
    Fake.FailOpen(false);
    Fake.Calls();
    Config.ID = "dr-1";
    Connection = std::make_unique<TAirliteConnection>(Bed.Context(), Config);
    Connection->Start();
  }
  ~AirliteBed() { Connection->Stop(); }

  // The library calls a set request makes: an echoed request that always calls the library marks
  // the end of what the request before it did.
  std::string CallsOf(const std::string& iPath, TParameterValue iValue)
  {
    Fake.Calls();
    const size_t echoes = Bed.Recorder.States().size();
    Bed.RequestSet("dr-1", iPath, std::move(iValue));
    Bed.RequestSet("dr-1", "button/1a/led", TParameterValue("off"));
    EXPECT_TRUE(WaitFor([&] {
      const auto states = Bed.Recorder.States();
      return states.size() > echoes && states.back().Parameter == "button/1a/led";
    }));
    std::string calls = Fake.Calls();
    const std::string marker = "led 42 0 0\n";
    EXPECT_TRUE(calls.ends_with(marker)) << calls;
    calls.resize(calls.size() - std::min(calls.size(), marker.size()));
    return calls;
  }

  template <class TCondition>
  static bool WaitFor(TCondition iCondition)
  {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!iCondition()) {
      if (std::chrono::steady_clock::now() > deadline)
        return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  // Each published state as "path=value", in order.
  std::vector<std::string> Published()
  {
    std::vector<std::string> texts;
    for (const auto& state : Bed.Recorder.States())
      texts.push_back(state.Parameter + "=" + state.State.GetCurrentValueCaption());
    return texts;
  }
};

std::vector<std::string> ParameterIDs(const TBaseAirliteConnectionConfigData& iConfig)
{
  std::vector<std::string> ids;
  for (const TParameterInfo& info : iConfig.EnumerateParameters())
    ids.push_back(info.ID);
  return ids;
}

}  // namespace

TEST(AirliteConnectionConfigData, KeysAndDefaultsPerConsoleFamily)
{
  TAirliteConnectionConfigData airlite;
  TWebstationConnectionConfigData webstation;
  EXPECT_EQ(airlite.GetTypeID(), "Airlite");
  EXPECT_EQ(airlite.GetTypeCategory(), "D&R");
  EXPECT_EQ(airlite.GetTypeDescription(), "Airlite");
  EXPECT_EQ(webstation.GetTypeID(), "Webstation");
  EXPECT_EQ(webstation.GetTypeDescription(), "Webstation");
  EXPECT_EQ(airlite.Host, "127.0.0.1");
  EXPECT_EQ(std::make_pair(airlite.SendPort, airlite.ReceivePort), std::make_pair(19551, 19550));
  EXPECT_EQ(std::make_pair(webstation.SendPort, webstation.ReceivePort), std::make_pair(18153, 18152));

  // Missing keys keep the defaults; present ones are read back.
  webstation.SetConfig(NewPersistentObject()->SetString("Host", "10.0.0.9"));
  EXPECT_EQ(webstation.Host, "10.0.0.9");
  EXPECT_EQ(webstation.SendPort, 18153);
  webstation.SendPort = 2000;
  webstation.ReceivePort = 2001;
  TWebstationConnectionConfigData read;
  read.SetConfig(webstation.GetConfig());
  EXPECT_EQ(read.Host, "10.0.0.9");
  EXPECT_EQ(std::make_pair(read.SendPort, read.ReceivePort), std::make_pair(2000, 2001));
}

TEST(AirliteConnectionConfigData, ParametersFollowTheButtonRowsAndFaders)
{
  TAirliteConnectionConfigData airlite;
  TWebstationConnectionConfigData webstation;
  const auto airliteIDs = ParameterIDs(airlite);
  const auto webstationIDs = ParameterIDs(webstation);
  EXPECT_EQ(airliteIDs.size(), 16u * 2 + 8 * 4 + 3);
  EXPECT_EQ(webstationIDs.size(), 12u * 2 + 6 * 4 + 3);
  EXPECT_EQ(std::vector(webstationIDs.begin(), webstationIDs.begin() + 4),
            (std::vector<std::string>{"button/1a/press", "button/1a/led", "button/2a/press", "button/2a/led"}));
  EXPECT_EQ(webstationIDs[12], "button/1b/press");
  EXPECT_EQ(std::vector(webstationIDs.end() - 7, webstationIDs.end()),
            (std::vector<std::string>{"channel/6/on", "channel/6/fader", "channel/6/start", "channel/6/cue",
                                      "status/nonstop", "status/micon", "status/silence"}));

  const auto parameters = airlite.EnumerateParameters();
  const TParameterInfo& led = parameters[31];
  EXPECT_EQ(led.ID, "button/8b/led");
  EXPECT_EQ(led.Caption, "Button 8B LED");
  EXPECT_EQ(led.Flags, TParameterFlags{TParameterFlag::tsCanWrite});
  EXPECT_EQ(led.ValueDefinition.StringPickList,
            "off\r\nred\r\ngreen\r\nred/off/slow\r\ngreen/off/slow\r\nred/green/slow\r\nred/off/normal\r\n"
            "green/off/normal\r\nred/green/normal\r\nred/off/fast\r\ngreen/off/fast\r\nred/green/fast");
  EXPECT_EQ(parameters[0].Caption, "Button 1A Press");
  EXPECT_EQ(parameters[0].Flags, TParameterFlags{TParameterFlag::tsCanRead});
  EXPECT_EQ(parameters[32].Caption, "Channel 1 On");
  EXPECT_EQ(parameters[32].Flags, (TParameterFlags{TParameterFlag::tsCanRead, TParameterFlag::tsCanWrite}));
  EXPECT_EQ(parameters.back().Caption, "Silence Status");
}

TEST(AirliteConnection, OpensTheLibraryWithTheSettingsAndClosesItOnStop)
{
  AirliteBed<TAirliteConnectionConfigData> bed;
  EXPECT_EQ(bed.Connection->State(), TConnectionSubState::cssConnected);
  bed.Connection->Stop();
  EXPECT_EQ(bed.Fake.Calls(), "open 127.0.0.1 19550 19551\nregister 42\nunregister 42\nclose 42\n");
  // A library that calls after the connection unregistered reaches nothing.
  const uint16_t word = 1;
  bed.Fake.Raise(34, &word, true);
  EXPECT_TRUE(bed.Bed.Recorder.States().empty());
}

TEST(AirliteConnection, AStartCallsOpenAndRegistersTheCallback)
{
  SetAirliteLibraryFileName(FAKE_AIRLITE_LIBRARY);
  FakeAirlite fake;
  fake.FailOpen(false);
  fake.Calls();
  TConnectionTestBed bed;
  TWebstationConnectionConfigData config;
  config.Host = "studio-b";
  TAirliteConnection connection(bed.Context(), config);
  const std::string calls = fake.Calls();
  EXPECT_TRUE(calls.starts_with("open studio-b 18152 18153\nregister 42\n")) << calls;
  connection.Stop();
}

TEST(AirliteConnection, FailsToStartWithoutAUsableLibrary)
{
  struct Case {
    const char* Library;
    bool OpenFails;
    const char* Error;
  };
  const Case cases[] = {
      {"/nonexistent/libairlite.so", false, "Error loading airlite.dll"},
      {FAKE_AIRLITE_INCOMPLETE_LIBRARY, false, "Error loading airlite.dll"},
      {FAKE_AIRLITE_LIBRARY, true, "airlite_open() error, connection failed"},
  };
  FakeAirlite fake;
  for (const Case& c : cases) {
    SetAirliteLibraryFileName(c.Library);
    fake.FailOpen(c.OpenFails);
    TConnectionTestBed bed;
    TAirliteConnectionConfigData config;
    try {
      TAirliteConnection connection(bed.Context(), config);
      ADD_FAILURE() << c.Library << " started";
    } catch (const EConnectionError& e) {
      EXPECT_STREQ(e.what(), c.Error) << c.Library;
    }
  }
  fake.FailOpen(false);
}

TEST(AirliteConnection, SetRequestsCallTheLibrary)
{
  struct Case {
    const char* Path;
    TParameterValue Value;
    const char* Calls;  // empty: refused
  };
  const Case airlite[] = {
      {"button/all/led", "green", "led 42 255 2\n"},
      {"button/3b/led", "green/off/normal", "blink 42 10 2 0 1\n"},
      {"button/3b/led", "red/green/normal", "blink 42 10 1 2 1\n"},
      {"button/8a/led", "red/off/slow", "blink 42 7 1 0 0\n"},
      {"button/1b/led", "green/off/fast", "blink 42 8 2 0 2\n"},
      {"button/2a/led", "red", "led 42 1 1\n"},
      {"button/2a/led", "Red", ""},  // LED IDs are case-sensitive
      {"button/9a/led", "red", ""},
      {"button/all/led", "blue", ""},
      {"channel/3/on", true, "on 42 3 1\n"},
      {"channel/8/cue", false, "cue 42 8 0\n"},
      {"channel/9/on", true, ""},
      {"channel/0/on", true, ""},
      {"channel/10/on", true, ""},
      {"status/nonstop", true, "nonstop 42 1\n"},
      {"status/micon", true, ""},
  };
  AirliteBed<TAirliteConnectionConfigData> bed;
  for (const Case& c : airlite)
    EXPECT_EQ(bed.CallsOf(c.Path, c.Value), c.Calls) << c.Path << " " << c.Value.ToString();
}

TEST(AirliteConnection, AWebstationRefusesButtonsAndChannelsItLacks)
{
  AirliteBed<TWebstationConnectionConfigData> bed;
  EXPECT_EQ(bed.CallsOf("button/7a/led", "red"), "");
  EXPECT_EQ(bed.CallsOf("button/all/led", "red"), "");
  EXPECT_EQ(bed.CallsOf("button/6b/led", "red"), "led 42 13 1\n");
  EXPECT_EQ(bed.CallsOf("channel/7/on", true), "");
  EXPECT_EQ(bed.CallsOf("channel/6/on", true), "on 42 6 1\n");
  // LED sets are echoed, channel and status sets are not.
  std::vector<std::string> echoed;
  for (const std::string& published : bed.Published())
    if (echoed.empty() || echoed.back() != published)
      echoed.push_back(published);
  EXPECT_EQ(echoed, (std::vector<std::string>{"button/1a/led=off", "button/6b/led=red", "button/1a/led=off"}));
}

TEST(AirliteConnection, EventsPublishChangesOfButtonsAndModulesAndEveryStatus)
{
  AirliteBed<TWebstationConnectionConfigData> bed;
  const FakeAirlite& fake = bed.Fake;
  fake.RaiseWord(34, 0x0101);
  fake.RaiseWord(34, 0x0001);
  fake.RaiseWord(34, 0x00C1);  // rows 7 and 8 are no Webstation buttons
  fake.RaiseModules(96, {0, 1, 0, 0, 0, 0, 1, 0});
  fake.RaiseModules(96, {0, 1, 1, 0, 0, 0, 0, 0});
  fake.RaiseModules(97, {1, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1});
  fake.RaiseModules(98, {0, 0, 0, 0, 0, 2, 0, 0});  // only 1 means on
  fake.RaiseModules(106, {0, 0, 0, 0, 0, 1, 0, 0});
  fake.RaiseInteger(101, 1);
  fake.RaiseInteger(101, 1);
  fake.RaiseInteger(102, 0);
  fake.RaiseInteger(105, 7);
  fake.RaiseInteger(77, 1);   // unknown code
  fake.Raise(101, nullptr, false);  // no data
  fake.RaiseInteger(105, 1);
  const std::vector<std::string> expected = {
      "button/1a/press=true", "button/1b/press=true", "button/1b/press=false", "channel/2/on=true",
      "channel/3/on=true",    "channel/1/cue=true",   "channel/6/start=true",  "status/nonstop=true",
      "status/nonstop=true",  "status/micon=false",   "status/silence=false",  "status/silence=true"};
  ASSERT_TRUE(bed.WaitFor([&] { return bed.Published().size() >= expected.size(); }));
  EXPECT_EQ(bed.Published(), expected);
}

TEST(AirliteEngine, AConfiguredConnectionRunsOnTheLibrary)
{
  RegisterBuiltinConnectionTypes();
  SetAirliteLibraryFileName(FAKE_AIRLITE_LIBRARY);
  FakeAirlite fake;
  fake.FailOpen(false);
  TempFolder folder;
  std::ofstream(folder.Path() / "config.json")
      << R"({"Connections": [{"Type": "Airlite", "ID": "dr-1", "Host": "127.0.0.1"}]})";
  TEngine engine(folder.Path().string() + "/");
  engine.Initialize();
  EXPECT_EQ(engine.ParameterCache().GetParametersOfConnection("dr-1").size(), 67u);
  engine.StartEnabledConnections();
  fake.RaiseInteger(102, 1);

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  TParameterState state;
  while (!(engine.ParameterCache().TryGetParameterState("dr-1", "status/micon", state) && state.ValueKnown) &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_EQ(state.GetCurrentValueCaption(), "true");
  engine.Finalize();
}
