#pragma once

#include "Protocols/Prodys/BaseProdysConnection.h"
#include "Protocols/Prodys/IkusNetConnectionConfigData.h"
#include "Protocols/Prodys/IkusNetProtocol.h"

#include <array>

// A Prodys Quantum unit (one or two codecs of up to ten lines) through the IkusNet protocol: each
// poll cycle asks every line of every codec for its state and publishes what changed; set requests
// store the next call's address, call type and content per codec and place, answer and end calls.
class TIkusNetConnection final : public TBaseProdysConnection {
public:
  TIkusNetConnection(const TConnectionContext& iContext, TBaseConnectionConfigData& iConfigData,
                     const TProdysTimings& iTimings = {});

protected:
  // Starts the worker, then greets the codec; its reply is read and not looked at.
  void ClientNewConnection(TBaseSimpleTCPClient& iSender) override;
  void Poll() override;
  void DoSetParameter(TSetParameterInfo& ioInfo) override;

private:
  const TIkusNetConnectionConfigData& fIkusNetConfigData;
  const int fCodecCount;  // 1..2
  const int fLineCount;   // 1..10
  std::array<TIkusNetCodecInfo, IkusNetMaxCodecCount> fCodecInfo;
};
