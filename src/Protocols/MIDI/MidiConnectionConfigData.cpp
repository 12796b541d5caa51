/*
 * Offers the message parameters of both directions through one shared enumeration, readable for
 * input and writable for output, which adds a write-only text parameter.
 */
#include "Protocols/MIDI/MidiConnectionConfigData.h"

void TMidiInputConnectionConfigData::DoEnumerateParameters(const TParameterCallback& iCallback) const
{
  EnumerateMessageParameters(iCallback, {TParameterFlag::tsCanRead});
}

void TMidiOutputConnectionConfigData::DoEnumerateParameters(const TParameterCallback& iCallback) const
{
  EnumerateMessageParameters(iCallback, {TParameterFlag::tsCanWrite});
  iCallback({"sysex", "SysEx", "", TParameterValueDefinition::NewString(), {TParameterFlag::tsCanWrite}});
}
