#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// The RM2200D console's panel protocol frames its messages both ways as the start byte FD, a
// length byte n and n data bytes, the first of which is the frame's code. The length and every
// data byte from F8 up travel escaped as F8 followed by the byte minus F0; the start byte never is.
constexpr uint8_t DHD2200StartByte = 0xFD;
constexpr uint8_t DHD2200EscapeByte = 0xF8;
constexpr size_t DHD2200MaxDataSize = 255;

// The frames' codes.
constexpr uint8_t DHD2200CodeCue = 73;          // sent: set a fader's cue
constexpr uint8_t DHD2200CodeChannelOn = 74;    // sent: switch a fader's channel on or off
constexpr uint8_t DHD2200CodeButton = 71;       // received: a button pressed or released
constexpr uint8_t DHD2200CodeLCD = 75;          // received: a line of the main LCD
constexpr uint8_t DHD2200CodeFaderState = 201;  // both: asks for / reports a fader's LEDs and status
constexpr uint8_t DHD2200CodeSource = 203;      // both: asks for or sets / reports a fader's source

// One received frame: its data bytes, code first.
struct TDHD2200Frame {
  uint8_t Length = 0;
  std::array<uint8_t, DHD2200MaxDataSize> Data{};

  std::span<const uint8_t> Bytes() const { return {Data.data(), Length}; }
  uint8_t Code() const { return Data[0]; }
};

// Start byte, escaped length, escaped data. More than 255 data bytes cannot be framed: it throws
// std::length_error rather than send a length the console would misread.
std::vector<uint8_t> BuildDHD2200Frame(std::span<const uint8_t> iData);

// Reads one frame from iSource, anything with ReadBytes(std::span<uint8_t>) that fills the span or
// throws (the link's socket). A first byte other than the start byte is skipped, and a frame of
// length 0 ends the read: both give nothing, and the next call reads on from there. A frame split
// anywhere, even between an escape byte and the byte it escapes, is read whole.
template <class TSource>
std::optional<TDHD2200Frame> ReadDHD2200Frame(TSource& iSource)
{
  const auto readByte = [&] {
    uint8_t byte = 0;
    iSource.ReadBytes(std::span(&byte, 1));
    return byte;
  };
  if (readByte() != DHD2200StartByte)
    return std::nullopt;
  TDHD2200Frame frame;
  const uint8_t length = readByte();
  frame.Length = length == DHD2200EscapeByte ? static_cast<uint8_t>(readByte() + 0xF0) : length;
  if (frame.Length == 0)
    return std::nullopt;

  // Each data byte still missing takes at least one byte on the wire, so that many can be read at
  // once without reading past the frame; escapes make a further round.
  std::array<uint8_t, DHD2200MaxDataSize> wire;
  size_t have = 0;
  bool escaped = false;
  while (have < frame.Length) {
    const std::span<uint8_t> chunk(wire.data(), frame.Length - have);
    iSource.ReadBytes(chunk);
    for (uint8_t b : chunk) {
      if (escaped) {
        frame.Data[have++] = static_cast<uint8_t>(b + 0xF0);
        escaped = false;
      } else if (b == DHD2200EscapeByte) {
        escaped = true;
      } else {
        frame.Data[have++] = b;
      }
    }
  }
  return frame;
}
