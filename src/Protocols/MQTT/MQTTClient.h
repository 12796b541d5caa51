#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>

#include "Classes/SimpleThread.h"

struct mosquitto;
struct mosquitto_message;

// Where the client's link to the broker stands.
enum class TMQTTConnectionStatus {
  csNotConnected,
  csRefusedProtocolVersion,
  csRefusedIdentifier,
  csRefusedServerUnavailable,
  csRefusedCredentials,
  csRefusedNotAuthorized,
  csConnectionLost,
  csConnecting,
  csReconnecting,
  csConnected,
};

struct TMQTTClientSettings {
  std::string Host;
  int Port = 1883;
  std::string ClientID;  // empty: the library makes one up
  bool UseTLS = false;
  std::string User;      // empty: no user name and no password are sent
  std::string Password;
  // With TLS the broker's certificate and host name are always verified: against this file's
  // certificates, or the system's trust store when it is empty.
  std::string CACertificateFile;
  int KeepAliveSeconds = 60;
};

class EMQTTClientError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// An MQTT 3.1.1 client over libmosquitto that connects only when asked: it never reconnects by
// itself, so whoever owns it decides when to try again. Sessions are clean; subscriptions and
// publications use quality of service 0 and no retain flag.
//
// All network work (connecting, reading, writing, keep-alive, disconnecting) runs on one thread of
// the client's own, which also raises both events; Subscribe and Publish may be called from any
// thread (the library queues the packet and wakes that thread). Status is readable at any time.
class TMQTTClient {
public:
  using TStatusHandler = std::function<void(bool iConnected, TMQTTConnectionStatus iStatus)>;
  using TPublishHandler = std::function<void(int iPacketID, std::string_view iTopic, std::string_view iPayload)>;

  // Fails with EMQTTClientError when the library refuses a setting (a client ID or user name that
  // is not UTF-8, a certificate file it cannot read).
  TMQTTClient(const TMQTTClientSettings& iSettings, const std::string& iThreadName);
  // Ends the network thread after writing a DISCONNECT on a link the broker accepted, then frees
  // the library's client.
  ~TMQTTClient();
  TMQTTClient(const TMQTTClient&) = delete;
  TMQTTClient& operator=(const TMQTTClient&) = delete;

  // Sets the password sent with the settings' user name, in place of theirs: the owner may learn it
  // only once the client runs. Call it before the first Connect. Fails as the constructor does.
  void SetPassword(const std::string& iPassword);
  // Set before the first Connect.
  void SetHandlers(TStatusHandler iOnStatusChanged, TPublishHandler iOnPublishReceived);
  // No handler runs once this returns (one in progress is waited for).
  void DetachHandlers();

  // Asks the network thread to connect unless a link is open or being opened: the status becomes
  // connecting (reconnecting after a lost link), then connected or why not.
  void Connect();
  // Asks the network thread to end the link with a DISCONNECT.
  void Disconnect();
  // False when the library refuses (not connected, a text it cannot send).
  bool Subscribe(const std::string& iFilter);
  bool Publish(const std::string& iTopic, std::string_view iPayload);

  TMQTTConnectionStatus Status() const { return fStatus.load(std::memory_order_acquire); }

private:
  static void OnConnect(mosquitto* iClient, void* iSelf, int iResult);
  static void OnDisconnect(mosquitto* iClient, void* iSelf, int iResult);
  static void OnMessage(mosquitto* iClient, void* iSelf, const mosquitto_message* iMessage);

  void NetworkThreadExecute(TSimpleThread::TControl& iThread);
  void StartConnect();
  void CloseLink();
  bool LinkOpen() const;
  // The status that follows the end of the link (iAsked: after a DISCONNECT of ours).
  void LinkClosed(bool iAsked);
  void SetStatus(TMQTTConnectionStatus iStatus);

  const std::string fHost;
  const std::string fUser;
  const int fPort;
  const int fKeepAliveSeconds;
  mosquitto* fClient = nullptr;
  std::atomic<TMQTTConnectionStatus> fStatus = TMQTTConnectionStatus::csNotConnected;
  std::atomic<bool> fConnectRequested = false;
  std::atomic<bool> fDisconnectRequested = false;
  // Held while a handler runs and while the handlers change.
  std::mutex fHandlerLock;
  TStatusHandler fOnStatusChanged;
  TPublishHandler fOnPublishReceived;
  std::unique_ptr<TSimpleThread> fNetworkThread;  // last: stopped first
};
