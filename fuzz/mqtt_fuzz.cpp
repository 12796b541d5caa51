// Arbitrary topics and payloads as a broker delivers them, into the MQTT connection's publication
// handler, and arbitrary text through the topic checks. New topics must stay within the
// connection's parameter limit, and every topic name must also pass as a topic filter.

#include "Classes/ParameterCache.h"
#include "Classes/SimpleMQBus.h"
#include "Protocols/MQTT/MQTTConnection.h"
#include "Protocols/MQTT/MQTTTopics.h"

#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string_view>

namespace {

constexpr size_t ParameterLimit = 64;

struct Bed {
  TSimpleMQBus Bus;
  TParameterCache Cache{Bus};
  TMQTTConnectionConfigData Config;
  std::unique_ptr<TMQTTConnection> Connection;

  Bed()
  {
    Config.ID = "mqtt-1";
    Config.SubscribedTopics = {"studio/on-air", "#"};
    Connection = std::make_unique<TMQTTConnection>(TConnectionContext{&Bus, &Cache}, Config);
    Connection->SetDynamicParameterLimit(ParameterLimit);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* iData, size_t iSize)
{
  static Bed bed;  // not started: the handler publishes, nothing links
  const std::string_view bytes(reinterpret_cast<const char*>(iData), iSize);
  if (IsValidTopicName(bytes) && !IsValidTopicFilter(bytes))
    std::abort();
  // The first byte splits the rest into topic and payload.
  const size_t topicLength = bytes.empty() ? 0 : std::min<size_t>(static_cast<uint8_t>(bytes[0]), bytes.size() - 1);
  const std::string_view rest = bytes.empty() ? bytes : bytes.substr(1);
  bed.Connection->ClientPublishReceived(rest.substr(0, topicLength), rest.substr(topicLength));
  if (bed.Cache.GetParametersOfConnection("mqtt-1").size() > ParameterLimit + 1)
    std::abort();
  return 0;
}
