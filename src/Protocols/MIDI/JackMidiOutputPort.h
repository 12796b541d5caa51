#pragma once

#include <memory>

#include "Protocols/MIDI/MIDI.h"

// Opens an output port to the JACK MIDI input port with number iIndex in the list that
// jack_get_ports gives for MIDI input ports (the list RtMidi numbers JACK output ports by); null on
// failure, with the number and reason in oError. The port never waits for JACK: it hands its
// messages to JACK's process thread through buffers that a send fills only where there is room, and
// notices a server that goes away (reported as MOM_CLOSE).
std::unique_ptr<IMidiOutputPort> OpenJackMidiOutput(const char* iClientName, unsigned iIndex, TMidiCallback iCallback,
                                                    TMidiError& oError);
