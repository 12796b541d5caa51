#pragma once

#include "Protocols/Prodys/BaseProdysConnection.h"
#include "Protocols/Prodys/ProntoNetControlConnectionConfigData.h"
#include "Protocols/Prodys/ProntoNetControlProtocol.h"

#include <vector>

// The lines a connection polls at most: a configured count beyond it fails the start, since no
// codec has that many.
constexpr int ProntoNetMaxLineCount = 16;

// A Prodys codec through the ProntoNet control protocol: each poll cycle asks every line for its
// status and its information and publishes what changed; set requests store the next call's number
// and call type and place, answer and end calls. Lines beyond the declared ones are polled and
// controlled all the same; their parameters appear when first published.
class TProntoNetControlConnection final : public TBaseProdysConnection {
public:
  // A line count below 0 or above ProntoNetMaxLineCount raises EConnectionError.
  TProntoNetControlConnection(const TConnectionContext& iContext, TBaseConnectionConfigData& iConfigData,
                              const TProdysTimings& iTimings = {});

protected:
  // Starts the worker, then greets the codec; a missing acknowledgement is only logged.
  void ClientNewConnection(TBaseSimpleTCPClient& iSender) override;
  void Poll() override;
  void DoSetParameter(TSetParameterInfo& ioInfo) override;

private:
  const TProntoNetControlConnectionConfigData& fProntoNetConfig;
  std::vector<TProntoNetControlLineInfo> fLineInfo;  // one per line; sized once
};
