#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "Classes/AsyncQueue.h"
#include "Protocols/MIDI/BaseMidiConnection.h"
#include "Protocols/MIDI/MidiConnectionConfigData.h"

// A MIDI output port. A set request of "<status>/<data 1>" sends the short message of the status,
// the first data byte and the value as second data byte when all three lie in 0..255, and echoes
// the value. A set request of "sysex" queues the message its hexadecimal text gives on the thread
// "SysExQueue", which hands the port one system-exclusive message at a time and the next only once
// the port reported the one before done; short messages may overtake queued ones. A message longer
// than the port carries fails its set request, naming the limit, and is neither queued nor echoed.
// Once the MIDI system closes the port (a JACK server gone away) the connection logs "MIDI port
// closed: <reason>" and every set request fails with that text; nothing waits for the port.
class TMidiOutputConnection final : public TBaseMidiConnection {
public:
  TMidiOutputConnection(const TConnectionContext& iContext, TBaseConnectionConfigData& iConfigData);
  ~TMidiOutputConnection() override;

protected:
  // Opens the port, or fails with "Error opening device: midiOutOpen error <n>"; then starts the
  // SysEx queue.
  void DoStart() override;
  // Closes the port: the port keeps the bytes of a message in flight until it is done with them,
  // and queued messages are dropped.
  void DoStop() override;
  void DoSetParameter(TSetParameterInfo& ioInfo) override;
  // MOM_DONE lets the next system-exclusive message go; MOM_CLOSE is logged.
  void HandleMidiMessage(uint32_t iMessage, uint32_t iParam1, uint32_t iParam2) override;

private:
  using TSysExQueue = TAsyncQueue<std::vector<uint8_t>>;

  // One message at a time: a message waits at the head of the queue while another is in flight,
  // and is dropped when the port does not take it.
  void ProcessSysEx(const std::vector<uint8_t>& iMessage, bool& oProcessed);

  // Guards the port against closing while the queue hands it a message, and the in-flight mark.
  std::mutex fSysExLock;
  std::unique_ptr<IMidiOutputPort> fPort;
  bool fSysExPending = false;
  std::unique_ptr<TSysExQueue> fSysExQueue;  // last: stopped first
};
