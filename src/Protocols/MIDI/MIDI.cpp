#include "Protocols/MIDI/MIDI.h"

#include <atomic>

#include "Protocols/MIDI/RtMidiLibrary.h"

namespace {

std::atomic<IMidiLibrary*> gLibraryOverride = nullptr;

}  // namespace

IMidiLibrary& MidiLibrary()
{
  IMidiLibrary* library = gLibraryOverride.load(std::memory_order_acquire);
  return library ? *library : RtMidiLibrary();
}

IMidiLibrary* SetMidiLibrary(IMidiLibrary* iLibrary)
{
  return gLibraryOverride.exchange(iLibrary, std::memory_order_acq_rel);
}
