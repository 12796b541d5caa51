#include "Protocols/MIDI/MIDI.h"

#include <atomic>

#include "Protocols/MIDI/RtMidiLibrary.h"

namespace {

std::atomic<IMidiLibrary*> gMidiLibraryOverride = nullptr;

}  // namespace

IMidiLibrary& MidiLibrary()
{
  IMidiLibrary* library = gMidiLibraryOverride.load(std::memory_order_acquire);
  return library ? *library : RtMidiLibrary();
}

IMidiLibrary* SetMidiLibrary(IMidiLibrary* iLibrary)
{
  return gMidiLibraryOverride.exchange(iLibrary, std::memory_order_acq_rel);
}
