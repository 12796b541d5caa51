#pragma once

#include <atomic>
#include <cstdint>
#include <span>
#include <vector>

// The I/O pins of one IO-Warrior board, eight to a port: the input level last published for each
// and whether the program drives it low. Inputs are active-low: a pin that reads 0 is true.
//
// Input reports are read on one thread and output flags set on another; the input levels belong
// to the first, the output flags are written by the second only and read by both.
class TIOWarriorPins {
public:
  // The pins of the boards by product ID: 0x1500 has 32, 0x1501 16, 0x1503 50; any other 0.
  static int GetPinCount(int32_t iProductID);

  explicit TIOWarriorPins(int iPinCount);

  int PinCount() const { return fPinCount; }
  // Ports of eight pins; a partly used last port counts as a whole one.
  int PortCount() const { return static_cast<int>(fInputLevels.size()); }
  bool HasPin(int64_t iPort, int64_t iBit) const;

  // Takes one input report, one byte per port (bit b of byte p: pin b of port p), and calls
  // iChanged(port, bit, level) for every pin the program does not drive whose level differs from
  // the one stored, storing the new one. A report of another length than the port count changes
  // nothing and gives false.
  template <class TChanged>
  bool ReadReport(std::span<const uint8_t> iReport, TChanged iChanged);

  // Marks a pin driven low (true) or released; false, and nothing changed, for a pin the board lacks.
  bool SetOutput(int64_t iPort, int64_t iBit, bool iDriven);
  // The output state, one byte per port: every bit 1 except those of the driven pins.
  std::vector<uint8_t> OutputReport() const;

private:
  // The bits of a port that are pins of the board.
  uint8_t PinMask(int iPort) const;

  int fPinCount;
  std::vector<uint8_t> fInputLevels;  // per port, a bit set for a pin whose level is true
  std::vector<std::atomic<uint8_t>> fDriven;  // per port, a bit set for a pin driven low
};

template <class TChanged>
bool TIOWarriorPins::ReadReport(std::span<const uint8_t> iReport, TChanged iChanged)
{
  if (iReport.size() != fInputLevels.size())
    return false;
  for (int port = 0; port < PortCount(); ++port) {
    const uint8_t levels = static_cast<uint8_t>(~iReport[static_cast<size_t>(port)]);
    const uint8_t read = PinMask(port) & static_cast<uint8_t>(~fDriven[static_cast<size_t>(port)].load(std::memory_order_relaxed));
    uint8_t& stored = fInputLevels[static_cast<size_t>(port)];
    const uint8_t changed = (levels ^ stored) & read;
    if (changed == 0)
      continue;
    stored ^= changed;
    for (int bit = 0; bit < 8; ++bit)
      if (changed & (1u << bit))
        iChanged(port, bit, (levels & (1u << bit)) != 0);
  }
  return true;
}
