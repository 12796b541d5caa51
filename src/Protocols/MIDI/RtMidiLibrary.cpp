#include "Protocols/MIDI/RtMidiLibrary.h"

#include <jack/jack.h>
#include <rtmidi/RtMidi.h>
#include <unistd.h>

#include <chrono>
#include <deque>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "Classes/SimpleThread.h"
#include "Protocols/MIDI/JackClient.h"
#include "Protocols/MIDI/JackMidiOutputPort.h"

namespace {

constexpr const char* ClientName = "Orvalix";
constexpr const char* AlsaSequencerDevice = "/dev/snd/seq";

RtMidi::Api ApiOf(TMidiSystem iSystem)
{
  return iSystem == TMidiSystem::msALSA ? RtMidi::LINUX_ALSA : RtMidi::UNIX_JACK;
}

// Why the system cannot be used, or nothing when it answers. Asking first keeps RtMidi and the
// system's own libraries from printing their complaints, and keeps RtMidi from ever handing a
// JACK call a client it could not make.
std::optional<std::string> Unavailable(TMidiSystem iSystem)
{
  if (iSystem == TMidiSystem::msALSA) {
    if (::access(AlsaSequencerDevice, R_OK | W_OK) != 0)
      return std::string("the ALSA sequencer (") + AlsaSequencerDevice + ") is not available";
    return std::nullopt;
  }
  jack_client_t* client = OpenJackClient(ClientName);
  if (!client)
    return std::string("no JACK server is running");
  jack_client_close(client);
  return std::nullopt;
}

// Takes RtMidi's error reports, which it would otherwise print or raise, and keeps the last.
// RtMidi reports from the caller's thread and from its own input thread.
class TErrorSink {
public:
  void Attach(RtMidi& ioMidi) { ioMidi.setErrorCallback(&Report, this); }
  std::string Last()
  {
    std::lock_guard guard(fLock);
    return fLast;
  }

private:
  static void Report(RtMidiError::Type, const std::string& iText, void* iSink)
  {
    auto& sink = *static_cast<TErrorSink*>(iSink);
    std::lock_guard guard(sink.fLock);
    sink.fLast = iText;
  }

  std::mutex fLock;
  std::string fLast;
};

// A client of one system for one direction, with its errors caught; null with the reason when the
// system refuses.
template <class TMidi>
std::unique_ptr<TMidi> NewClient(TMidiSystem iSystem, TErrorSink& ioErrors, std::string& oProblem)
{
  if (std::optional<std::string> problem = Unavailable(iSystem)) {
    oProblem = std::move(*problem);
    return nullptr;
  }
  try {
    auto client = std::make_unique<TMidi>(ApiOf(iSystem), ClientName);
    ioErrors.Attach(*client);
    return client;
  } catch (const RtMidiError& e) {
    oProblem = e.getMessage();
    return nullptr;
  }
}

class TRtMidiInputPort final : public IMidiInputPort {
public:
  explicit TRtMidiInputPort(TMidiCallback iCallback) : fCallback(std::move(iCallback)) {}

  ~TRtMidiInputPort() override
  {
    {
      std::lock_guard guard(fCallbackLock);
      fCallback = nullptr;
    }
    fIn.reset();  // ends RtMidi's input thread: no call reaches this object afterwards
  }

  TMidiError Open(TMidiSystem iSystem, unsigned iPort)
  {
    std::string problem;
    fIn = NewClient<RtMidiIn>(iSystem, fErrors, problem);
    if (!fIn)
      return {Midi::NoDriver, problem};
    if (iPort >= fIn->getPortCount())
      return {Midi::BadDeviceID, {}};
    // Short messages only: timing clock and active sensing included, system exclusive left out.
    fIn->ignoreTypes(true, false, false);
    fIn->setCallback(&Received, this);
    fIn->openPort(iPort, "MIDI In");
    if (!fIn->isPortOpen())
      return {Midi::Failed, fErrors.Last()};
    return {};
  }

