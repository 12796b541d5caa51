#pragma once

#include <string_view>

#include "Protocols/MIDI/BaseMidiConnection.h"

// A MIDI input port: every short message it receives is a readable parameter.
class TMidiInputConnectionConfigData final : public TBaseMidiConnectionConfigData {
public:
  static constexpr std::string_view ClassIDAttribute = "MidiInput";
  static constexpr std::string_view ClassDescriptionAttribute = "MIDI Input";

  TMidiInputConnectionConfigData() : TBaseMidiConnectionConfigData(GetClassConfig<TMidiInputConnectionConfigData>()) {}

protected:
  void DoEnumerateParameters(const TParameterCallback& iCallback) const override;
};

// A MIDI output port: every short message is a writable parameter, and "sysex" sends a
// system-exclusive message written as hexadecimal text.
class TMidiOutputConnectionConfigData final : public TBaseMidiConnectionConfigData {
public:
  static constexpr std::string_view ClassIDAttribute = "MidiOutput";
  static constexpr std::string_view ClassDescriptionAttribute = "MIDI Output";

  TMidiOutputConnectionConfigData() : TBaseMidiConnectionConfigData(GetClassConfig<TMidiOutputConnectionConfigData>()) {}

protected:
  void DoEnumerateParameters(const TParameterCallback& iCallback) const override;
};
