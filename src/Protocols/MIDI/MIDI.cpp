/*
 * Derives short-message lengths from the status byte and picks the MIDI library through one atomic
 * pointer, where null means RtMidi.
 */
#include "Protocols/MIDI/MIDI.h"

#include <atomic>

#include "Protocols/MIDI/RtMidiLibrary.h"

namespace {

std::atomic<IMidiLibrary*> gMidiLibraryOverride = nullptr;

}  // namespace

size_t Midi::ShortMessageLength(uint8_t iStatus)
{
  // The mask ignores the channel and joins 0xC0 with 0xD0: 0xC5 and 0xD5 give 2, 0x95 gives 3.
  if (iStatus < 0xF0)
    return (iStatus & 0xE0) == 0xC0 ? 2 : 3;
  switch (iStatus) {
    case 0xF1:
    case 0xF3:
      return 2;
    case 0xF2:
      return 3;
    default:
      return 1;
  }
}

IMidiLibrary& MidiLibrary()
{
  IMidiLibrary* library = gMidiLibraryOverride.load(std::memory_order_acquire);
  return library ? *library : RtMidiLibrary();
}

IMidiLibrary* SetMidiLibrary(IMidiLibrary* iLibrary)
{
  return gMidiLibraryOverride.exchange(iLibrary, std::memory_order_acq_rel);
}
