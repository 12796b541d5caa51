/*
 * Builds the packets for the console, one function per command, without sending them or keeping
 * any state. Commands that share a block ID differ in their data length: for a logic, two bytes
 * ask for the state and three set it. Numbers are split with the high byte first.
 */
#include "Protocols/DHD/DHDECPRequests.h"

#include <initializer_list>
#include <stdexcept>

namespace {

constexpr uint8_t LevelModeChannel = 0x02;
constexpr uint8_t LevelModeFader = 0x01;
constexpr uint8_t CrosspointNotificationOn = 0x01;

// The list's bytes live until the call ends, and BuildDHDECPPacket copies them, so the span does
// not dangle.
TDHDECPPacketBytes Packet(uint32_t iBlockID, std::initializer_list<uint8_t> iData)
{
  return BuildDHDECPPacket(iBlockID, std::span<const uint8_t>(iData.begin(), iData.size()));
}

// The cast keeps only eight bits, so High and Low together carry the lower 16 bits: 300 gives 1
// and 44.
uint8_t High(uint32_t iValue)
{
  return static_cast<uint8_t>(iValue >> 8);
}

uint8_t Low(uint32_t iValue)
{
  return static_cast<uint8_t>(iValue);
}

uint16_t CheckedLogic(int64_t iLogic)
{
  // Checked while still 64 bits wide. After narrowing, 65537 would have become 1 and addressed
  // another logic.
  if (!IsDHDECPLogic(iLogic))
    throw std::out_of_range("DHD ECP logic number out of range");
  return static_cast<uint16_t>(iLogic);
}

}  // namespace

TDHDECPPacketBytes DHDECPLogicRequestPacket(int64_t iLogic)
{
  const uint16_t logic = CheckedLogic(iLogic);
  return Packet(DHDECPBlockLogic, {High(logic), Low(logic)});
}

// Does not go through CheckedLogic and so does not throw; the low 16 bits of the number are sent.
TDHDECPPacketBytes DHDECPKeepaliveRequestPacket(int iKeepaliveLogic)
{
  const auto logic = static_cast<uint32_t>(iKeepaliveLogic);
  return Packet(DHDECPBlockLogic, {High(logic), Low(logic)});
}

TDHDECPPacketBytes DHDECPLogicSetPacket(int64_t iLogic, bool iState)
{
  const uint16_t logic = CheckedLogic(iLogic);
  return Packet(DHDECPBlockLogic, {High(logic), Low(logic), iState ? uint8_t{1} : uint8_t{0}});
}

TDHDECPPacketBytes DHDECPFaderStartSetPacket(TDHDECPAddress iAddress, bool iState)
{
  return Packet(DHDECPBlockFaderStart, {iAddress.Index(), iAddress.Number(), iState ? uint8_t{1} : uint8_t{0}});
}

TDHDECPPacketBytes DHDECPPFLSetPacket(TDHDECPAddress iAddress, bool iState)
{
  return Packet(DHDECPBlockPFL, {iAddress.Index(), iAddress.Number(), iState ? uint8_t{1} : uint8_t{0}});
}

// lnNone has no packet, so the caller gets an empty optional and has nothing to send.
std::optional<TDHDECPPacketBytes> DHDECPLevelNotificationModePacket(TDHDECPLevelNotification iMode)
{
  switch (iMode) {
    case TDHDECPLevelNotification::lnChannel:
      return Packet(DHDECPBlockLevel, {LevelModeChannel});
    case TDHDECPLevelNotification::lnFader:
      return Packet(DHDECPBlockLevel, {LevelModeFader});
    case TDHDECPLevelNotification::lnNone:
      break;
  }
  return std::nullopt;
}

TDHDECPPacketBytes DHDECPLevelSetPacket(TDHDECPAddress iAddress, int16_t iLevel)
{
  // Going through the unsigned type keeps the bit pattern: -100 becomes 65436, sent as 0xFF and
  // 0x9C, which DecodeLevel turns back into -100.
  const auto level = static_cast<uint16_t>(iLevel);
  return Packet(DHDECPBlockLevel, {iAddress.Index(), iAddress.Number(), High(level), Low(level)});
}

TDHDECPPacketBytes DHDECPTimedLevelSetPacket(TDHDECPAddress iAddress, int16_t iLevel, int64_t iTime, bool iFlag)
{
  const auto level = static_cast<uint16_t>(iLevel);
  const uint16_t time = KeepDHDECPLevelTime(iTime);
  // Seven data bytes mark the timed form; the plain level set has the same block ID and start but
  // ends after four.
  return Packet(DHDECPBlockLevel, {iAddress.Index(), iAddress.Number(), High(level), Low(level), High(time),
                                   Low(time), iFlag ? uint8_t{1} : uint8_t{0}});
}

TDHDECPPacketBytes DHDECPPotentiometerSetPacket(int64_t iPotentiometer, int16_t iLevel)
{
  // Tested before narrowing to 16 bits, for the same reason as in CheckedLogic.
  if (!IsDHDECPPotentiometer(iPotentiometer))
    throw std::out_of_range("DHD ECP potentiometer number out of range");
  const auto number = static_cast<uint16_t>(iPotentiometer);
  const auto level = static_cast<uint16_t>(iLevel);
  return Packet(DHDECPBlockPotentiometer, {High(number), Low(number), High(level), Low(level)});
}

TDHDECPPacketBytes DHDECPCrosspointNotificationOnPacket()
{
  return Packet(DHDECPBlockCrosspoint, {CrosspointNotificationOn});
}

TDHDECPPacketBytes DHDECPCrosspointRequestPacket(TDHDAudioID iOutput)
{
  const auto output = AudioIDToBytes(iOutput);
  // The trailing zero makes five data bytes, which sets the request apart from the one-byte
  // notification switch and the eight-byte set.
  return Packet(DHDECPBlockCrosspoint, {output[0], output[1], output[2], output[3], 0x00});
}

TDHDECPPacketBytes DHDECPCrosspointSetPacket(TDHDAudioID iOutput, TDHDAudioID iInput)
{
  const auto output = AudioIDToBytes(iOutput);
  const auto input = AudioIDToBytes(iInput);
  // Output first, then input, the same layout DecodeCrosspoint reads from a report.
  return Packet(DHDECPBlockCrosspoint,
                {output[0], output[1], output[2], output[3], input[0], input[1], input[2], input[3]});
}
