#include "Fixtures/FakeK8055Board.h"

#include "Classes/Format.h"

FakeK8055Board::FakeK8055Board(FakeHIDLibrary& iLibrary, int iCardAddress)
  : fDevice(iLibrary.AddDevice(HIDDeviceInfo(Format("/dev/hidraw-k8055-%d", iCardAddress), 0x10CF,
                                             static_cast<uint16_t>(0x5500 + iCardAddress), "", "Velleman",
                                             "USB K8055")))
{
}

void FakeK8055Board::SendInputs(int iDigital, uint8_t iAnalog1, uint8_t iAnalog2)
{
  // The board's wiring puts inputs 1 and 2 in bits 4 and 5, input 3 in bit 0, inputs 4 and 5 in
  // bits 6 and 7; byte 1 is the board's status, bytes 4..7 its two counters.
  const auto bit = [iDigital](int iInput, int iBit) { return ((iDigital >> (iInput - 1)) & 1) << iBit; };
  const auto digital = static_cast<uint8_t>(bit(1, 4) | bit(2, 5) | bit(3, 0) | bit(4, 6) | bit(5, 7));
  fDevice->QueueReport({digital, 0x01, iAnalog1, iAnalog2, 0, 0, 0, 0});
}
