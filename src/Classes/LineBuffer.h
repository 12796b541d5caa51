#pragma once

#include <cstddef>
#include <string>

// How far the first line of a receive buffer goes.
enum class TLineScan { Complete, Incomplete, TooLong };

// Takes the first line out of ioBuffer into oLine: the bytes before the first LF, without a CR
// right before it, with every byte outside 7-bit ASCII as '?'. Bytes before iSearchFrom are known
// to hold no LF. A line over iMaxLength characters gives TooLong and leaves the buffer without it;
// so does a buffer without LF that is already longer than a line may be (plus its CR), which is
// dropped whole rather than kept growing.
TLineScan TakeLine(std::string& ioBuffer, size_t iSearchFrom, size_t iMaxLength, std::string& oLine);
