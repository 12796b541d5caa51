#include "Protocols/DHD/DHDECPConnection.h"

#include "Classes/Format.h"
#include "Protocols/DHD/DHDECPRequests.h"

namespace {

constexpr int KeepaliveInterval = 30000;  // ms
// The console answers the keep-alive request every 30 s, so a quiet minute means a dead link.
constexpr int KeepaliveReadTimeout = 60000;  // ms

}  // namespace

TDHDECPConnection::TDHDECPConnection(const TConnectionContext& iContext, TBaseConnectionConfigData& iConfigData)
  : TBaseAsyncTCPConnection(iContext, iConfigData),
    fDHDConfigData(dynamic_cast<const TDHDECPConnectionConfigData&>(iConfigData)),
    fDeviceType(fDHDConfigData.DeviceType),
    fRoutingGroups(fDHDConfigData.RoutingConfig, fDeviceType),
    fReportHandler(
        fRoutingGroups, fDeviceType,
        [this](const std::string& iParameter, const TParameterValue& iValue) { Publish(iParameter, iValue); },
        [this](const TDHDECPPacket& iPacket, const char* iReason) {
          LogDebugFmt("Packet dropped (%s): block ID %.8x, length %d", iReason, iPacket.BlockID,
                      int{iPacket.Length});
        }),
    fSetRequests(
        fDHDConfigData, fRoutingGroups, [this](const TDHDECPPacketBytes& iPacket) { Send(iPacket); },
        [this](const std::string& iParameter, const TParameterValue& iValue) { Publish(iParameter, iValue); })
{
  if (fDHDConfigData.KeepaliveLogic != 0)
    TCPClient().SetReadTimeout(KeepaliveReadTimeout);
}

TDHDECPConnection::~TDHDECPConnection()
{
  // No client thread may call into the members below while they go.
  TCPClient().SetActive(false);
}

void TDHDECPConnection::SendPacket(uint32_t iBlockID, std::span<const uint8_t> iData)
{
  Send(BuildDHDECPPacket(iBlockID, iData));
}

void TDHDECPConnection::Send(const TDHDECPPacketBytes& iPacket)
{
  fAsyncTCPClient.Write(iPacket);
}

void TDHDECPConnection::Publish(const std::string& iParameter, const TParameterValue& iValue)
{
  // Every report is published, also when the value did not change.
  UpdateParameter(iParameter, iValue, false);
}

void TDHDECPConnection::DoSetParameter(TSetParameterInfo& ioInfo)
{
  fSetRequests.SetParameter(ioInfo);
}

void TDHDECPConnection::ClientNewConnection(TBaseSimpleTCPClient& iSender)
{
  TBaseAsyncTCPConnection::ClientNewConnection(iSender);
  if (const auto mode = DHDECPLevelNotificationModePacket(fDHDConfigData.LevelNotification))
    Send(*mode);
  if (fDHDConfigData.CrosspointNotification)
    Send(DHDECPCrosspointNotificationOnPacket());
  FillLogicRequestQueue();
  for (const auto& entry : fDHDConfigData.RoutingConfig)
    if (entry.Request && IsOutputAudioID(entry.AudioID, fDeviceType))
      for (TDHDAudioID member : GetMonoAudioIDs(entry.AudioID, fDeviceType))
        Send(DHDECPCrosspointRequestPacket(member));
  if (const int logic = fDHDConfigData.KeepaliveLogic; logic != 0)
    fKeepaliveTimer = std::make_unique<TSimpleTimer>(
        KeepaliveInterval,
        [this, logic] {
          try {
            Send(DHDECPKeepaliveRequestPacket(logic));
          } catch (const std::exception&) {
            // The timer goes on; the next interval tries again.
          }
        },
        "KeepaliveTimer " + ConnectionID());
}

void TDHDECPConnection::ClientDisconnect(TBaseSimpleTCPClient& iSender)
{
  TBaseAsyncTCPConnection::ClientDisconnect(iSender);
  fKeepaliveTimer.reset();
}

void TDHDECPConnection::ClientReceive(TBaseSimpleTCPClient& iSender)
{
  TDHDECPPacketBytes bytes;
  iSender.Connection().ReadBytes(bytes);
  TPublishBatch batch(*this);  // a routing report changes an output and its group
  if (const auto logic = fReportHandler.HandlePacket(ReadDHDECPPacket(bytes)))
    LogicAnswered(*logic);
}

void TDHDECPConnection::FillLogicRequestQueue()
{
  // The read thread runs already and may be handling a logic report.
  {
    std::lock_guard guard(fLogicRequestQueueLock);
    fLogicRequestQueue.clear();
    for (int logic = 1; logic <= DHDECPLogicCount; ++logic)
      if (fDHDConfigData.LogicConfig[logic - 1].Request)
        fLogicRequestQueue.push_back(logic);
  }
  RequestNextLogic();
}

void TDHDECPConnection::RequestNextLogic()
{
  int logic;
  {
    std::lock_guard guard(fLogicRequestQueueLock);
    if (fLogicRequestQueue.empty())
      return;
    logic = fLogicRequestQueue.front();
  }
  Send(DHDECPLogicRequestPacket(logic));
}

void TDHDECPConnection::LogicAnswered(int iLogic)
{
  std::lock_guard guard(fLogicRequestQueueLock);
  if (!fLogicRequestQueue.empty() && fLogicRequestQueue.front() == iLogic) {
    fLogicRequestQueue.pop_front();
    RequestNextLogic();
  }
}
