/*
 * Keeps one byte per port for input levels and one for driven flags, and builds output reports
 * from the flags.
 */
#include "Protocols/HID/IOWarriorPins.h"

int TIOWarriorPins::GetPinCount(int32_t iProductID)
{
  switch (iProductID) {
    case 0x1500:
      return 32;
    case 0x1501:
      return 16;
    case 0x1503:
      return 50;
    default:
      return 0;
  }
}

// Rounds up to whole ports: 50 pins give 57 / 8 = 7. All pins start as false and released.
TIOWarriorPins::TIOWarriorPins(int iPinCount)
  : fPinCount(iPinCount), fInputLevels(static_cast<size_t>((iPinCount + 7) / 8)), fDriven(fInputLevels.size())
{
}

bool TIOWarriorPins::HasPin(int64_t iPort, int64_t iBit) const
{
  // The port is bounded before it is multiplied, so a huge number cannot overflow. With 50 pins,
  // port 6 ends at bit 1.
  return iPort >= 0 && iPort < PortCount() && iBit >= 0 && iBit < 8 && iPort * 8 + iBit < fPinCount;
}

uint8_t TIOWarriorPins::PinMask(int iPort) const
{
  // Port 6 of 50 pins has 2 left, giving the mask 0x03.
  const int pins = fPinCount - iPort * 8;
  return pins >= 8 ? 0xFF : static_cast<uint8_t>((1u << pins) - 1);
}

bool TIOWarriorPins::SetOutput(int64_t iPort, int64_t iBit, bool iDriven)
{
  if (!HasPin(iPort, iBit))
    return false;
  std::atomic<uint8_t>& driven = fDriven[static_cast<size_t>(iPort)];
  const auto bit = static_cast<uint8_t>(1u << iBit);
  if (iDriven)
    driven.fetch_or(bit, std::memory_order_relaxed);
  else
    driven.fetch_and(static_cast<uint8_t>(~bit), std::memory_order_relaxed);
  return true;
}

std::vector<uint8_t> TIOWarriorPins::OutputReport() const
{
  std::vector<uint8_t> report;
  report.reserve(fDriven.size());
  // Driven flags 0x05 are sent as 0xFA.
  for (const std::atomic<uint8_t>& driven : fDriven)
    report.push_back(static_cast<uint8_t>(~driven.load(std::memory_order_relaxed)));
  return report;
}
