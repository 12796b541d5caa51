#include "Protocols/MQTT/MQTTClient.h"

#include <mosquitto.h>

#include <climits>
#include <mutex>

namespace {

// How long one turn of the network loop waits for the socket; requests to connect or disconnect
// and the end of the thread are noticed within this time. Packets to send wake it at once.
constexpr int LoopTimeoutMs = 100;
// How long the thread waits for work while no link is open; Connect and the end wake it at once.
constexpr uint32_t IdleWaitMs = 60000;
// How many turns of the loop a DISCONNECT gets to leave before the thread ends anyway.
constexpr int ClosingTurns = 10;

void InitLibrary()
{
  static std::once_flag initialised;
  std::call_once(initialised, [] { mosquitto_lib_init(); });
}

void Check(int iResult, const char* iWhat)
{
  if (iResult != MOSQ_ERR_SUCCESS)
    throw EMQTTClientError(std::string("MQTT client: ") + iWhat + ": " + mosquitto_strerror(iResult));
}

constexpr char ZeroByteError[] = "MQTT client: a setting holds a zero byte";

// A text libmosquitto takes as a C string must not end early at a zero byte.
bool SendableText(const std::string& iText)
{
  return iText.find('\0') == std::string::npos;
}

TMQTTConnectionStatus StatusOfConnack(int iResult)
{
  switch (iResult) {
  case 0:
    return TMQTTConnectionStatus::csConnected;
  case 1:
    return TMQTTConnectionStatus::csRefusedProtocolVersion;
  case 2:
    return TMQTTConnectionStatus::csRefusedIdentifier;
  case 3:
    return TMQTTConnectionStatus::csRefusedServerUnavailable;
  case 4:
    return TMQTTConnectionStatus::csRefusedCredentials;
  case 5:
    return TMQTTConnectionStatus::csRefusedNotAuthorized;
  default:
    return TMQTTConnectionStatus::csNotConnected;
  }
}

}  // namespace

TMQTTClient::TMQTTClient(const TMQTTClientSettings& iSettings, const std::string& iThreadName)
  : fHost(iSettings.Host),
    fUser(iSettings.User),
    fPort(iSettings.Port),
    fKeepAliveSeconds(iSettings.KeepAliveSeconds)
{
  InitLibrary();
  if (!SendableText(iSettings.ClientID) || !SendableText(iSettings.User))
    throw EMQTTClientError(ZeroByteError);
  fClient = mosquitto_new(iSettings.ClientID.empty() ? nullptr : iSettings.ClientID.c_str(), true, this);
  if (!fClient)
    throw EMQTTClientError("MQTT client: the client ID is not valid");
  try {
    // Every library call but Subscribe and Publish runs on the network thread; those two queue
    // their packet and wake it.
    Check(mosquitto_threaded_set(fClient, true), "threads");
    Check(mosquitto_int_option(fClient, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311), "protocol version");
    Check(mosquitto_int_option(fClient, MOSQ_OPT_TCP_NODELAY, 1), "TCP_NODELAY");
    SetPassword(iSettings.Password);
    if (iSettings.UseTLS) {
      if (iSettings.CACertificateFile.empty())
        Check(mosquitto_int_option(fClient, MOSQ_OPT_TLS_USE_OS_CERTS, 1), "system certificates");
      else
        Check(mosquitto_tls_set(fClient, iSettings.CACertificateFile.c_str(), nullptr, nullptr, nullptr, nullptr),
              "certificates");
      Check(mosquitto_tls_insecure_set(fClient, false), "host name check");
    }
  } catch (...) {
    mosquitto_destroy(fClient);
    throw;
  }
  mosquitto_connect_callback_set(fClient, &TMQTTClient::OnConnect);
  mosquitto_disconnect_callback_set(fClient, &TMQTTClient::OnDisconnect);
  mosquitto_message_callback_set(fClient, &TMQTTClient::OnMessage);
  fNetworkThread = std::make_unique<TSimpleThread>(
      false, [this](TSimpleThread::TControl& iThread) { NetworkThreadExecute(iThread); }, iThreadName);
}

TMQTTClient::~TMQTTClient()
{
  fNetworkThread.reset();
  mosquitto_destroy(fClient);
}

void TMQTTClient::SetPassword(const std::string& iPassword)
{
  if (!SendableText(iPassword))
    throw EMQTTClientError(ZeroByteError);
  if (!fUser.empty())
    Check(mosquitto_username_pw_set(fClient, fUser.c_str(), iPassword.empty() ? nullptr : iPassword.c_str()),
          "user name");
}

void TMQTTClient::SetHandlers(TStatusHandler iOnStatusChanged, TPublishHandler iOnPublishReceived)
{
  std::lock_guard guard(fHandlerLock);
  fOnStatusChanged = std::move(iOnStatusChanged);
  fOnPublishReceived = std::move(iOnPublishReceived);
}

void TMQTTClient::DetachHandlers()
{
  SetHandlers(nullptr, nullptr);
}

void TMQTTClient::Connect()
{
  fConnectRequested.store(true, std::memory_order_release);
  fNetworkThread->SignalEvent();
}

