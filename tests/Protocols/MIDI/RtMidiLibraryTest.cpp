#include "Protocols/MIDI/RtMidiLibrary.h"

#include "Classes/FakeConnection.h"
#include "Protocols/MIDI/MidiInputConnection.h"
#include "Protocols/MIDI/MidiOutputConnection.h"

#include <gtest/gtest.h>
#include <rtmidi/RtMidi.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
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
// libjack's ring buffers, through which RtMidi hands MIDI bytes to JACK's process thread, order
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

std::optional<std::filesystem::path> FindProgram(const std::string& iName)
{
  const char* path = std::getenv("PATH");
  std::string folders = path ? path : "/usr/bin:/bin";
  for (size_t start = 0; start <= folders.size();) {
    const size_t end = std::min(folders.find(':', start), folders.size());
    const std::filesystem::path candidate = std::filesystem::path(folders.substr(start, end - start)) / iName;
    if (::access(candidate.c_str(), X_OK) == 0)
      return candidate;
    start = end + 1;
  }
  return std::nullopt;
}

// A JACK server of this test process alone, on the dummy driver (no sound hardware), under a name
// of its own that every JACK client of the process uses. It ends with the object, or with the
// process should the test die.
class TJackDummyServer {
public:
  // Empty when the server runs; else why it does not.
  std::string Start()
  {
    const std::optional<std::filesystem::path> jackd = FindProgram("jackd");
    if (!jackd)
      return "jackd is not installed (Debian package jackd2)";
    const std::string name = "orvalix-test-" + std::to_string(::getpid());
    ::setenv("JACK_DEFAULT_SERVER", name.c_str(), 1);
    ::setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
    const std::vector<std::string> arguments{jackd->string(), "-n", name, "-r", "-d", "dummy", "-r", "48000", "-p", "128"};
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
      argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const pid_t parent = ::getpid();
    fPid = ::fork();
    if (fPid == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (::getppid() != parent)
        ::_exit(127);
      const int devNull = ::open("/dev/null", O_RDWR);
      ::dup2(devNull, STDOUT_FILENO);
      ::dup2(devNull, STDERR_FILENO);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    if (fPid < 0)
      return "fork failed";
    // Up once a client can connect; the library's port list says so.
    const auto library = NewRtMidiLibrary({TMidiSystem::msJACK});
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    for (;;) {
      const TMidiPortList ports = library->InputPorts();
      if (ports.Problem.find("no JACK server") == std::string::npos)
        return {};
      if (std::chrono::steady_clock::now() > deadline || ::waitpid(fPid, nullptr, WNOHANG) == fPid)
        return "the JACK server did not come up: " + ports.Problem;
      std::this_thread::sleep_for(20ms);
    }
  }

  ~TJackDummyServer()
  {
    if (fPid > 0) {
      ::kill(fPid, SIGTERM);
      ::waitpid(fPid, nullptr, 0);
    }
  }

private:
  pid_t fPid = -1;
};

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
