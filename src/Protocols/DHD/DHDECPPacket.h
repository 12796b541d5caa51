#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

// The DHD External Control Protocol speaks in fixed 16-byte packets, numbers big-endian:
// byte 0 the number of data bytes, byte 1 0x00, bytes 2..5 the block ID, then up to ten data
// bytes padded with 0x00.
constexpr size_t DHDECPPacketSize = 16;
constexpr size_t DHDECPHeaderSize = 6;
constexpr size_t DHDECPMaxDataSize = DHDECPPacketSize - DHDECPHeaderSize;

using TDHDECPPacketBytes = std::array<uint8_t, DHDECPPacketSize>;

// Block IDs. Several requests share one ID and differ only in their data length.
constexpr uint32_t DHDECPBlockLogic = 0x110E0000;          // logic request, set and report
constexpr uint32_t DHDECPBlockFaderStart = 0x11020000;     // fader start set and report
constexpr uint32_t DHDECPBlockLevel = 0x11030000;          // level mode, (timed) level set, level report
constexpr uint32_t DHDECPBlockPFL = 0x11160000;            // PFL set
constexpr uint32_t DHDECPBlockPotentiometer = 0x11100000;  // potentiometer set
constexpr uint32_t DHDECPBlockCrosspoint = 0x01F50000;     // notification switch, request, set, report

// One received packet as the console sent it.
struct TDHDECPPacket {
  uint8_t Length = 0;  // byte 0: the number of data bytes the sender declared
  uint32_t BlockID = 0;  // all 32 bits
  std::array<uint8_t, DHDECPMaxDataSize> Data{};
};

// Header, data, zero padding. Only bits 28..0 of the block ID go on the wire. Data longer than
// ten bytes cannot travel in a 16-byte packet: it throws std::length_error rather than send a
// packet that would put the console's reader out of step.
TDHDECPPacketBytes BuildDHDECPPacket(uint32_t iBlockID, std::span<const uint8_t> iData);

TDHDECPPacket ReadDHDECPPacket(std::span<const uint8_t, DHDECPPacketSize> iBytes);
