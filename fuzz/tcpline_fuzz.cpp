// Device lines arriving in chunks of any size: every line taken is whole, bounded and 7-bit, and
// the receive buffer never grows beyond one line.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Classes/LineBuffer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* iData, size_t iSize)
{
  constexpr size_t MaxLength = 64;  // small, so that the fuzzer reaches the limit
  std::string buffer;
  std::string line;
  size_t at = 0;
  while (at < iSize) {
    // The first byte of each step sizes the chunk that follows it.
    const size_t chunk = std::min<size_t>(iData[at] % 100 + 1, iSize - at - 1);
    ++at;
    buffer.append(reinterpret_cast<const char*>(iData + at), chunk);
    at += chunk;
    for (;;) {
      const TLineScan scan = TakeLine(buffer, 0, MaxLength, line);
      if (scan == TLineScan::Incomplete)
        break;
      if (scan == TLineScan::Complete) {
        if (line.size() > MaxLength || line.find('\n') != std::string::npos)
          std::abort();
        for (const char c : line) {
          if (static_cast<unsigned char>(c) >= 0x80)
            std::abort();
        }
      }
    }
    if (buffer.size() > MaxLength + 1)
      std::abort();
  }
  return 0;
}
