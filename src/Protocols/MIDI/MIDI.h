#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// MIDI port access for the MIDI connection types: the ports in one numbered list per direction, an
// open input port that reports every short message it receives, and an open output port that sends
// short and system-exclusive messages. Underneath are the ALSA sequencer and JACK in the program
// (through RtMidi, and JACK output ports through a layer of our own), and a fake in tests.

namespace Midi {

// What a port reports through its callback.
// An input port received a short message: parameter 1 holds the status byte in bits 0-7 and the
// data bytes in bits 8-15 and 16-23, parameter 2 the milliseconds since the port was started.
constexpr uint32_t MIM_DATA = 0x3C3;
// The MIDI system closed an output port (a JACK server that went away): it sends nothing more, and
// ClosedReason says why; both parameters are 0. Reported once.
constexpr uint32_t MOM_CLOSE = 0x3C8;
// An output port has handed the MIDI system the system-exclusive message it was handed last; both
// parameters are 0.
constexpr uint32_t MOM_DONE = 0x3C9;

// The numbers the calls return.
constexpr uint32_t NoError = 0;
constexpr uint32_t Failed = 1;       // the MIDI system refused the call
constexpr uint32_t BadDeviceID = 2;  // no port with that number (any more)
constexpr uint32_t NotOpen = 5;      // the port is closed
constexpr uint32_t NoDriver = 6;     // no MIDI system answers (no ALSA sequencer, no JACK server)
constexpr uint32_t InvalidParam = 11;  // the message is longer than the port carries
constexpr uint32_t NotReady = 67;      // the port's buffer is full: the MIDI system takes nothing now

// The short message of a status byte and up to two data bytes as parameter 1 of MIM_DATA and as
// SendShortMessage takes it.
constexpr uint32_t PackShortMessage(uint8_t iStatus, uint8_t iData1, uint8_t iData2)
{
  return iStatus | uint32_t(iData1) << 8 | uint32_t(iData2) << 16;
}

// The number of bytes of the short message a status byte begins; a data byte in the status
// position goes out as given, with both data bytes.
size_t ShortMessageLength(uint8_t iStatus);

}  // namespace Midi

// Runs on a thread of the MIDI system with a message of the Midi namespace and its two parameters.
// It must not raise; the port never calls it once it is freed.
using TMidiCallback = std::function<void(uint32_t iMessage, uint32_t iParam1, uint32_t iParam2)>;

// Why a port could not be opened: the number and, where the MIDI system gives one, its reason.
struct TMidiError {
  uint32_t Code = Midi::NoError;
  std::string Reason;
};

// The ports of one direction, in the order that numbers them, and why the list is empty where a
// MIDI system could not be asked.
struct TMidiPortList {
  std::vector<std::string> Names;
  std::string Problem;
};

// An open input port. Received short messages reach the callback only after Start. Freeing the port
// closes it and waits for a callback in progress.
class IMidiInputPort {
public:
  virtual ~IMidiInputPort() = default;
  virtual uint32_t Start() = 0;
};

// An open output port; its calls may come from two threads at once, and none of them waits for the
// MIDI system. Freeing the port closes it: a system-exclusive message not yet handed to the MIDI
// system is dropped, and the callback is never called afterwards.
class IMidiOutputPort {
public:
  virtual ~IMidiOutputPort() = default;
  // Sends the one to three bytes that a status byte needs, from bits 0-23 as PackShortMessage packs
  // them. The result tells whether the port took the message: NotOpen once the MIDI system closed
  // the port, NotReady while its buffer is full.
  virtual uint32_t SendShortMessage(uint32_t iMessage) = 0;
  // Hands over a system-exclusive message (not empty, at most LongMessageLimit bytes) and returns at
  // once; the port keeps the bytes until it has handed them to the MIDI system and then reports
  // MOM_DONE. The result tells whether the port took them.
  virtual uint32_t SendLongMessage(std::vector<uint8_t> iMessage) = 0;
  // The most bytes of one system-exclusive message the port carries.
  virtual size_t LongMessageLimit() const = 0;
  // Why the MIDI system closed the port; empty while it is open.
  virtual std::string ClosedReason() const = 0;
};

// The calls that are not bound to an open port.
class IMidiLibrary {
public:
  virtual ~IMidiLibrary() = default;

  virtual TMidiPortList InputPorts() = 0;
  virtual TMidiPortList OutputPorts() = 0;
  // Opens the port with that number in its list; null on failure, with the number in oError.
  virtual std::unique_ptr<IMidiInputPort> OpenInput(int32_t iIndex, TMidiCallback iCallback, TMidiError& oError) = 0;
  virtual std::unique_ptr<IMidiOutputPort> OpenOutput(int32_t iIndex, TMidiCallback iCallback, TMidiError& oError) = 0;
};

// The library every MIDI call goes through: RtMidi unless a test put another in its place.
IMidiLibrary& MidiLibrary();
// Puts iLibrary in place of RtMidi (null: RtMidi again) and returns the one in place before. Only
// while no port is open or being listed.
IMidiLibrary* SetMidiLibrary(IMidiLibrary* iLibrary);