  uint32_t Start() override
  {
    std::lock_guard guard(fCallbackLock);
    fStartTime = std::chrono::steady_clock::now();
    fStarted = true;
    return Midi::NoError;
  }

private:
  static void Received(double, std::vector<unsigned char>* iMessage, void* iPort)
  {
    auto& port = *static_cast<TRtMidiInputPort*>(iPort);
    try {
      std::lock_guard guard(port.fCallbackLock);
      if (!port.fStarted || !port.fCallback || !iMessage)
        return;
      const std::vector<unsigned char>& bytes = *iMessage;
      if (bytes.empty() || bytes.size() > 3 || bytes[0] < 0x80 || bytes[0] == 0xF0)
        return;
      const uint32_t message = Midi::PackShortMessage(bytes[0], bytes.size() > 1 ? bytes[1] : 0,
                                                      bytes.size() > 2 ? bytes[2] : 0);
      const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                                 port.fStartTime);
      port.fCallback(Midi::MIM_DATA, message, static_cast<uint32_t>(elapsed.count()));
    } catch (...) {
      // Nothing may unwind into RtMidi's thread.
    }
  }

  TErrorSink fErrors;
  std::mutex fCallbackLock;
  TMidiCallback fCallback;
  bool fStarted = false;
  std::chrono::steady_clock::time_point fStartTime;
  std::unique_ptr<RtMidiIn> fIn;  // last: closed before what its thread uses
};

// An output port of the ALSA sequencer. System-exclusive messages go out on a thread of the port,
// which reports each done as it is sent, so that the caller never waits for a long transfer.
// RtMidi's sending is not safe from two threads at once, so every send holds one lock.
class TRtMidiOutputPort final : public IMidiOutputPort {
public:
  explicit TRtMidiOutputPort(TMidiCallback iCallback) : fCallback(std::move(iCallback)) {}

  ~TRtMidiOutputPort() override
  {
    fSender.reset();  // the message being sent is finished; no callback afterwards
    fOut.reset();
  }

  TMidiError Open(TMidiSystem iSystem, unsigned iPort)
  {
    std::string problem;
    fOut = NewClient<RtMidiOut>(iSystem, fErrors, problem);
    if (!fOut)
      return {Midi::NoDriver, problem};
    if (iPort >= fOut->getPortCount())
      return {Midi::BadDeviceID, {}};
    fOut->openPort(iPort, "MIDI Out");
    if (!fOut->isPortOpen())
      return {Midi::Failed, fErrors.Last()};
    fSender = std::make_unique<TSimpleThread>(
        true, [this](TSimpleThread::TControl& iThread) { SendLongMessages(iThread); }, "MIDI SysEx Out");
    fSender->Start();
    return {};
  }

  uint32_t SendShortMessage(uint32_t iMessage) override
  {
    const uint8_t bytes[3] = {uint8_t(iMessage), uint8_t(iMessage >> 8), uint8_t(iMessage >> 16)};
    std::lock_guard guard(fSendLock);
    fOut->sendMessage(bytes, Midi::ShortMessageLength(bytes[0]));
    return Midi::NoError;
  }

  uint32_t SendLongMessage(std::vector<uint8_t> iMessage) override
  {
    if (iMessage.empty())
      return Midi::Failed;
    {
      std::lock_guard guard(fQueueLock);
      fLongMessages.push_back(std::move(iMessage));
    }
    fSender->SignalEvent();
    return Midi::NoError;
  }

  // RtMidi tells no limit of the sequencer's: a message of any length is handed on.
  size_t LongMessageLimit() const override { return std::numeric_limits<size_t>::max(); }
  // The sequencer does not close ports by itself.
  std::string ClosedReason() const override { return {}; }

private:
  void SendLongMessages(TSimpleThread::TControl& iThread)
  {
    while (!iThread.Terminated()) {
      std::optional<std::vector<uint8_t>> message;
      {
        std::lock_guard guard(fQueueLock);
        if (!fLongMessages.empty()) {
          message = std::move(fLongMessages.front());
          fLongMessages.pop_front();
        }
      }
      if (!message) {
        iThread.WaitForEvent(10000);
        continue;
      }
      try {
        {
          std::lock_guard guard(fSendLock);
          fOut->sendMessage(message->data(), message->size());
        }
        fCallback(Midi::MOM_DONE, 0, 0);
      } catch (...) {
        // The callback does not raise, and RtMidi reports through the error sink.
      }
    }
  }

  TErrorSink fErrors;
  const TMidiCallback fCallback;
  std::mutex fSendLock;
  std::unique_ptr<RtMidiOut> fOut;
  std::mutex fQueueLock;
  std::deque<std::vector<uint8_t>> fLongMessages;
  std::unique_ptr<TSimpleThread> fSender;  // last: ended before the port closes
};

class TRtMidiLibrary final : public IMidiLibrary {
public:
  explicit TRtMidiLibrary(std::vector<TMidiSystem> iSystems) : fSystems(std::move(iSystems)) {}

