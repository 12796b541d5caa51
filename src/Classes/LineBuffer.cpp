/*
 * Cuts LF-terminated lines off the front of a receive buffer in place, at most one per call.
 */
#include "Classes/LineBuffer.h"

TLineScan TakeLine(std::string& ioBuffer, size_t iSearchFrom, size_t iMaxLength, std::string& oLine)
{
  const size_t end = ioBuffer.find('\n', iSearchFrom);
  if (end == std::string::npos) {
    // With a limit of 10, 11 bytes may still be a full line and its CR; 12 cannot.
    if (ioBuffer.size() <= iMaxLength + 1)
      return TLineScan::Incomplete;
    ioBuffer.clear();
    return TLineScan::TooLong;
  }
  const size_t length = end > 0 && ioBuffer[end - 1] == '\r' ? end - 1 : end;
  if (length > iMaxLength) {
    ioBuffer.erase(0, end + 1);
    return TLineScan::TooLong;
  }
  oLine.assign(ioBuffer, 0, length);
  ioBuffer.erase(0, end + 1);
  for (char& c : oLine) {
    if (static_cast<unsigned char>(c) >= 0x80)
      c = '?';
  }
  return TLineScan::Complete;
}
