#pragma once

#include <memory>
#include <vector>

#include "Protocols/MIDI/MIDI.h"

// The MIDI systems RtMidi reaches on Linux.
enum class TMidiSystem { msALSA, msJACK };

// The program's MIDI library: the ports of the ALSA sequencer first, then those of a running JACK
// server, numbered on through one list per direction. A system that does not answer lists nothing
// and says why; no JACK server is started. RtMidi lists the ports and opens all but JACK's output
// ports, which a layer of our own opens (see JackMidiOutputPort.h).
IMidiLibrary& RtMidiLibrary();
// A library over the systems given, numbered in that order.
std::unique_ptr<IMidiLibrary> NewRtMidiLibrary(std::vector<TMidiSystem> iSystems);
