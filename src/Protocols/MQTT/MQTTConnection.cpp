#include "Protocols/MQTT/MQTTConnection.h"

#include "Classes/TextEncoding.h"
#include "Classes/Tools.h"
#include "Protocols/MQTT/MQTTTopics.h"

namespace {

// The log level and text of a client status.
struct TMQTTStatusLog {
  TLogLevel Level;
  const char* Text;
};

TMQTTStatusLog MQTTStatusLog(TMQTTConnectionStatus iStatus)
{
  using enum TMQTTConnectionStatus;
  switch (iStatus) {
  case csNotConnected:
    return {TLogLevel::llError, "MQTT client disconnected"};
  case csRefusedProtocolVersion:
    return {TLogLevel::llError, "MQTT client connection failed: Invalid protocol version"};
  case csRefusedIdentifier:
    return {TLogLevel::llError, "MQTT client connection failed: Invalid identifier"};
  case csRefusedServerUnavailable:
    return {TLogLevel::llError, "MQTT client connection failed: Server unavailable"};
  case csRefusedCredentials:
    return {TLogLevel::llError, "MQTT client connection failed: Invalid credentials"};
  case csRefusedNotAuthorized:
    return {TLogLevel::llError, "MQTT client connection failed: Client not authorized"};
  case csConnectionLost:
    return {TLogLevel::llError, "MQTT client connection lost"};
  case csConnecting:
    return {TLogLevel::llInfo, "MQTT client connecting"};
  case csReconnecting:
    return {TLogLevel::llInfo, "MQTT client reconnecting"};
  case csConnected:
    return {TLogLevel::llInfo, "MQTT client connected"};
  }
  return {TLogLevel::llError, "MQTT client disconnected"};
}

}  // namespace

TMQTTConnection::TMQTTConnection(const TConnectionContext& iContext, TBaseConnectionConfigData& iConfigData)
  : TBaseParameterConnection(iContext, iConfigData, TConnectionSubState::cssNotConnected),
    fMQTTConfigData(dynamic_cast<const TMQTTConnectionConfigData&>(iConfigData)),
    fPublishedTopics(ValidTopicNamesIgnoringCase(fMQTTConfigData.PublishedTopics))
{
}

TMQTTConnection::~TMQTTConnection()
{
  Stop();
}

void TMQTTConnection::DoStart()
{
  TBaseParameterConnection::DoStart();
  TMQTTClientSettings settings;
  settings.Host = fMQTTConfigData.Host;
  settings.Port = fMQTTConfigData.Port;
  settings.ClientID = fMQTTConfigData.ClientID;
  settings.UseTLS = fMQTTConfigData.UseSSL;
  settings.User = fMQTTConfigData.User;
  settings.Password = fMQTTConfigData.Password.Reveal("Password");
  try {
    fClient = std::make_unique<TMQTTClient>(settings, "MQTTClient " + ConnectionID());
  } catch (const EMQTTClientError& e) {
    throw EConnectionError(e.what());
  }
  fClient->SetHandlers(
      [this](bool iConnected, TMQTTConnectionStatus iStatus) { ClientConnectedStatusChanged(iConnected, iStatus); },
      [this](int, std::string_view iTopic, std::string_view iPayload) { ClientPublishReceived(iTopic, iPayload); });
  fConnectThread = std::make_unique<TSimpleThread>(
      false, [this](TSimpleThread::TControl& iThread) { ConnectThreadExecute(iThread); },
      "ConnectThread " + ConnectionID());
}

void TMQTTConnection::DoStop()
{
  if (fClient)
    fClient->DetachHandlers();
  fConnectThread.reset();
  fClient.reset();
  TBaseParameterConnection::DoStop();
}

void TMQTTConnection::ConnectThreadExecute(TSimpleThread::TControl& iThread)
{
  while (!iThread.Terminated()) {
    const TMQTTConnectionStatus status = fClient->Status();
    if (status != TMQTTConnectionStatus::csConnecting && status != TMQTTConnectionStatus::csConnected)
      fClient->Connect();
    if (!iThread.Terminated())
      iThread.WaitForEvent(fReconnectInterval);
  }
  if (fClient->Status() == TMQTTConnectionStatus::csConnected)
    fClient->Disconnect();
}

void TMQTTConnection::ClientConnectedStatusChanged(bool iConnected, TMQTTConnectionStatus iStatus)
{
  const TMQTTStatusLog log = MQTTStatusLog(iStatus);
  Log(log.Level, log.Text);
  if (!iConnected) {
    SetState(TConnectionSubState::cssNotConnected);
    return;
  }
  SetState(TConnectionSubState::cssConnected);
  for (const std::string& filter : fMQTTConfigData.SubscribedTopics)
    if (!filter.empty() && fClient && !fClient->Subscribe(filter))
      LogFmt(TLogLevel::llError, "Cannot subscribe to \"%s\"", filter);
}

void TMQTTConnection::ClientPublishReceived(std::string_view iTopic, std::string_view iPayload)
{
  const std::string topic(iTopic);
  if (AdmitParameter(topic))  // before the value is made
    UpdateParameter(topic, TParameterValue(RepairUtf8(iPayload)), false);
}

void TMQTTConnection::DoSetParameter(TSetParameterInfo& ioInfo)
{
  if (!fClient || fClient->Status() != TMQTTConnectionStatus::csConnected)
    return;
  const std::string& topic = ioInfo.Parameter;
  const bool allowed = fPublishedTopics.contains(LowerCase(topic)) ||
                       (fMQTTConfigData.AllowAnyPublish && IsValidTopicName(topic));
  if (!allowed || !fClient->Publish(topic, ioInfo.Value.ToString()))
    return;
  ioInfo.Handled = true;
  ioInfo.Echo = true;
}