void TMQTTClient::Disconnect()
{
  fDisconnectRequested.store(true, std::memory_order_release);
  fNetworkThread->SignalEvent();
}

bool TMQTTClient::Subscribe(const std::string& iFilter)
{
  return SendableText(iFilter) && mosquitto_subscribe(fClient, nullptr, iFilter.c_str(), 0) == MOSQ_ERR_SUCCESS;
}

bool TMQTTClient::Publish(const std::string& iTopic, std::string_view iPayload)
{
  if (!SendableText(iTopic) || iPayload.size() > static_cast<size_t>(INT_MAX))
    return false;
  return mosquitto_publish(fClient, nullptr, iTopic.c_str(), static_cast<int>(iPayload.size()), iPayload.data(), 0,
                           false) == MOSQ_ERR_SUCCESS;
}

void TMQTTClient::NetworkThreadExecute(TSimpleThread::TControl& iThread)
{
  while (!iThread.Terminated()) {
    // A connect request that meets an open link has nothing to do: the link is up or about to fail.
    const bool connect = fConnectRequested.exchange(false, std::memory_order_acq_rel);
    const bool disconnect = fDisconnectRequested.exchange(false, std::memory_order_acq_rel);
    if (LinkOpen()) {
      if (disconnect)
        mosquitto_disconnect(fClient);
      mosquitto_loop(fClient, LoopTimeoutMs, 1);
      // A failed TLS handshake closes the socket without a disconnect callback.
      if (!LinkOpen())
        LinkClosed(false);
    } else if (connect && !disconnect) {
      StartConnect();
    } else {
      iThread.WaitForEvent(IdleWaitMs);
    }
  }
  CloseLink();
}

void TMQTTClient::StartConnect()
{
  SetStatus(Status() == TMQTTConnectionStatus::csConnectionLost ? TMQTTConnectionStatus::csReconnecting
                                                                 : TMQTTConnectionStatus::csConnecting);
  // Resolving the name blocks; the TCP connect and the TLS handshake go on in the loop.
  if (mosquitto_connect_async(fClient, fHost.c_str(), fPort, fKeepAliveSeconds) != MOSQ_ERR_SUCCESS) {
    // The library may leave a half-made socket behind; closing it reports nothing more.
    if (LinkOpen())
      mosquitto_disconnect(fClient);
    for (int turn = 0; turn < ClosingTurns && LinkOpen(); ++turn)
      mosquitto_loop(fClient, 0, 1);
    SetStatus(TMQTTConnectionStatus::csNotConnected);
  }
}

void TMQTTClient::CloseLink()
{
  // Only a link the broker accepted is ended with a DISCONNECT. Any other socket (a connect the
  // broker never answers) is closed with the library's client, without waiting for it.
  if (!LinkOpen() || Status() != TMQTTConnectionStatus::csConnected)
    return;
  mosquitto_disconnect(fClient);
  for (int turn = 0; turn < ClosingTurns && LinkOpen(); ++turn)
    mosquitto_loop(fClient, LoopTimeoutMs, 1);
}

bool TMQTTClient::LinkOpen() const
{
  return mosquitto_socket(fClient) >= 0;
}

void TMQTTClient::SetStatus(TMQTTConnectionStatus iStatus)
{
  if (fStatus.exchange(iStatus, std::memory_order_acq_rel) == iStatus)
    return;
  std::lock_guard guard(fHandlerLock);
  if (fOnStatusChanged)
    fOnStatusChanged(iStatus == TMQTTConnectionStatus::csConnected, iStatus);
}

void TMQTTClient::OnConnect(mosquitto*, void* iSelf, int iResult)
{
  static_cast<TMQTTClient*>(iSelf)->SetStatus(StatusOfConnack(iResult));
}

void TMQTTClient::OnDisconnect(mosquitto*, void* iSelf, int iResult)
{
  static_cast<TMQTTClient*>(iSelf)->LinkClosed(iResult == MOSQ_ERR_SUCCESS);
}

void TMQTTClient::LinkClosed(bool iAsked)
{
  switch (Status()) {
  case TMQTTConnectionStatus::csConnected:
    SetStatus(iAsked ? TMQTTConnectionStatus::csNotConnected : TMQTTConnectionStatus::csConnectionLost);
    break;
  case TMQTTConnectionStatus::csConnecting:
  case TMQTTConnectionStatus::csReconnecting:
    SetStatus(TMQTTConnectionStatus::csNotConnected);
    break;
  default:  // a refusal or a loss already said why; a second report of the same close says nothing
    break;
  }
}

void TMQTTClient::OnMessage(mosquitto*, void* iSelf, const mosquitto_message* iMessage)
{
  auto& self = *static_cast<TMQTTClient*>(iSelf);
  const std::string_view payload(static_cast<const char*>(iMessage->payload),
                                 iMessage->payload ? static_cast<size_t>(iMessage->payloadlen) : 0);
  std::lock_guard guard(self.fHandlerLock);
  if (self.fOnPublishReceived)
    self.fOnPublishReceived(iMessage->mid, iMessage->topic ? iMessage->topic : "", payload);
}
