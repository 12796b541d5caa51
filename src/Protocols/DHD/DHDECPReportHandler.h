#pragma once

#include "Protocols/DHD/DHDECPPacket.h"
#include "Protocols/DHD/DHDECPRoutingGroups.h"

#include <functional>
#include <optional>
#include <string>

// Turns the packets the console sends into parameter states. Runs on the connection's read thread
// only. The packets are untrusted: one that is not a report (unknown block ID or length, a
// channel's start) publishes nothing and is reported to iOnDrop with the reason, for the
// connection's debug log.
class TDHDECPReportHandler {
public:
  using TDropEvent = std::function<void(const TDHDECPPacket& iPacket, const char* iReason)>;

  TDHDECPReportHandler(TDHDECPRoutingGroups& iGroups, TDHDECPDeviceType iDeviceType, TDHDECPPublishEvent iOnPublish,
                       TDropEvent iOnDrop);

  // Publishes what the packet reports; gives the logic number of a logic report, whose answer the
  // logic request queue waits for.
  std::optional<int> HandlePacket(const TDHDECPPacket& iPacket);

private:
  void HandleCrosspoint(TDHDAudioID iOutput, TDHDAudioID iInput);

  TDHDECPRoutingGroups& fGroups;
  const TDHDECPDeviceType fDeviceType;
  const TDHDECPPublishEvent fOnPublish;
  const TDropEvent fOnDrop;
};

// The parameter path of a mono or group output's routing.
std::string DHDECPRoutingPath(TDHDAudioID iOutput);
