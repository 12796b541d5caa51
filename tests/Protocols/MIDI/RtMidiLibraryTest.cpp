#include "Protocols/MIDI/RtMidiLibrary.h"

#include "Classes/FakeConnection.h"
#include "Classes/Format.h"
#include "Fixtures/JackDummyServer.h"
#include "Protocols/MIDI/MidiInputConnection.h"
#include "Protocols/MIDI/MidiOutputConnection.h"

#include <gtest/gtest.h>
#include <rtmidi/RtMidi.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ORVALIX_UNDER_THREAD_SANITIZER
#endif
#endif
#if defined(__SANITIZE_THREAD__) || defined(ORVALIX_UNDER_THREAD_SANITIZER)
// libjack's ring buffers, through which RtMidi and our JACK output hand MIDI bytes to JACK's
// process thread, order
// their reads and writes with atomics in code that is not instrumented: ThreadSanitizer sees only
// the copies. Reports from inside libjack are left out; the program's own code stays checked.
extern "C" const char* __tsan_default_suppressions()
{
  return "race:libjack.so\n";
}
#endif

namespace {

using TBytes = std::vector<uint8_t>;
using namespace std::chrono_literals;

// What a port of the test's own receives.
class TReceivedMessages {
public:
  static void Received(double, std::vector<unsigned char>* iMessage, void* iSelf)
  {
    auto& self = *static_cast<TReceivedMessages*>(iSelf);
    self.fSignal.Change([&] { self.fMessages.emplace_back(iMessage->begin(), iMessage->end()); });
  }
  bool WaitFor(size_t iCount)
  {
    return fSignal.WaitFor([&] { return fMessages.size() >= iCount; });
  }
  std::vector<TBytes> Messages()
  {
    return fSignal.Read([&] { return fMessages; });
  }
  // The system-exclusive messages received, once there are iCount (or the wait timed out).
  std::vector<TBytes> SysEx(size_t iCount)
  {
    const auto sysEx = [&] {
      std::vector<TBytes> messages;
      std::copy_if(fMessages.begin(), fMessages.end(), std::back_inserter(messages),
                   [](const TBytes& m) { return m.front() == 0xF0; });
      return messages;
    };
    fSignal.WaitFor([&] { return sysEx().size() >= iCount; });
    return fSignal.Read(sysEx);
  }

private:
  TWaitable fSignal;
  std::vector<TBytes> fMessages;
};

int32_t IndexOf(const TMidiPortList& iPorts, const std::string& iSuffix)
{
  for (size_t i = 0; i < iPorts.Names.size(); ++i)
    if (iPorts.Names[i].ends_with(iSuffix))
      return static_cast<int32_t>(i);
  return -1;
}

// The program's library over JACK alone, in place while the test runs.
struct TJackMidi {
  std::unique_ptr<IMidiLibrary> Library = NewRtMidiLibrary({TMidiSystem::msJACK});
  IMidiLibrary* Previous = SetMidiLibrary(Library.get());
  ~TJackMidi() { SetMidiLibrary(Previous); }
};

// Stops the connection on a thread of its own and gives the time the stop took. A stop still
// running after iBound fails the test and ends its process: the stuck thread holds the connection,
// which can then be neither freed nor waited for.
std::chrono::steady_clock::duration StopWithin(TBaseConnection& ioConnection, std::chrono::seconds iBound)
{
  std::promise<void> stopped;
  std::future<void> ended = stopped.get_future();
  const auto start = std::chrono::steady_clock::now();
  std::thread stopper([&] {
    ioConnection.Stop();
    stopped.set_value();
  });
  if (ended.wait_for(iBound) != std::future_status::ready) {
    ADD_FAILURE() << "The stop did not end within " << iBound.count() << " s";
    std::fflush(stdout);
    std::_Exit(EXIT_FAILURE);
  }
  const auto took = std::chrono::steady_clock::now() - start;
  stopper.join();
  return took;
}

// A system-exclusive message of iLength bytes (at least 2): F0, data bytes counting up, F7.
TBytes SysExOfLength(size_t iLength)
{
  TBytes message{0xF0};
  for (size_t i = 1; i + 1 < iLength; ++i)
    message.push_back(static_cast<uint8_t>(i % 0x80));
  message.push_back(0xF7);
  return message;
}

std::string HexText(const TBytes& iBytes)
{
  std::string text;
  for (const uint8_t byte : iBytes)
    text += Format("%.2x", byte);
  return text;
}

// The output connection "out" to a sink port of the test's own on the test's private JACK server,
// once a message has gone through. The stop has a bound, so that a stop that hangs fails the test.
class JackMidiOutputTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    if (const std::string problem = fServer.Start(); !problem.empty())
      GTEST_SKIP() << "No real MIDI path on this machine: " << problem;
    fSink = std::make_unique<RtMidiIn>(RtMidi::UNIX_JACK, "orvalix-test");
    fSink->ignoreTypes(false, false, false);
    fSink->setCallback(&TReceivedMessages::Received, &fReceived);
    fSink->openVirtualPort("sink");
    fMidi = std::make_unique<TJackMidi>();
    fConfig.ID = "out";
    fConfig.DeviceIndex = IndexOf(MidiLibrary().OutputPorts(), ":sink");
    ASSERT_GE(fConfig.DeviceIndex, 0);
    fOutput = std::make_unique<TMidiOutputConnection>(fBed.Context(), fConfig);
    fOutput->Start();
    // JACK connects the ports between its cycles: active sensing is sent until one arrives.
    for (int attempt = 0; attempt < 400 && fReceived.Messages().empty(); ++attempt) {
      fBed.RequestSet("out", "254/0", int32_t(0));
      std::this_thread::sleep_for(50ms);
    }
    ASSERT_FALSE(fReceived.Messages().empty());
  }
  void TearDown() override
  {
    if (fOutput)
      StopWithin(*fOutput, 10s);
  }

  TJackDummyServer fServer;
  TReceivedMessages fReceived;  // before the sink, which reports to it until it is freed
  std::unique_ptr<RtMidiIn> fSink;
  std::unique_ptr<TJackMidi> fMidi;
  TConnectionTestBed fBed;
  TMidiOutputConnectionConfigData fConfig;
  std::unique_ptr<TMidiOutputConnection> fOutput;
};

}  // namespace