  TMidiPortList InputPorts() override { return Ports<RtMidiIn>("input"); }
  TMidiPortList OutputPorts() override { return Ports<RtMidiOut>("output"); }

  std::unique_ptr<IMidiInputPort> OpenInput(int32_t iIndex, TMidiCallback iCallback, TMidiError& oError) override
  {
    return Open<RtMidiIn, IMidiInputPort>(iIndex, oError, [&](TMidiSystem iSystem, unsigned iPort, TMidiError& oPortError) {
      return OpenRtMidiPort<TRtMidiInputPort>(iSystem, iPort, std::move(iCallback), oPortError);
    });
  }
  std::unique_ptr<IMidiOutputPort> OpenOutput(int32_t iIndex, TMidiCallback iCallback, TMidiError& oError) override
  {
    return Open<RtMidiOut, IMidiOutputPort>(
        iIndex, oError, [&](TMidiSystem iSystem, unsigned iPort, TMidiError& oPortError) -> std::unique_ptr<IMidiOutputPort> {
          // RtMidi's JACK output waits without end for room that a JACK server gone away never makes.
          if (iSystem == TMidiSystem::msJACK)
            return OpenJackMidiOutput(ClientName, iPort, std::move(iCallback), oPortError);
          return OpenRtMidiPort<TRtMidiOutputPort>(iSystem, iPort, std::move(iCallback), oPortError);
        });
  }

private:
  // Calls iVisit(system, client) with a client of each system that answers, in order, until it
  // returns true; gathers why the others do not answer. Whether any system answered.
  template <class TMidi, class TVisit>
  bool VisitSystems(std::string& oProblems, TVisit iVisit)
  {
    bool answered = false;
    for (TMidiSystem system : fSystems) {
      TErrorSink errors;
      std::string problem;
      std::unique_ptr<TMidi> client = NewClient<TMidi>(system, errors, problem);
      if (!client) {
        oProblems += (oProblems.empty() ? "" : "; ") + problem;
        continue;
      }
      answered = true;
      if (iVisit(system, *client))
        break;
    }
    return answered;
  }

  template <class TMidi>
  TMidiPortList Ports(const char* iDirection)
  {
    TMidiPortList list;
    std::string problems;
    VisitSystems<TMidi>(problems, [&](TMidiSystem, TMidi& ioClient) {
      for (unsigned port = 0, count = ioClient.getPortCount(); port < count; ++port) {
        std::string name = ioClient.getPortName(port);
        list.Names.push_back(name.empty() ? "?" : std::move(name));
      }
      return false;
    });
    if (list.Names.empty())
      list.Problem = "No MIDI " + std::string(iDirection) + " port found" + (problems.empty() ? "" : ": " + problems) + ".";
    return list;
  }

  template <class TPort>
  static std::unique_ptr<TPort> OpenRtMidiPort(TMidiSystem iSystem, unsigned iPort, TMidiCallback iCallback,
                                               TMidiError& oError)
  {
    auto port = std::make_unique<TPort>(std::move(iCallback));
    oError = port->Open(iSystem, iPort);
    if (oError.Code != Midi::NoError)
      port.reset();
    return port;
  }

  // The port's number counts on through the systems in order; iOpenPort opens it on the system that
  // holds it, with its number there.
  template <class TMidi, class TPort, class TOpenPort>
  std::unique_ptr<TPort> Open(int32_t iIndex, TMidiError& oError, TOpenPort iOpenPort)
  {
    oError = {Midi::BadDeviceID, {}};
    if (iIndex < 0)
      return nullptr;
    std::unique_ptr<TPort> port;
    std::string problems;
    unsigned index = static_cast<unsigned>(iIndex);
    const bool answered = VisitSystems<TMidi>(problems, [&](TMidiSystem iSystem, TMidi& ioClient) {
      const unsigned count = ioClient.getPortCount();
      if (index >= count) {
        index -= count;
        return false;
      }
      port = iOpenPort(iSystem, index, oError);
      return true;
    });
    // Nothing holds the number; with no system answering, that is why.
    if (!answered)
      oError = {Midi::NoDriver, problems};
    return port;
  }

  const std::vector<TMidiSystem> fSystems;
};

}  // namespace

IMidiLibrary& RtMidiLibrary()
{
  static TRtMidiLibrary library({TMidiSystem::msALSA, TMidiSystem::msJACK});
  return library;
}

std::unique_ptr<IMidiLibrary> NewRtMidiLibrary(std::vector<TMidiSystem> iSystems)
{
  return std::make_unique<TRtMidiLibrary>(std::move(iSystems));
}
