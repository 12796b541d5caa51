#pragma once

#include "Classes/BaseTCPConnection.h"
#include "Classes/SimpleTimer.h"
#include "Protocols/DHD/DHDECPConnectionConfigData.h"
#include "Protocols/DHD/DHDECPPacket.h"
#include "Protocols/DHD/DHDECPReportHandler.h"
#include "Protocols/DHD/DHDECPRoutingGroups.h"
#include "Protocols/DHD/DHDECPSetRequests.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <span>

// One DHD console reached through the External Control Protocol. When the link comes up it tells
// the console which level and crosspoint changes to report, asks for the logics and output
// sources marked for request, and starts the optional keep-alive; every report becomes a parameter
// state and every set request on its parameters becomes packets.
//
// Logic requests go out one at a time: the next only once the console answered the one in flight.
// A logic the console never answers holds the rest back until the next link.
class TDHDECPConnection final : public TBaseAsyncTCPConnection {
public:
  // Fails with "Duplicates not allowed" when two output entries name the same stereo or 5.1 AudioID.
  TDHDECPConnection(const TConnectionContext& iContext, TBaseConnectionConfigData& iConfigData);
  ~TDHDECPConnection() override;

  TDHDECPDeviceType DeviceType() const { return fDeviceType; }

  // Queues one 16-byte packet for the client's write thread; callable from any thread.
  void SendPacket(uint32_t iBlockID, std::span<const uint8_t> iData);

protected:
  void DoSetParameter(TSetParameterInfo& ioInfo) override;
  void ClientNewConnection(TBaseSimpleTCPClient& iSender) override;
  void ClientDisconnect(TBaseSimpleTCPClient& iSender) override;
  void ClientReceive(TBaseSimpleTCPClient& iSender) override;

private:
  void Send(const TDHDECPPacketBytes& iPacket);
  void Publish(const std::string& iParameter, const TParameterValue& iValue);
  void RequestNextLogic();
  void FillLogicRequestQueue();
  void LogicAnswered(int iLogic);

  const TDHDECPConnectionConfigData& fDHDConfigData;
  const TDHDECPDeviceType fDeviceType;
  TDHDECPRoutingGroups fRoutingGroups;
  TDHDECPReportHandler fReportHandler;    // read thread
  const TDHDECPSetRequests fSetRequests;  // set-request thread
  // Re-entrant: an answer removes the head and asks for the next one under the same lock.
  std::recursive_mutex fLogicRequestQueueLock;
  std::deque<int> fLogicRequestQueue;  // the head is in flight
  std::unique_ptr<TSimpleTimer> fKeepaliveTimer;  // while the link is up; connect thread only
};
