/*
 * Turns short messages from an open port into parameter updates; starting runs the base class
 * first, then opens and starts the port, and stopping reverses that order.
 */
#include "Protocols/MIDI/MidiInputConnection.h"

#include "Classes/Format.h"

TMidiInputConnection::TMidiInputConnection(const TConnectionContext& iContext, TBaseConnectionConfigData& iConfigData)
  : TBaseMidiConnection(iContext, iConfigData)
{
}

TMidiInputConnection::~TMidiInputConnection()
{
  // A virtual call from the base destructor would no longer reach this class's overrides.
  Stop();
}

void TMidiInputConnection::DoStart()
{
  TBaseMidiConnection::DoStart();
  TMidiError error;
  fPort = MidiLibrary().OpenInput(ConfigData().DeviceIndex, MidiCallback(), error);
  if (!fPort)
    throw OpenError("midiInOpen", error);
  if (const uint32_t result = fPort->Start(); result != Midi::NoError) {
    fPort.reset();
    throw OpenError("midiInStart", {result, {}});
  }
}

void TMidiInputConnection::DoStop()
{
  fPort.reset();
  TBaseMidiConnection::DoStop();
}

void TMidiInputConnection::HandleMidiMessage(uint32_t iMessage, uint32_t iParam1, uint32_t)
{
  if (iMessage != Midi::MIM_DATA)
    return;
  // For example, 0x643C90 splits into status 144, data 60 and value 100, published as 144/60.
  const int status = static_cast<int>(iParam1 & 0xFF);
  const int data1 = static_cast<int>((iParam1 >> 8) & 0x7F);
  const int data2 = static_cast<int>((iParam1 >> 16) & 0x7F);
  UpdateParameter(Format("%d/%d", status, data1), TParameterValue(data2), false);
}
