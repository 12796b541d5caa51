/*
 * Decodes one packet and turns its report into a published parameter value, or passes the packet
 * to the drop callback with a reason. The type of the decoded report selects the branch. A
 * crosspoint report can publish twice: for the output it names, then for the configured group that
 * output belongs to.
 */
#include "Protocols/DHD/DHDECPReportHandler.h"

#include "Classes/Format.h"
#include "Protocols/DHD/DHDECPReports.h"

#include <type_traits>
#include <utility>

std::string DHDECPRoutingPath(TDHDAudioID iOutput)
{
  return "routing/" + AudioIDToHex(iOutput);
}

// fGroups refers to the caller's object, which keeps the assignments from packet to packet and
// must outlive this handler.
TDHDECPReportHandler::TDHDECPReportHandler(TDHDECPRoutingGroups& iGroups, TDHDECPDeviceType iDeviceType,
                                           TDHDECPPublishEvent iOnPublish, TDropEvent iOnDrop)
  : fGroups(iGroups), fDeviceType(iDeviceType), fOnPublish(std::move(iOnPublish)), fOnDrop(std::move(iOnDrop))
{
}

std::optional<int> TDHDECPReportHandler::HandlePacket(const TDHDECPPacket& iPacket)
{
  // Stays empty unless a logic report arrives, so the caller can tell an answer from other
  // traffic.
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
          fOnPublish(Format("mixer/%d/fader/%d/start", iReport.Element.MixerNumber(), iReport.Element.FaderNumber()),
                     iReport.State);
        } else if constexpr (std::is_same_v<T, TDHDECPLevelReport>) {
          const auto& element = iReport.Element;
          // Index 1 with number 2 gives "mixer/2/fader/3/level"; index 16 with number 2 gives
          // "channel/2/level".
          fOnPublish(element.IsChannel()
                         ? Format("channel/%d/level", element.ChannelNumber())
                         : Format("mixer/%d/fader/%d/level", element.MixerNumber(), element.FaderNumber()),
                     iReport.Level);
        } else {
          // Stops the build if a report type is added to the variant without a branch of its own
          // here.
          static_assert(std::is_same_v<T, TDHDECPCrosspointReport>);
          HandleCrosspoint(iReport.Output, iReport.Input);
        }
      },
      DecodeDHDECPReport(iPacket, fDeviceType));
  return answeredLogic;
}

void TDHDECPReportHandler::HandleCrosspoint(TDHDAudioID iOutput, TDHDAudioID iInput)
{
  // Every output the console reports is published, configured or not; a configured stereo or 5.1
  // output is published as a whole once all its members are known.
  fOnPublish(DHDECPRoutingPath(iOutput), AudioIDToHex(iInput));
  if (const auto group = fGroups.UpdateAssignment(iOutput, iInput))
    fOnPublish(DHDECPRoutingPath(group->AudioID), group->Value);
}
