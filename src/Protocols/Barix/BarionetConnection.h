#pragma once

#include "Classes/BaseTCPConnection.h"
#include "Classes/UdpSocket.h"
#include "Protocols/Barix/BarionetConnectionConfigData.h"
#include "Protocols/Barix/BarionetLines.h"

#include <string>
#include <string_view>
#include <vector>

// A Barix Barionet I/O controller through its ASCII commands, over TCP (lines ended by CR) or UDP
// (one line per datagram, from the local UDP port to the device). The device's "statechange" lines
// become raw, relay, digital-input and analog-input parameters; set requests on relays, digital
// outputs and raw addresses become "setio" commands.
class TBarionetConnection final : public TBaseBufferedAsyncTCPConnection {
public:
  TBarionetConnection(const TConnectionContext& iContext, TBaseConnectionConfigData& iConfigData);
  ~TBarionetConnection() override;

  // One received line; any line but a "statechange" one is ignored.
  void ProcessLine(std::string_view iLine);

protected:
  // UDP mode listens on the local port (a port that cannot be bound fails the start) and counts as
  // connected from then on; TCP mode keeps a link to the device.
  void DoStart() override;
  void DoStop() override;
  void DoSetParameter(TSetParameterInfo& ioInfo) override;
  // Forgets the half line an ended link left, so that it never joins the next link's first line.
  void ClientDisconnect(TBaseSimpleTCPClient& iSender) override;
  void ClientDataString(TBaseSimpleTCPClient& iSender, const std::string& iData) override;

  // Over TCP fails with "Not connected" while the link is down.
  void SendLine(const std::string& iText);
  void SetIO(int32_t iAddress, int32_t iValue);

private:
  TBarionetConnectionConfigData& fBarionetConfigData;
  TBarionetLineSplitter fLines;  // on the read thread, and between links on the connect thread
  // UDP mode: the device's addresses, the only senders whose datagrams count.
  std::vector<in_addr> fDeviceAddresses;
  TUdpServer fUDPServer;  // last: stopped first
};
