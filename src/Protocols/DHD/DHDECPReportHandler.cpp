#include "Protocols/DHD/DHDECPReportHandler.h"

#include "Classes/Format.h"
#include "Protocols/DHD/DHDECPReports.h"

#include <type_traits>
#include <utility>

std::string DHDECPRoutingPath(TDHDAudioID iOutput)
{
  return "routing/" + AudioIDToHex(iOutput);
}

TDHDECPReportHandler::TDHDECPReportHandler(TDHDECPRoutingGroups& iGroups, TDHDECPDeviceType iDeviceType,
                                           TDHDECPPublishEvent iOnPublish, TDropEvent iOnDrop)
  : fGroups(iGroups), fDeviceType(iDeviceType), fOnPublish(std::move(iOnPublish)), fOnDrop(std::move(iOnDrop))
{
}

std::optional<int> TDHDECPReportHandler::HandlePacket(const TDHDECPPacket& iPacket)
{
  std::optional<int> answeredLogic;
  std::visit(
      [&](const auto& iReport) {
        using T = std::decay_t<decltype(iReport)>;
        if constexpr (std::is_same_v<T, TDHDECPNotUnderstood>) {
          fOnDrop(iPacket, iReport.Reason);
        } else if constexpr (std::is_same_v<T, TDHDECPLogicReport>) {
          fOnPublish(Format("logic/%d", iReport.Logic), iReport.State);
          answeredLogic = iReport.Logic;
        } else if constexpr (std::is_same_v<T, TDHDECPFaderStartReport>) {
          fOnPublish(Format("mixer/%d/fader/%d/start", iReport.Address.MixerNumber(), iReport.Address.FaderNumber()),
                     iReport.State);
        } else if constexpr (std::is_same_v<T, TDHDECPLevelReport>) {
          const auto& address = iReport.Address;
          fOnPublish(address.IsChannel()
                         ? Format("channel/%d/level", address.ChannelNumber())
                         : Format("mixer/%d/fader/%d/level", address.MixerNumber(), address.FaderNumber()),
                     iReport.Level);
        } else {
          static_assert(std::is_same_v<T, TDHDECPCrosspointReport>);
          HandleCrosspoint(iPacket, iReport.Output, iReport.Input);
        }
      },
      DecodeDHDECPReport(iPacket, fDeviceType));
  return answeredLogic;
}

void TDHDECPReportHandler::HandleCrosspoint(const TDHDECPPacket& iPacket, TDHDAudioID iOutput, TDHDAudioID iInput)
{
  // The console reports every output it has; only the configured ones are parameters.
  if (!fGroups.IsKnownOutput(iOutput)) {
    fOnDrop(iPacket, "output not configured");
    return;
  }
  fOnPublish(DHDECPRoutingPath(iOutput), AudioIDToHex(iInput));
  if (const auto group = fGroups.UpdateAssignment(iOutput, iInput))
    fOnPublish(DHDECPRoutingPath(group->AudioID), group->Value);
}
