#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Protocols/MIDI/MIDI.h"

// A scriptable stand-in for the MIDI system, in place of RtMidi while it lives. The test names the
// ports, feeds input ports with messages and looks at what output ports were handed; the code under
// test reaches them through MidiLibrary(). Thread-safe: the code's threads send while the test waits.
//
//   FakeMidiLibrary midi({"Keyboard"}, {"Synth"});
//   ... start a connection on input port 0 ...
//   midi.Input(0).Receive(Midi::PackShortMessage(0x90, 60, 100));   // on the test's thread
//   EXPECT_TRUE(midi.Output(0).WaitForLongMessages(1));
//   midi.Output(0).ReportDone();
class FakeMidiPort {
public:
  using Duration = std::chrono::milliseconds;
  static constexpr Duration DefaultTimeout{10000};

  bool IsOpen() const;
  // Whether the port is closed within the time-out.
  bool WaitUntilClosed(Duration iTimeout = DefaultTimeout);

  // Used by the open port objects.
  void Attach(TMidiCallback iCallback);
  void Detach();

protected:
  // Calls the callback of the open port, unless it is closed; whether it was called.
  bool Call(uint32_t iMessage, uint32_t iParam1, uint32_t iParam2);

  mutable std::mutex fLock;
  std::condition_variable fChanged;
  bool fOpen = false;

private:
  std::mutex fCallbackLock;  // held while the callback runs, so that closing waits for it
  TMidiCallback fCallback;
};

class FakeMidiInput : public FakeMidiPort {
public:
  // What the next opening port's Start returns.
  uint32_t StartResult = Midi::NoError;

  bool IsStarted() const;
  // Hands the started port a short message as MIM_DATA; whether it reached the callback.
  bool Receive(uint32_t iMessage);
};

class FakeMidiOutput : public FakeMidiPort {
public:
  // The next iCount short messages are refused with iResult.
  void RefuseShortMessages(size_t iCount, uint32_t iResult);
  // The next iCount system-exclusive messages are refused with iResult.
  void RefuseLongMessages(size_t iCount, uint32_t iResult);
  // The most bytes of a system-exclusive message the port takes; any number unless set.
  void SetLongMessageLimit(size_t iLimit);
  size_t LongMessageLimit() const;

  std::vector<uint32_t> ShortMessages() const;
  std::vector<std::vector<uint8_t>> LongMessages() const;
  bool WaitForShortMessages(size_t iCount, Duration iTimeout = DefaultTimeout);
  bool WaitForLongMessages(size_t iCount, Duration iTimeout = DefaultTimeout);
  // Reports the last system-exclusive message sent, as MOM_DONE; whether it reached the callback.
  bool ReportDone();
  // The MIDI system closes the port for iReason, as a JACK server that goes away does: every send
  // fails with NotOpen from now on, and the port reports MOM_CLOSE; whether it reached the callback.
  bool CloseBySystem(const std::string& iReason);
  std::string ClosedReason() const;

  // Take the message, or refuse it as the port is closed or RefuseShortMessages or
  // RefuseLongMessages asked.
  uint32_t AddShortMessage(uint32_t iMessage);
  uint32_t AddLongMessage(std::vector<uint8_t> iMessage);

private:
  struct TRefusals {
    size_t Count = 0;
    uint32_t Result = Midi::NoError;
  };
  // The result of the next send, counting a refusal off.
  uint32_t SendResult(TRefusals& ioRefusals) const;

  std::vector<uint32_t> fShortMessages;
  std::vector<std::vector<uint8_t>> fLongMessages;
  TRefusals fShortRefusals;
  TRefusals fLongRefusals;
  size_t fLongMessageLimit = SIZE_MAX;
  std::string fClosedReason;
};

class FakeMidiLibrary final : public IMidiLibrary {
public:
  FakeMidiLibrary(std::vector<std::string> iInputNames, std::vector<std::string> iOutputNames);
  ~FakeMidiLibrary() override;
  FakeMidiLibrary(const FakeMidiLibrary&) = delete;
  FakeMidiLibrary& operator=(const FakeMidiLibrary&) = delete;

  FakeMidiInput& Input(size_t iIndex) { return *fInputs.at(iIndex); }
  FakeMidiOutput& Output(size_t iIndex) { return *fOutputs.at(iIndex); }

  // Given with an empty list, as why it is empty.
  std::string Problem = "No MIDI system answers.";
  // Opening any port fails with this number and reason unless it is NoError.
  TMidiError OpenFailure;

  TMidiPortList InputPorts() override;
  TMidiPortList OutputPorts() override;
  std::unique_ptr<IMidiInputPort> OpenInput(int32_t iIndex, TMidiCallback iCallback, TMidiError& oError) override;
  std::unique_ptr<IMidiOutputPort> OpenOutput(int32_t iIndex, TMidiCallback iCallback, TMidiError& oError) override;

private:
  TMidiPortList PortList(const std::vector<std::string>& iNames) const;

  const std::vector<std::string> fInputNames;
  const std::vector<std::string> fOutputNames;
  std::vector<std::unique_ptr<FakeMidiInput>> fInputs;
  std::vector<std::unique_ptr<FakeMidiOutput>> fOutputs;
  IMidiLibrary* fPrevious = nullptr;
};
