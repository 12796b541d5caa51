#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

// The bytes of a system-exclusive message written as hexadecimal text: spaces are left out, then
// every two characters from the start give one byte (digits of either letter case) and a last
// single character is ignored. A pair that is not two hexadecimal digits raises std::runtime_error
// "'<pair>' is not a valid integer value".
std::vector<uint8_t> SysExBytesOfText(std::string_view iText);
