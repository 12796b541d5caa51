/*
 * Recognises a packet by its block ID and exact data length and decodes it into one of the report
 * types. Anything else becomes a TDHDECPNotUnderstood value rather than an exception. The length
 * is compared before a decoder runs, so the decoders read fixed positions without checks of their
 * own.
 */
#include "Protocols/DHD/DHDECPReports.h"

namespace {

constexpr uint8_t LogicReportLength = 3;
constexpr uint8_t FaderStartReportLength = 3;
constexpr uint8_t LevelReportLength = 4;
constexpr uint8_t CrosspointReportLength = 8;

TDHDECPReport DecodeLogic(const TDHDECPPacket& iPacket)
{
  // The high byte comes first: bytes 1 and 44 give 1 * 256 + 44 = 300. Only a state byte of
  // exactly 1 counts as on.
  return TDHDECPLogicReport{iPacket.Data[0] * 256 + iPacket.Data[1], iPacket.Data[2] == 1};
}

TDHDECPReport DecodeFaderStart(const TDHDECPPacket& iPacket)
{
  const TDHDECPReportedElement element{iPacket.Data[0], iPacket.Data[1]};
  if (element.IsChannel())
    return TDHDECPNotUnderstood{"channel start report ignored"};
  return TDHDECPFaderStartReport{element, iPacket.Data[2] == 1};
}

TDHDECPReport DecodeLevel(const TDHDECPPacket& iPacket)
{
  // The cast restores the sign: bytes 0xFF and 0x9C make 65436, which becomes -100. Without it
  // negative levels would decode as large positive ones.
  const auto level = static_cast<int16_t>((iPacket.Data[2] << 8) | iPacket.Data[3]);
  return TDHDECPLevelReport{{iPacket.Data[0], iPacket.Data[1]}, DecodeDHDECPLevel(level)};
}

TDHDECPReport DecodeCrosspoint(const TDHDECPPacket& iPacket, TDHDECPDeviceType iDeviceType)
{
  const auto data = std::span<const uint8_t>(iPacket.Data);
  const TDHDAudioID output = AudioIDFromBytes(data.subspan<0, 4>());
  const TDHDAudioID input = AudioIDFromBytes(data.subspan<4, 4>());
  return TDHDECPCrosspointReport{GetBaseAudioID(output, iDeviceType), GetBaseAudioID(input, iDeviceType)};
}

}  // namespace

TDHDECPReport DecodeDHDECPReport(const TDHDECPPacket& iPacket, TDHDECPDeviceType iDeviceType)
{
  if (iPacket.BlockID == DHDECPBlockLogic && iPacket.Length == LogicReportLength)
    return DecodeLogic(iPacket);
  if (iPacket.BlockID == DHDECPBlockFaderStart && iPacket.Length == FaderStartReportLength)
    return DecodeFaderStart(iPacket);
  if (iPacket.BlockID == DHDECPBlockLevel && iPacket.Length == LevelReportLength)
    return DecodeLevel(iPacket);
  // The console sets further bits in the crosspoint report's ID; only those of the block count.
  if ((iPacket.BlockID & DHDECPBlockCrosspoint) == DHDECPBlockCrosspoint && iPacket.Length == CrosspointReportLength)
    return DecodeCrosspoint(iPacket, iDeviceType);
  return TDHDECPNotUnderstood{"unknown block ID or length"};
}
