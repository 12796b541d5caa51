#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "Classes/BaseParameterConnection.h"
#include "Classes/SimpleThread.h"
#include "Protocols/MQTT/MQTTClient.h"
#include "Protocols/MQTT/MQTTConnectionConfigData.h"

// A client of an MQTT broker: every message on a subscribed topic becomes the String value of the
// parameter named by its topic, and set requests on allowed topics are published to the broker
// (quality of service 0, no retain flag).
//
// The connect thread asks the client to connect whenever it is neither connecting nor connected
// and then waits 5 s, so a refused or lost link is tried again every 5 s for as long as the
// connection runs; subscriptions are made anew on every connect. The link state follows the
// client's status.
class TMQTTConnection final : public TBaseParameterConnection {
public:
  static constexpr uint32_t DefaultReconnectInterval = 5000;

  TMQTTConnection(const TConnectionContext& iContext, TBaseConnectionConfigData& iConfigData);
  ~TMQTTConnection() override;

  // Settings for tests, before Start.
  void SetReconnectInterval(uint32_t iMilliseconds) { fReconnectInterval = iMilliseconds; }

  // The client's events, raised on its network thread.
  void ClientConnectedStatusChanged(bool iConnected, TMQTTConnectionStatus iStatus);
  // The payload is read as UTF-8 (a malformed sequence becomes U+FFFD).
  void ClientPublishReceived(std::string_view iTopic, std::string_view iPayload);

protected:
  // Fails when the password cannot be unprotected or the client refuses a setting.
  void DoStart() override;
  void DoSetParameter(TSetParameterInfo& ioInfo) override;
  // Detaches the client's events, ends the connect thread (which disconnects a connected client)
  // and frees the client.
  void DoStop() override;

private:
  void ConnectThreadExecute(TSimpleThread::TControl& iThread);

  const TMQTTConnectionConfigData& fMQTTConfigData;
  // Valid topic names set requests may publish to, by their lower-case form.
  const std::map<std::string, std::string> fPublishedTopics;
  uint32_t fReconnectInterval = DefaultReconnectInterval;
  std::unique_ptr<TMQTTClient> fClient;
  std::unique_ptr<TSimpleThread> fConnectThread;  // last: stopped first
};
