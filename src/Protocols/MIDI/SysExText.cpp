#include "Protocols/MIDI/SysExText.h"

#include <stdexcept>
#include <string>

#include "Classes/Format.h"
#include "Classes/Tools.h"

std::vector<uint8_t> SysExBytesOfText(std::string_view iText)
{
  std::string digits;
  digits.reserve(iText.size());
  for (char c : iText)
    if (c != ' ')
      digits += c;

  std::vector<uint8_t> bytes;
  bytes.reserve(digits.size() / 2);
  for (size_t i = 0; i + 1 < digits.size(); i += 2) {
    const int high = HexDigitValue(digits[i]);
    const int low = HexDigitValue(digits[i + 1]);
    if (high < 0 || low < 0)
      throw std::runtime_error(Format("'%s' is not a valid integer value", digits.substr(i, 2)));
    bytes.push_back(static_cast<uint8_t>(high << 4 | low));
  }
  return bytes;
}
