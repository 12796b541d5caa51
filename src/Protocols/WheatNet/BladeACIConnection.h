#pragma once

#include "Protocols/WheatNet/BaseWheatNetConnection.h"
#include "Protocols/WheatNet/BladeACIConnectionConfigData.h"

// One WheatNet-IP Blade. On every link it subscribes to the levels of the output logic signals in
// use and to every salvo, and its keep-alive query asks for the temperature; the Blade's events
// become parameter states, and set requests set or pulse its input logic signals and fire salvos.
class TBladeACIConnection final : public TBaseWheatNetConnection {
public:
  TBladeACIConnection(const TConnectionContext& iContext, TBaseConnectionConfigData& iConfigData,
                      const TWheatNetTimings& iTimings = {});

protected:
  void ClientNewConnection(TBaseSimpleTCPClient& iSender) override;
  void HandleMessage(const TWNIPMessage& iMessage) override;
  void DoSetParameter(TSetParameterInfo& ioInfo) override;

private:
  const TBladeACIConnectionConfigData& fBladeACIConfigData;
};
