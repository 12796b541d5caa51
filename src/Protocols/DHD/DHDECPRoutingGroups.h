#pragma once

#include "Classes/ParameterValue.h"
#include "Protocols/DHD/DHDECPAggregatedRoutingInfo.h"
#include "Protocols/DHD/DHDECPConnectionConfigData.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Publishes one parameter state of the connection.
using TDHDECPPublishEvent = std::function<void(const std::string& iParameter, const TParameterValue& iValue)>;

// The configured stereo and 5.1 outputs of one connection, each as a group of its members, and the
// configured inputs by their members. Built once from the configuration and fixed afterwards; only
// the connection's read thread changes the groups' assignments.
class TDHDECPRoutingGroups {
public:
  // Fails with "Duplicates not allowed" when two output entries name the same stereo or 5.1 AudioID.
  TDHDECPRoutingGroups(const TDHDECPRoutingConfigArray& iRoutingConfig, TDHDECPDeviceType iDeviceType);

  // The group of a stereo or 5.1 output, by its own AudioID.
  const TDHDECPAggregatedRoutingInfo* FindGroup(TDHDAudioID iAudioID) const;

  // Records a reported crosspoint. When it completes a group, gives the group's AudioID and value:
  // the configured input whose members feed the group's members, else the member inputs in
  // hexadecimal joined by "+".
  struct TGroupValue {
    TDHDAudioID AudioID;
    std::string Value;
  };
  std::optional<TGroupValue> UpdateAssignment(TDHDAudioID iOutput, TDHDAudioID iInput);

private:
  std::string GroupValueText(const std::vector<TDHDAudioID>& iAssignment) const;

  std::map<TDHDAudioID, std::unique_ptr<TDHDECPAggregatedRoutingInfo>> fAggregatedRoutingInfo;
  std::map<TDHDAudioID, TDHDECPAggregatedRoutingInfo*> fAggregatedRoutingDict;  // by each member
  std::map<std::vector<TDHDAudioID>, TDHDAudioID> fReverseAudioIDMap;          // input members -> input
};
