#pragma once

#include "Classes/BaseParameterConnection.h"
#include "Protocols/DHD/DHDECPPacket.h"
#include "Protocols/DHD/DHDECPRoutingGroups.h"

#include <functional>

// Carries out the set requests on the parameters of one DHD ECP connection: picks the path, sends
// the packets and sets Handled, Echo and EchoValue. A request for an element outside its range, a
// malformed routing value, an unknown word or a timed level that does not match sends nothing and
// is not handled. A path number that does not fit an integer throws "'%s' is not a valid integer
// value" (the set-request thread logs it). Runs on the set-request thread; iSend may be called
// from any thread.
class TDHDECPSetRequests {
public:
  using TSendEvent = std::function<void(const TDHDECPPacketBytes& iPacket)>;

  // iOnPublish publishes a member's routing that the console will not report (crosspoint
  // notification off) when a group is routed.
  TDHDECPSetRequests(const TDHDECPConnectionConfigData& iConfig, const TDHDECPRoutingGroups& iGroups,
                     TSendEvent iSend, TDHDECPPublishEvent iOnPublish);

  void SetParameter(TSetParameterInfo& ioInfo) const;

private:
  void SetLogic(TSetParameterInfo& ioInfo, std::string_view iNumber) const;
  void SetElement(TSetParameterInfo& ioInfo, TDHDECPAddress iAddress, std::string_view iWord) const;
  void SetLevel(TSetParameterInfo& ioInfo, TDHDECPAddress iAddress) const;
  void SetTimedLevel(TSetParameterInfo& ioInfo, TDHDECPAddress iAddress) const;
  void SetPotentiometer(TSetParameterInfo& ioInfo, std::string_view iNumber) const;
  void SetRouting(TSetParameterInfo& ioInfo, std::string_view iOutput) const;
  bool ConsoleReportsLevel(TDHDECPAddress iAddress) const;

  const TDHDECPConnectionConfigData& fConfig;
  const TDHDECPRoutingGroups& fGroups;
  const TSendEvent fSend;
  const TDHDECPPublishEvent fOnPublish;
};
