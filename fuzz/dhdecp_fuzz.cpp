// Feeds arbitrary console bytes through the packet splitter and report decoder, and arbitrary
// texts through the AudioID parsers and the group routing.
#include "Protocols/DHD/DHDECPAggregatedRoutingInfo.h"
#include "Protocols/DHD/DHDECPPacketSplitter.h"
#include "Protocols/DHD/DHDECPReports.h"
#include "Protocols/DHD/DHDECPTypes.h"

#include <algorithm>
#include <cstdlib>
#include <span>
#include <string_view>

namespace {

void Check(bool iCondition)
{
  if (!iCondition)
    std::abort();
}

void FuzzStream(std::span<const uint8_t> iBytes)
{
  // The first byte picks the read sizes, so packets get split at every position.
  const size_t readSize = iBytes.empty() ? 1 : iBytes[0] % 23 + 1;
  TDHDECPPacketSplitter splitter;
  size_t packets = 0;
  const auto onPacket = [&](const TDHDECPPacket& iPacket) {
    ++packets;
    for (auto deviceType : {TDHDECPDeviceType::dtSeries52, TDHDECPDeviceType::dtRM4200D}) {
      const auto report = DecodeDHDECPReport(iPacket, deviceType);
      if (const auto* logic = std::get_if<TDHDECPLogicReport>(&report))
        Check(IsDHDECPLogic(logic->Logic));
      if (const auto* level = std::get_if<TDHDECPLevelReport>(&report))
        Check(level->Level >= -327.68 && level->Level <= 327.67);
    }
  };
  for (auto rest = iBytes; !rest.empty();) {
    const auto chunk = rest.first(std::min(readSize, rest.size()));
    splitter.Feed(chunk, onPacket);
    rest = rest.subspan(chunk.size());
  }
  Check(packets == iBytes.size() / DHDECPPacketSize);
  Check(splitter.PendingSize() == iBytes.size() % DHDECPPacketSize);
}

void FuzzText(std::string_view iText)
{
  if (const auto id = TryHexToAudioID(iText)) {
    Check(TryHexToAudioID(AudioIDToHex(*id)) == id);
    if (iText.size() <= 8)
      Check(HexToAudioID(iText) == *id);
  } else {
    Check(HexToAudioID(iText) == 0);
  }

  for (TDHDAudioID group : {TDHDAudioID{0x00408001}, TDHDAudioID{0x00808010}}) {
    const TDHDECPAggregatedRoutingInfo info(group, TDHDECPDeviceType::dtSeries52);
    size_t crosspoints = 0;
    const bool handled = info.SetRouting(iText, [&](TDHDAudioID, TDHDAudioID) { ++crosspoints; });
    Check(crosspoints == 0 || (handled && crosspoints == info.MonoAudioIDs().size()));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* iData, size_t iSize)
{
  const std::span<const uint8_t> bytes(iData, iSize);
  FuzzStream(bytes);
  FuzzText(std::string_view(reinterpret_cast<const char*>(iData), iSize));
  return 0;
}
