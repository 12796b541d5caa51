#include "Protocols/MIDI/ui/MidiConnectionConfigForms.h"

#include "Protocols/MIDI/MidiConnectionConfigData.h"

void TMidiInputConnectionConfigForm::FillDevices()
{
  ShowDevices(MidiLibrary().InputPorts());
}

void TMidiOutputConnectionConfigForm::FillDevices()
{
  ShowDevices(MidiLibrary().OutputPorts());
}

void RegisterMidiForms()
{
  TBaseConnectionConfigForm::Register<TMidiInputConnectionConfigData, TMidiInputConnectionConfigForm>();
  TBaseConnectionConfigForm::Register<TMidiOutputConnectionConfigData, TMidiOutputConnectionConfigForm>();
}
