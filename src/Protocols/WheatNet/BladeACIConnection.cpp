/*
 * Joins a Blade's link to two free functions: HandleBladeACIMessage turns parsed messages into
 * calls of Publish, SetBladeACIParameter turns set requests into calls of WriteMessage, and the
 * class itself adds the subscriptions of a new link.
 */
#include "Protocols/WheatNet/BladeACIConnection.h"

#include "Classes/Format.h"
#include "Protocols/WheatNet/BladeACIEvents.h"
#include "Protocols/WheatNet/BladeACISetRequests.h"

TBladeACIConnection::TBladeACIConnection(const TConnectionContext& iContext, TBaseConnectionConfigData& iConfigData,
                                         const TWheatNetTimings& iTimings)
  : TBaseWheatNetConnection(iContext, iConfigData, iTimings),
    fBladeACIConfigData(dynamic_cast<const TBladeACIConnectionConfigData&>(iConfigData))
{
  fKeepaliveParameters = "TEMP";
}

void TBladeACIConnection::ClientNewConnection(TBaseSimpleTCPClient& iSender)
{
  // The base goes first, so its work on the new link is done before the subscriptions are written.
  TBaseWheatNetConnection::ClientNewConnection(iSender);
  // The Blade ends its subscriptions with the link.
  for (int n = 1; n <= fBladeACIConfigData.EffectiveSLIOCount(); ++n)
    if (fBladeACIConfigData.SLIOConfig[static_cast<size_t>(n - 1)].IsOutput())
      WriteMessage(Format("<SLIOSUB:%d|LVL:1>", n));
  // Signals count from 1 and entries from 0: LIO 3 is entry 2 and goes out as
  // "<LIOSUB:0.3|LVL:1>".
  for (int n = 1; n <= fBladeACIConfigData.EffectiveLIOCount(); ++n)
    if (fBladeACIConfigData.LIOConfig[static_cast<size_t>(n - 1)].IsOutput())
      WriteMessage(Format("<LIOSUB:0.%d|LVL:1>", n));
  WriteMessage("<SALVOSUB:*>");
}

void TBladeACIConnection::HandleMessage(const TWNIPMessage& iMessage)
{
  TBaseWheatNetConnection::HandleMessage(iMessage);
  HandleBladeACIMessage(iMessage, [this](const std::string& iParameter, const TParameterValue& iValue) {
    Publish(iParameter, iValue);
  });
}

void TBladeACIConnection::DoSetParameter(TSetParameterInfo& ioInfo)
{
  TBaseWheatNetConnection::DoSetParameter(ioInfo);
  // While the link is down WriteMessage raises out of this call, before the request is marked
  // handled.
  SetBladeACIParameter(fBladeACIConfigData, ioInfo, [this](const std::string& iLine) { WriteMessage(iLine); });
}