TEST(RtMidiLibraryTest, WithoutAServerNothingIsListedAndOpeningSaysWhy)
{
  ::setenv("JACK_DEFAULT_SERVER", ("orvalix-absent-" + std::to_string(::getpid())).c_str(), 1);
  const auto library = NewRtMidiLibrary({TMidiSystem::msJACK});
  const TMidiPortList ports = library->OutputPorts();
  EXPECT_TRUE(ports.Names.empty());
  EXPECT_EQ(ports.Problem, "No MIDI output port found: no JACK server is running.");
  TMidiError error;
  EXPECT_EQ(library->OpenInput(0, nullptr, error), nullptr);
  EXPECT_EQ(error.Code, Midi::NoDriver);
  EXPECT_EQ(error.Reason, "no JACK server is running");
}

TEST(RtMidiLibraryTest, MessagesTravelARealJackPathBothWays)
{
  TJackDummyServer server;
  if (const std::string problem = server.Start(); !problem.empty())
    GTEST_SKIP() << "No real MIDI path on this machine: " << problem;

  // The test's own ports: a source the input connection listens to, a sink the output connection
  // sends to.
  RtMidiOut source(RtMidi::UNIX_JACK, "orvalix-test");
  source.openVirtualPort("source");
  TReceivedMessages received;
  RtMidiIn sink(RtMidi::UNIX_JACK, "orvalix-test");
  sink.ignoreTypes(false, false, false);
  sink.setCallback(&TReceivedMessages::Received, &received);
  sink.openVirtualPort("sink");

  TJackMidi midi;
  TConnectionTestBed bed;
  TMidiInputConnectionConfigData inputConfig;
  inputConfig.ID = "in";
  inputConfig.DeviceIndex = IndexOf(MidiLibrary().InputPorts(), ":source");
  ASSERT_GE(inputConfig.DeviceIndex, 0);
  TMidiOutputConnectionConfigData outputConfig;
  outputConfig.ID = "out";
  outputConfig.DeviceIndex = IndexOf(MidiLibrary().OutputPorts(), ":sink");
  ASSERT_GE(outputConfig.DeviceIndex, 0);
  TMidiInputConnection input(bed.Context(), inputConfig);
  input.Start();
  TMidiOutputConnection output(bed.Context(), outputConfig);
  output.Start();

  // A note sent arrives as a parameter. It is sent again until then, since JACK makes a port
  // connection between its cycles; a real-time path gives no event to wait for.
  const unsigned char noteOn[] = {0x90, 60, 100};
  const auto arrived = [&] {
    const auto states = bed.Recorder.States();
    return std::any_of(states.begin(), states.end(), [](const TParameterStateChangeMessage& m) {
      return m.Connection == "in" && m.Parameter == "144/60" && m.State.CurrentValue.ToCaption() == "100";
    });
  };
  for (int attempt = 0; attempt < 200 && !arrived(); ++attempt) {
    source.sendMessage(noteOn, sizeof noteOn);
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_TRUE(arrived());

  bed.RequestSet("out", "176/7", int32_t(127));
  bed.RequestSet("out", "248/0", int32_t(0));
  bed.RequestSet("out", "sysex", "F0 7E 7F 06 01 F7");
  bed.RequestSet("out", "sysex", "F0 01 F7");
  ASSERT_TRUE(received.WaitFor(4));
  std::vector<TBytes> messages = received.Messages();
  // The short messages go out at once, the system-exclusive ones in order behind each other.
  const std::vector<TBytes> shortMessages{{0xB0, 7, 127}, {0xF8}};
  const std::vector<TBytes> longMessages{{0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7}, {0xF0, 0x01, 0xF7}};
  std::vector<TBytes> shorts, longs;
  for (TBytes& message : messages)
    (message[0] == 0xF0 ? longs : shorts).push_back(std::move(message));
  EXPECT_EQ(shorts, shortMessages);
  EXPECT_EQ(longs, longMessages);

  output.Stop();
  input.Stop();
}

TEST_F(JackMidiOutputTest, AServerThatGoesAwayClosesThePortFailsEverySetAndTheStopEndsAtOnce)
{
  fServer.Kill();
  // More short messages than any buffer of the port holds: none may wait for JACK to take them.
  for (int i = 0; i < 5000; ++i)
    fBed.RequestSet("out", "176/7", int32_t(i % 128));
  ASSERT_TRUE(fBed.Recorder.WaitForLog("MIDI port closed: JACK server has been closed"));

  fBed.RequestSet("out", "176/8", int32_t(1));
  fBed.RequestSet("out", "sysex", "F0 01 F7");
  EXPECT_TRUE(fBed.Recorder.WaitForLog("Error setting 176/8: MIDI port closed: JACK server has been closed"));
  EXPECT_TRUE(fBed.Recorder.WaitForLog("Error setting sysex: MIDI port closed: JACK server has been closed"));
  for (const TParameterStateChangeMessage& state : fBed.Recorder.States())
    EXPECT_TRUE(state.Parameter != "176/8" && state.Parameter != "sysex") << state.Parameter;

  const auto took = StopWithin(*fOutput, 10s);
  std::printf("The stop took %lld ms\n",
              static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
}

TEST_F(JackMidiOutputTest, ASysExLongerThanThePortCarriesFailsNamingTheLimitAndOneOfTheLimitArrivesWhole)
{
  const std::string refused = "Error setting sysex: System-exclusive message of 100000 bytes is longer than the ";
  fBed.RequestSet("out", "sysex", HexText(SysExOfLength(100000)));
  const std::optional<TLogMessage> refusal = fBed.Recorder.WaitForLogStartingWith(refused);
  ASSERT_TRUE(refusal);
  const size_t limit = std::stoul(refusal->Text.substr(refused.size()));
  EXPECT_EQ(refusal->Text, refused + std::to_string(limit) + " bytes the MIDI port carries");
  // RtMidi's own JACK path dropped a message of 16,380 bytes and more without a word.
  ASSERT_GT(limit, 16380u);

  fBed.RequestSet("out", "sysex", HexText(SysExOfLength(limit + 1)));
  fBed.RequestSet("out", "sysex", HexText(SysExOfLength(16380)));
  fBed.RequestSet("out", "sysex", HexText(SysExOfLength(limit)));
  EXPECT_EQ(fReceived.SysEx(2), (std::vector<TBytes>{SysExOfLength(16380), SysExOfLength(limit)}));
  EXPECT_TRUE(fBed.Recorder.WaitForLog(Format("Error setting sysex: System-exclusive message of %d bytes is longer "
                                              "than the %d bytes the MIDI port carries",
                                              limit + 1, limit)));
  // Only what went out is echoed.
  ASSERT_TRUE(fBed.Recorder.WaitForStatesOf("sysex", 2));
  std::vector<std::string> echoes;
  for (const TParameterStateChangeMessage& state : fBed.Recorder.States())
    if (state.Parameter == "sysex")
      echoes.push_back(state.State.CurrentValue.ToString());
  EXPECT_EQ(echoes, (std::vector<std::string>{HexText(SysExOfLength(16380)), HexText(SysExOfLength(limit))}));
}
