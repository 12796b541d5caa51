// Reads arbitrary text as the hexadecimal text of a system-exclusive message and checks the result
// against a plain reading of the same rules: spaces left out, every two characters one byte, a last
// single character ignored, and any pair that is not two hexadecimal digits an error.
#include "Protocols/MIDI/SysExText.h"

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

void Check(bool iCondition)
{
  if (!iCondition)
    std::abort();
}

int DigitValue(char c)
{
  const std::string_view digits = "0123456789abcdef";
  const char lower = (c >= 'A' && c <= 'F') ? static_cast<char>(c - 'A' + 'a') : c;
  const size_t at = digits.find(lower);
  return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* iData, size_t iSize)
{
  const std::string_view text(reinterpret_cast<const char*>(iData), iSize);
  std::string digits;
  for (char c : text)
    if (c != ' ')
      digits += c;
  std::vector<uint8_t> expected;
  bool valid = true;
  for (size_t i = 0; i + 1 < digits.size() && valid; i += 2) {
    const int high = DigitValue(digits[i]), low = DigitValue(digits[i + 1]);
    valid = high >= 0 && low >= 0;
    expected.push_back(static_cast<uint8_t>(high * 16 + low));
  }

  try {
    const std::vector<uint8_t> bytes = SysExBytesOfText(text);
    Check(valid && bytes == expected && bytes.size() == digits.size() / 2);
  } catch (const std::runtime_error&) {
    Check(!valid);
  }
  return 0;
}
