#include "Protocols/DHD/DHD2200Frame.h"

#include <stdexcept>

namespace {

void AppendEscaped(std::vector<uint8_t>& ioFrame, uint8_t iByte)
{
  if (iByte >= DHD2200EscapeByte) {
    ioFrame.push_back(DHD2200EscapeByte);
    ioFrame.push_back(static_cast<uint8_t>(iByte - 0xF0));
  } else {
    ioFrame.push_back(iByte);
  }
}

}  // namespace

std::vector<uint8_t> BuildDHD2200Frame(std::span<const uint8_t> iData)
{
  if (iData.size() > DHD2200MaxDataSize)
    throw std::length_error("RM2200D frame data longer than 255 bytes");
  std::vector<uint8_t> frame;
  frame.reserve(2 + 2 * (iData.size() + 1));
  frame.push_back(DHD2200StartByte);
  AppendEscaped(frame, static_cast<uint8_t>(iData.size()));
  for (uint8_t byte : iData)
    AppendEscaped(frame, byte);
  return frame;
}
