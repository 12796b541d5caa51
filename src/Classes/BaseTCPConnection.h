#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Classes/BaseParameterConnection.h"
#include "Classes/SimpleTCPClient.h"

// The configuration shared by the connection types that reach a device over TCP: host and port,
// with the type's default port, which the type hands to the constructor:
//
//   TFooConnectionConfigData() : TBaseTCPConnectionConfigData(GetClassConfig<TFooConnectionConfigData>(), 2008) {}
class TBaseTCPConnectionConfigData : public TBaseParameterConnectionConfigData {
public:
  std::string Host;
  int Port;

  // The type's default TCP port.
  int GetDefaultPort() const { return fDefaultPort; }

  IPersistentObjectPtr GetConfig() const override;
  void SetConfig(const IPersistentObjectPtr& iConfig) override;
  std::vector<std::string_view> KeysBesideStaticParameters() const override;

protected:
  TBaseTCPConnectionConfigData(const TConnectionConfigDataClassConfig& iClassConfig, int iDefaultPort);

private:
  int fDefaultPort;
};

// A connection that owns one TCP client: created with the connection, switched on when the
// connection starts and off when it stops. The client's events become the virtual operations
// below, its state the connection's sub-state and its lines the connection's log (published
// whatever "DebugLog" says). The three bases below differ in the client they create.
//
// ClientNewConnection and ClientDisconnect run on the client's connect thread, the receive
// operations on its read thread, DoSetParameter on the set-request thread: a type guards the state
// these share itself. The link may come up before the set-request queue exists.
class TBaseTCPConnection : public TBaseParameterConnection {
public:
  TBaseTCPConnectionConfigData& ConfigData() const { return fTCPConfigData; }

protected:
  // Takes the client that the concrete base created.
  TBaseTCPConnection(const TConnectionContext& iContext, TBaseConnectionConfigData& iConfigData,
                     std::unique_ptr<TBaseSimpleTCPClient> iClient);

  // The link is up (the sub-state is already cssConnected): log in, subscribe, ask for the state.
  virtual void ClientNewConnection(TBaseSimpleTCPClient& iSender) {}
  // The link went down and was closed.
  virtual void ClientDisconnect(TBaseSimpleTCPClient& iSender) {}

  // Switches the client on once the bases have started; the link may come up at once.
  void DoStart() override;
  // Switches the client off without waiting: the link is shut down, so that a set request blocked
  // on a peer that does not read or answer fails at once.
  void DoInterruptIO() override;
  // Switches the client off (which waits until ClientDisconnect has run): afterwards no client
  // event runs. A type that stops more of its own calls this first.
  void DoStop() override;

  TBaseSimpleTCPClient& TCPClient() const { return *fTCPClient; }

private:
  void ClientStateChange(TTCPConnectionState iState);
  void ClientLog(TTCPLogLevel iLevel, const std::string& iText);

  TBaseTCPConnectionConfigData& fTCPConfigData;
  std::unique_ptr<TBaseSimpleTCPClient> fTCPClient;  // last: switched off before the rest goes
};

// The type reads and writes itself under the client's LockConnection.
class TBaseSyncTCPConnection : public TBaseTCPConnection {
public:
  TBaseSyncTCPConnection(const TConnectionContext& iContext, TBaseConnectionConfigData& iConfigData);

protected:

  TSimpleSyncTCPClient& fSyncTCPClient;

private:
  TBaseSyncTCPConnection(const TConnectionContext& iContext, TBaseConnectionConfigData& iConfigData,
                         TSimpleSyncTCPClient* iClient);
};

// ClientReceive is called over and over on the client's read thread; it reads one message from
// the client's connection (blocking) and handles it. Writes go through the client's Write.
class TBaseAsyncTCPConnection : public TBaseTCPConnection {
public:
  TBaseAsyncTCPConnection(const TConnectionContext& iContext, TBaseConnectionConfigData& iConfigData);

protected:

  virtual void ClientReceive(TBaseSimpleTCPClient& iSender) {}

  TSimpleAsyncTCPClient& fAsyncTCPClient;

private:
  TBaseAsyncTCPConnection(const TConnectionContext& iContext, TBaseConnectionConfigData& iConfigData,
                          TSimpleAsyncTCPClient* iClient);
};

// Each received chunk of bytes reaches ClientData and then, as a byte string, ClientDataString, on
// the client's read thread. Writes go through the client's Write.
class TBaseBufferedAsyncTCPConnection : public TBaseTCPConnection {
public:
  TBaseBufferedAsyncTCPConnection(const TConnectionContext& iContext, TBaseConnectionConfigData& iConfigData);

protected:

  virtual void ClientData(TBaseSimpleTCPClient& iSender, const std::vector<uint8_t>& iData) {}
  virtual void ClientDataString(TBaseSimpleTCPClient& iSender, const std::string& iData) {}

  TSimpleBufferedAsyncTCPClient& fAsyncTCPClient;

private:
  TBaseBufferedAsyncTCPConnection(const TConnectionContext& iContext, TBaseConnectionConfigData& iConfigData,
                                  TSimpleBufferedAsyncTCPClient* iClient);
};
