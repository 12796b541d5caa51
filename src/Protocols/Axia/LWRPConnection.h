#pragma once

#include "Classes/BaseTCPConnection.h"
#include "Classes/DeferredCredential.h"
#include "Classes/SimpleTimer.h"
#include "Protocols/Axia/LWRPConnectionConfigData.h"
#include "Protocols/Axia/LWRPLineHandler.h"

#include <memory>
#include <string>
#include <vector>

// How long the connection's waits are. Tests shorten them.
struct TLWRPTimings {
  int FPSTATUnit = 1000;  // ms that one second of the front-panel status interval lasts
};

// A link to one Livewire node through its routing protocol. On every link it logs in, asks for the
// version, subscribes to what the configuration exposes (sources, destinations, GPIs, GPOs, mix
// points, input status), sets up the enabled level detectors and, when asked, polls the
// front-panel status on a timer. The node's reports become parameter values (TLWRPLineHandler);
// set requests become LWRP commands (SetLWRPParameter).
//
// The connect thread runs ClientNewConnection and ClientDisconnect and owns the poll timer; the read
// thread handles the lines; every write goes through the client's LockedWriteLn, whose lock keeps
// lines whole. The password is never logged.
class TLWRPConnection final : public TBaseAsyncTCPConnection {
public:
  TLWRPConnection(const TConnectionContext& iContext, TBaseConnectionConfigData& iConfigData,
                  const TLWRPTimings& iTimings = {});
  ~TLWRPConnection() override;

protected:
  void DoSetParameter(TSetParameterInfo& ioInfo) override;
  void ClientNewConnection(TBaseSimpleTCPClient& iSender) override;
  void ClientDisconnect(TBaseSimpleTCPClient& iSender) override;
  void ClientReceive(TBaseSimpleTCPClient& iSender) override;

private:
  void WriteLine(const std::string& iLine);

  const TLWRPConnectionConfigData& fLWRPConfigData;
  const TLWRPTimings fTimings;
  TDeferredCredential fPassword;  // revealed by the first link, on the connect thread
  TLWRPLineHandler fLineHandler;               // read thread only
  std::unique_ptr<TSimpleTimer> fFPSTATTimer;  // while the link is up; connect thread only
};

// The lines that set up a new link, in their order: login, version, subscriptions, level detectors.
std::vector<std::string> LWRPConnectLines(const TLWRPConnectionConfigData& iConfig, const std::string& iPassword);
