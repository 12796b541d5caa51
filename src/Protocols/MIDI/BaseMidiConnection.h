#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Classes/BaseParameterConnection.h"
#include "Protocols/MIDI/MIDI.h"

// The port a MIDI connection opens: its number in the port list of its direction, the same
// numbering as the dialog's list; -1 when none was chosen.
class TBaseMidiConnectionConfigData : public TBaseParameterConnectionConfigData {
public:
  static constexpr std::string_view ClassCategoryAttribute = "MIDI";

  int32_t DeviceIndex = 0;

  IPersistentObjectPtr GetConfig() const override;
  // A missing key keeps the current value.
  void SetConfig(const IPersistentObjectPtr& iConfig) override;
  // The port never changes the list: connections to different ports list it once.
  std::vector<std::string_view> KeysBesideStaticParameters() const override;

protected:
  using TBaseParameterConnectionConfigData::TBaseParameterConnectionConfigData;

  // The parameter of every status byte (0..255) and first data byte (0..127), "<status>/<data>",
  // status first, with the second data byte as its Integer value.
  static void EnumerateMessageParameters(const TParameterCallback& iCallback, const TParameterFlags& iFlags);
};

// A connection to one MIDI port. The port's callback hands every message to HandleMidiMessage on
// the MIDI system's thread. No link state is reported: the connection base's start value stays.
class TBaseMidiConnection : public TBaseParameterConnection {
public:
  // Fails with "Device is not set" when no port was chosen, so that the connection cannot start.
  TBaseMidiConnection(const TConnectionContext& iContext, TBaseConnectionConfigData& iConfigData);

  TBaseMidiConnectionConfigData& ConfigData() const { return fMidiConfigData; }

protected:
  // A message of the Midi namespace with its two parameters, on the MIDI system's thread.
  virtual void HandleMidiMessage(uint32_t iMessage, uint32_t iParam1, uint32_t iParam2) = 0;

  // What the ports call: HandleMidiMessage, with anything it raises logged and kept from the MIDI
  // system's thread.
  TMidiCallback MidiCallback();
  // "Error opening device: <call> error <number>", with the MIDI system's reason where it gave one.
  static EConnectionError OpenError(std::string_view iCall, const TMidiError& iError);

private:
  TBaseMidiConnectionConfigData& fMidiConfigData;
};
