/*
 * Turns reports about single mono crosspoints into values for whole stereo and 5.1 outputs. The
 * constructor sorts the configuration into inputs, keyed by their list of mono members, and output
 * groups, which hold the assignment state. UpdateAssignment finds the group through the reported
 * member, records the input there and, once the group yields an assignment, lets GroupValueText
 * put it into words.
 */
#include "Protocols/DHD/DHDECPRoutingGroups.h"

#include <stdexcept>

TDHDECPRoutingGroups::TDHDECPRoutingGroups(const TDHDECPRoutingConfigArray& iRoutingConfig,
                                           TDHDECPDeviceType iDeviceType)
{
  for (const auto& entry : iRoutingConfig) {
    if (IsInputAudioID(entry.AudioID, iDeviceType)) {
      // A later input with the same members replaces an earlier one.
      fReverseAudioIDMap[GetMonoAudioIDs(entry.AudioID, iDeviceType)] = entry.AudioID;
      continue;
    }
    const TDHDECPSignalType signalType = GetAudioIDSignalType(entry.AudioID, iDeviceType);
    if (signalType != TDHDECPSignalType::stStereo && signalType != TDHDECPSignalType::stSurround)
      continue;
    auto group = std::make_unique<TDHDECPAggregatedRoutingInfo>(entry.AudioID, iDeviceType);
    // The pointer stays valid after the move below: the object itself does not move, and the
    // owning map drops no entry.
    auto* groupPtr = group.get();
    if (!fAggregatedRoutingInfo.try_emplace(entry.AudioID, std::move(group)).second)
      throw std::runtime_error("Duplicates not allowed");
    // A later group replaces an earlier one for a shared member.
    for (TDHDAudioID member : groupPtr->MonoAudioIDs())
      fAggregatedRoutingDict[member] = groupPtr;
  }
}

const TDHDECPAggregatedRoutingInfo* TDHDECPRoutingGroups::FindGroup(TDHDAudioID iAudioID) const
{
  const auto found = fAggregatedRoutingInfo.find(iAudioID);
  return found == fAggregatedRoutingInfo.end() ? nullptr : found->second.get();
}

std::optional<TDHDECPRoutingGroups::TGroupValue> TDHDECPRoutingGroups::UpdateAssignment(TDHDAudioID iOutput,
                                                                                      TDHDAudioID iInput)
{
  const auto found = fAggregatedRoutingDict.find(iOutput);
  // An output that is a member of no configured group has no group value to publish.
  if (found == fAggregatedRoutingDict.end())
    return std::nullopt;
  TDHDECPAggregatedRoutingInfo& group = *found->second;
  group.UpdateAssignment(iOutput, iInput);
  const auto assignment = group.GetCurrentAssignement();
  if (!assignment)
    return std::nullopt;
  return TGroupValue{group.AudioID(), GroupValueText(*assignment)};
}

std::string TDHDECPRoutingGroups::GroupValueText(const std::vector<TDHDAudioID>& iAssignment) const
{
  // The whole list is compared in order: {2, 1} does not find an input with members {1, 2} and
  // becomes "00000002+00000001".
  if (const auto input = fReverseAudioIDMap.find(iAssignment); input != fReverseAudioIDMap.end())
    return AudioIDToHex(input->second);
  std::string text;
  for (TDHDAudioID member : iAssignment) {
    if (!text.empty())
      text += '+';
    text += AudioIDToHex(member);
  }
  return text;
}
