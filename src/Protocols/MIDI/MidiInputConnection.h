#pragma once

#include <memory>

#include "Protocols/MIDI/BaseMidiConnection.h"
#include "Protocols/MIDI/MidiConnectionConfigData.h"

// A MIDI input port: each short message received publishes its second data byte as the parameter
// "<status>/<first data byte>", every time it arrives. The status byte carries the channel (a
// note-on on channel 1 is 144, on channel 16 it is 159); a one-byte message publishes 0 under data 0.
class TMidiInputConnection final : public TBaseMidiConnection {
public:
  TMidiInputConnection(const TConnectionContext& iContext, TBaseConnectionConfigData& iConfigData);
  ~TMidiInputConnection() override;

protected:
  // Opens and starts the port, or fails with "Error opening device: midiInOpen error <n>" or
  // "... midiInStart error <n>".
  void DoStart() override;
  // Closes the port; a message being handled is finished first.
  void DoStop() override;
  void HandleMidiMessage(uint32_t iMessage, uint32_t iParam1, uint32_t iParam2) override;

private:
  std::unique_ptr<IMidiInputPort> fPort;
};
