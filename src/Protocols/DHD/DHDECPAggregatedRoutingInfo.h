#pragma once

#include "Protocols/DHD/DHDECPTypes.h"

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

// Sends one mono crosspoint (output, input); supplied by the connection.
using TSetRoutingCallback = std::function<void(TDHDAudioID iOutput, TDHDAudioID iInput)>;

// One stereo or 5.1 output AudioID seen as a group of mono outputs: spreads a routing request
// over the members and collects the members' reported inputs. The member list is fixed at
// creation; only the connection's read thread updates the assignments.
class TDHDECPAggregatedRoutingInfo {
public:
  TDHDECPAggregatedRoutingInfo(TDHDAudioID iAudioID, TDHDECPDeviceType iDeviceType);

  TDHDAudioID AudioID() const { return fAudioID; }
  const std::vector<TDHDAudioID>& MonoAudioIDs() const { return fMonoAudioIDs; }
  TDHDECPSignalType SignalType() const { return fSignalType; }

  // Stores iInput as the current input of every member equal to iOutput.
  void UpdateAssignment(TDHDAudioID iOutput, TDHDAudioID iInput);
  // The members' inputs in member order, once every member has been reported.
  std::optional<std::vector<TDHDAudioID>> GetCurrentAssignement() const;
  // Turns a routing value into one iCallback call per member; true when the value was handled.
  // The value is either one input AudioID in hexadecimal, spread over the members, or one
  // hexadecimal input per member joined by "+".
  bool SetRouting(std::string_view iValue, const TSetRoutingCallback& iCallback) const;

private:
  bool SetMemberRouting(std::string_view iValue, const TSetRoutingCallback& iCallback) const;
  bool SetWholeInputRouting(std::string_view iValue, const TSetRoutingCallback& iCallback) const;

  TDHDAudioID fAudioID;
  std::vector<TDHDAudioID> fMonoAudioIDs;
  TDHDECPDeviceType fDeviceType;
  TDHDECPSignalType fSignalType;
  std::vector<TDHDAudioID> fCurrentAssignment;
  std::vector<bool> fCurrentAssignmentKnown;
};
