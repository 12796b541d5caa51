#pragma once

#include "Classes/BaseTCPConnection.h"
#include "Classes/SimpleTimer.h"
#include "Protocols/WheatNet/WNIPParser.h"

#include <atomic>
#include <memory>
#include <string>
#include <string_view>

// The configuration shared by the WheatNet-IP types: the keep-alive interval, and the device's
// system properties as parameters.
class TBaseWheatNetConnectionConfigData : public TBaseTCPConnectionConfigData {
public:
  static constexpr std::string_view ClassCategoryAttribute = "Wheatstone";
  static constexpr int DefaultKeepaliveInterval = 30;

  // Seconds between keep-alive queries; the connection uses it limited to 5..30.
  int KeepaliveInterval = DefaultKeepaliveInterval;

  IPersistentObjectPtr GetConfig() const override;
  void SetConfig(const IPersistentObjectPtr& iConfig) override;

protected:
  using TBaseTCPConnectionConfigData::TBaseTCPConnectionConfigData;

  // "system/model", "system/version" and "system/autoversion", read-only texts.
  void DoEnumerateParameters(const TParameterCallback& iCallback) const override;
};

// The seconds between keep-alive queries for a configured interval: within 5..30, so that a device
// that answers is heard from well within the read time-out.
int WheatNetKeepaliveSeconds(int iKeepaliveInterval);

// How long the connection's waits are. Tests shorten them.
struct TWheatNetTimings {
  int KeepaliveUnit = 1000;   // ms that one second of the keep-alive interval lasts
  int ReadTimeout = 60000;    // ms without a line before the link counts as dead
};

// A link to a WheatNet-IP device's automation control interface: one bracketed message per line
// each way. On every new link it asks for the system properties ("<SYS?>") and starts a keep-alive
// query on a timer; it parses every line it reads and hands the message to HandleMessage, dropping
// lines that do not parse. It publishes the device's model once per link, and its software and
// automation protocol versions with every reply that carries them.
//
// The connect thread runs ClientNewConnection and ClientDisconnect and owns the keep-alive timer;
// the read thread runs HandleMessage; every write goes through the client's LockedWriteLn, whose
// lock keeps lines whole.
class TBaseWheatNetConnection : public TBaseAsyncTCPConnection {
public:
  TBaseWheatNetConnection(const TConnectionContext& iContext, TBaseConnectionConfigData& iConfigData,
                          const TWheatNetTimings& iTimings = {});
  ~TBaseWheatNetConnection() override;

protected:
  void ClientNewConnection(TBaseSimpleTCPClient& iSender) override;
  void ClientDisconnect(TBaseSimpleTCPClient& iSender) override;
  void ClientReceive(TBaseSimpleTCPClient& iSender) override;

  // One message from the device; the base handles the system reply. Overrides call the inherited
  // one first.
  virtual void HandleMessage(const TWNIPMessage& iMessage);

  // Sends one message line; raises "Not connected" while the link is down.
  void WriteMessage(std::string_view iLine);
  // Publishes a value the device reported, also when it did not change.
  void Publish(const std::string& iParameter, const TParameterValue& iValue);

  const TBaseWheatNetConnectionConfigData& fBaseWheatNetConfigData;
  // The property list of the keep-alive query; a type may replace it in its constructor.
  std::string fKeepaliveParameters = "MODEL";

private:
  const TWheatNetTimings fTimings;
  std::atomic<bool> fModelReceived = false;       // on the current link
  std::unique_ptr<TSimpleTimer> fKeepaliveTimer;  // while the link is up; connect thread only
};
