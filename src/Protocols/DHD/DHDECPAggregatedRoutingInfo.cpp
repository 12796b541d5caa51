#include "Protocols/DHD/DHDECPAggregatedRoutingInfo.h"

#include <algorithm>

TDHDECPAggregatedRoutingInfo::TDHDECPAggregatedRoutingInfo(TDHDAudioID iAudioID, TDHDECPDeviceType iDeviceType)
    : fAudioID(iAudioID),
      fMonoAudioIDs(GetMonoAudioIDs(iAudioID, iDeviceType)),
      fDeviceType(iDeviceType),
      fSignalType(GetAudioIDSignalType(iAudioID, iDeviceType)),
      fCurrentAssignment(fMonoAudioIDs.size(), 0),
      fCurrentAssignmentKnown(fMonoAudioIDs.size(), false)
{
}

void TDHDECPAggregatedRoutingInfo::UpdateAssignment(TDHDAudioID iOutput, TDHDAudioID iInput)
{
  for (size_t i = 0; i < fMonoAudioIDs.size(); ++i)
    if (fMonoAudioIDs[i] == iOutput) {
      fCurrentAssignment[i] = iInput;
      fCurrentAssignmentKnown[i] = true;
    }
}

std::optional<std::vector<TDHDAudioID>> TDHDECPAggregatedRoutingInfo::GetCurrentAssignement() const
{
  if (std::find(fCurrentAssignmentKnown.begin(), fCurrentAssignmentKnown.end(), false) !=
      fCurrentAssignmentKnown.end())
    return std::nullopt;
  return fCurrentAssignment;
}

bool TDHDECPAggregatedRoutingInfo::SetRouting(std::string_view iValue, const TSetRoutingCallback& iCallback) const
{
  if (iValue.find('+') != std::string_view::npos)
    return SetMemberRouting(iValue, iCallback);
  return SetWholeInputRouting(iValue, iCallback);
}

bool TDHDECPAggregatedRoutingInfo::SetMemberRouting(std::string_view iValue,
                                                    const TSetRoutingCallback& iCallback) const
{
  const auto partCount = static_cast<size_t>(std::count(iValue.begin(), iValue.end(), '+')) + 1;
  if (partCount != fMonoAudioIDs.size())
    return false;
  for (TDHDAudioID output : fMonoAudioIDs) {
    const size_t end = std::min(iValue.find('+'), iValue.size());
    iCallback(output, HexToAudioID(iValue.substr(0, end)));  // a malformed part routes input 0
    iValue.remove_prefix(std::min(end + 1, iValue.size()));
  }
  return true;
}

bool TDHDECPAggregatedRoutingInfo::SetWholeInputRouting(std::string_view iValue,
                                                        const TSetRoutingCallback& iCallback) const
{
  const auto input = TryHexToAudioID(iValue);
  if (!input)
    return false;
  const TDHDECPSignalType inputType = GetAudioIDSignalType(*input, fDeviceType);
  if (inputType == TDHDECPSignalType::stUnknown)
    return true;  // handled, but there is nothing to route
  if (fSignalType != TDHDECPSignalType::stStereo && fSignalType != TDHDECPSignalType::stSurround)
    return false;

  // A mono input feeds both front members; a stereo or 5.1 input gives its left and right.
  // The other members of a 5.1 group are routed to AudioID 0.
  const TDHDAudioID base = GetBaseAudioID(*input, fDeviceType);
  const TDHDAudioID right = inputType == TDHDECPSignalType::stMono ? base : base + 1;
  for (size_t i = 0; i < fMonoAudioIDs.size(); ++i)
    iCallback(fMonoAudioIDs[i], i == 0 ? base : i == 1 ? right : 0);
  return true;
}
