// Drives the pins of an IO-Warrior board with arbitrary input reports of any length between
// arbitrary set requests, as the connection's report handler and set requests do, and checks that
// only pins of the board that the program does not drive are published and that every output
// report drives exactly the pins set.
//
// Input: one byte that picks the product, then commands: a byte below 0x80 is a report of that
// many bytes (modulo 16) taken from what follows; any other byte sets (bit 6) pin (bits 0-5) of
// port (next byte, modulo 16, so that pins the board lacks are asked for too).
#include "Classes/Tools.h"
#include "Protocols/HID/IOWarriorPins.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

namespace {

void Check(bool iCondition)
{
  if (!iCondition)
    std::abort();
}

constexpr std::array<int32_t, 4> Products = {0x1500, 0x1501, 0x1503, 0x1502};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* iData, size_t iSize)
{
  std::span<const uint8_t> input(iData, iSize);
  if (input.empty())
    return 0;
  TIOWarriorPins pins(TIOWarriorPins::GetPinCount(Products[input[0] % Products.size()]));
  input = input.subspan(1);
  std::array<bool, 128> driven{};

  while (!input.empty()) {
    const uint8_t command = input[0];
    input = input.subspan(1);
    if (command < 0x80) {
      const std::span<const uint8_t> report = input.first(std::min<size_t>(command % 16, input.size()));
      input = input.subspan(report.size());
      std::string dump;
      AppendHexBytes(report, 0, -1, dump);
      Check(dump.size() == (report.empty() ? 0 : report.size() * 3 - 1));
      const bool taken = pins.ReadReport(report, [&](int iPort, int iBit, bool) {
        Check(pins.HasPin(iPort, iBit));
        Check(!driven[static_cast<size_t>(iPort * 8 + iBit)]);
      });
      Check(taken == (report.size() == static_cast<size_t>(pins.PortCount())));
    } else if (!input.empty()) {
      const int port = input[0] % 16;
      const int bit = command & 0x3F;
      input = input.subspan(1);
      const bool known = pins.HasPin(port, bit);
      Check(pins.SetOutput(port, bit, (command & 0x40) != 0) == known);
      if (known)
        driven[static_cast<size_t>(port * 8 + bit)] = (command & 0x40) != 0;
      const auto report = pins.OutputReport();
      Check(report.size() == static_cast<size_t>(pins.PortCount()));
      for (int pin = 0; pin < pins.PortCount() * 8; ++pin)
        Check(((report[static_cast<size_t>(pin / 8)] >> (pin % 8)) & 1) == (driven[static_cast<size_t>(pin)] ? 0 : 1));
    }
  }
  return 0;
}
