// Feeds arbitrary console bytes, 16 at a time as the connection reads them, through the report
// decoder and the connection's report handler, and arbitrary texts through the AudioID parsers, the group routing
// and the connection's set requests.
#include "Classes/Format.h"
#include "Protocols/DHD/DHDECPAggregatedRoutingInfo.h"
#include "Protocols/DHD/DHDECPReportHandler.h"
#include "Protocols/DHD/DHDECPReports.h"
#include "Protocols/DHD/DHDECPSetRequests.h"
#include "Protocols/DHD/DHDECPTypes.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace {

void Check(bool iCondition)
{
  if (!iCondition)
    std::abort();
}

// A connection's configuration with mono, stereo and 5.1 outputs and inputs, and the paths of its
// parameter table: its set requests publish nothing else.
struct Console {
  std::unique_ptr<TDHDECPConnectionConfigData> Config = [] {
    auto config = std::make_unique<TDHDECPConnectionConfigData>();
    config->RoutingConfig = {{0x00008020, "", "", 0, false}, {0x00408001, "", "", 0, false},
                             {0x00808010, "", "", 0, false}, {0x00400101, "", "", 0, false},
                             {0x00000201, "", "", 0, false}};
    return config;
  }();
  std::set<std::string> Paths = [this] {
    std::set<std::string> paths;
    for (const TParameterInfo& info : Config->EnumerateParameters())
      paths.insert(info.ID);
    return paths;
  }();
};

const Console& TheConsole()
{
  static const Console console;
  return console;
}

// Whether a report's path names an element as its packet's fields can: logic 0..65535, channel
// 0..255, mixer and fader 1..256, any output AudioID.
bool IsReportPath(const std::string& iPath)
{
  int first = 0, second = 0;
  char word[6] = {};
  if (std::sscanf(iPath.c_str(), "logic/%d", &first) == 1)
    return iPath == Format("logic/%d", first) && first >= 0 && first <= 0xFFFF;
  if (std::sscanf(iPath.c_str(), "channel/%d/level", &first) == 1)
    return iPath == Format("channel/%d/level", first) && first >= 0 && first <= 0xFF;
  if (std::sscanf(iPath.c_str(), "mixer/%d/fader/%d/%5s", &first, &second, word) == 3)
    return iPath == Format("mixer/%d/fader/%d/%s", first, second, word) && first >= 1 && first <= 0x100 &&
           second >= 1 && second <= 0x100 && (std::string_view(word) == "start" || std::string_view(word) == "level");
  return iPath.starts_with("routing/") && TryHexToAudioID(iPath.substr(8)) && iPath.size() == 16;
}

void FuzzStream(std::span<const uint8_t> iBytes)
{
  TDHDECPRoutingGroups groups(TheConsole().Config->RoutingConfig, TDHDECPDeviceType::dtSeries52);
  TDHDECPReportHandler handler(
      groups, TDHDECPDeviceType::dtSeries52,
      [](const std::string& iPath, const TParameterValue&) { Check(IsReportPath(iPath)); },
      [](const TDHDECPPacket&, const char*) {});
  for (; iBytes.size() >= DHDECPPacketSize; iBytes = iBytes.subspan(DHDECPPacketSize)) {
    const TDHDECPPacket packet = ReadDHDECPPacket(iBytes.first<DHDECPPacketSize>());
    if (const auto logic = handler.HandlePacket(packet))
      Check(*logic >= 0 && *logic <= 0xFFFF);
    for (auto deviceType : {TDHDECPDeviceType::dtSeries52, TDHDECPDeviceType::dtRM4200D}) {
      const auto report = DecodeDHDECPReport(packet, deviceType);
      if (const auto* logic = std::get_if<TDHDECPLogicReport>(&report))
        Check(logic->Logic >= 0 && logic->Logic <= 0xFFFF);
      if (const auto* level = std::get_if<TDHDECPLevelReport>(&report))
        Check(level->Level >= -327.68 && level->Level <= 327.67);
    }
  }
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

  // The text as a set request's path and as its value on the parameters of every kind.
  const TDHDECPRoutingGroups groups(TheConsole().Config->RoutingConfig, TDHDECPDeviceType::dtSeries52);
  const TDHDECPSetRequests requests(
      *TheConsole().Config, groups, [](const TDHDECPPacketBytes& iPacket) { Check(iPacket[1] == 0); },
      [](const std::string& iPath, const TParameterValue&) { Check(TheConsole().Paths.contains(iPath)); });
  const std::string text(iText);
  for (const char* path : {"logic/1", "channel/1/timedlevel", "mixer/1/fader/1/level", "routing/00408001",
                           "routing/00808010", "routing/00008020", text.c_str()}) {
    TSetParameterInfo info;
    info.Parameter = path;
    info.Value = text;
    try {
      requests.SetParameter(info);
    } catch (const std::runtime_error&) {
      // A number that fits no integer: the set-request thread logs it.
    }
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
