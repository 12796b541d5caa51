// Arbitrary bytes as the body of a poll in JSON mode: decoded as the connection decodes a body,
// parsed, and every leaf published below "data". Each published path must lie below "data" (or be
// "data" itself), and no leaf may become a trigger.

#include "Classes/SimpleMQBus.h"
#include "Classes/SimpleMQReceiver.h"
#include "Classes/TextEncoding.h"
#include "Protocols/HTTP/HTTPClientConnection.h"

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

namespace {

class TFuzzedConnection final : public THTTPClientConnection {
public:
  using THTTPClientConnection::PublishJSONValue;
  using THTTPClientConnection::THTTPClientConnection;
};

struct Bed {
  TSimpleMQBus Bus;
  TSimpleMQThreadReceiver Checker{Bus};
  THTTPClientConnectionConfigData Config;

  Bed()
  {
    Config.ID = "http-1";
    Config.ParseMode = THTTPClientParseMode::pmJSON;
    Checker.SubscribeData<TParameterStateChangeMessage>([](TSimpleMQReceiver&, const TParameterStateChangeMessage& iState) {
      const std::string& path = iState.Parameter;
      if ((path != "data" && !path.starts_with("data/")) ||
          iState.State.CurrentValue.ValueType == TParameterValueType::pvtTrigger)
        std::abort();
    });
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* iData, size_t iSize)
{
  static Bed bed;
  // Not started: publishing needs no timer. A new connection per body, so that its memory of the
  // last values does not grow across inputs.
  TFuzzedConnection connection(TConnectionContext{&bed.Bus, nullptr}, bed.Config);
  IPersistentStoragePtr value;
  try {
    value = ParsePersistentJSON(DecodeFileText(std::string_view(reinterpret_cast<const char*>(iData), iSize)));
  } catch (const std::runtime_error&) {
    return 0;
  }
  std::string path = "data";
  const IPersistentStoragePtr again = value->Clone();  // the walk takes the texts out of what it publishes
  connection.PublishJSONValue(path, *value);
  connection.PublishJSONValue(path, *again);  // unchanged: publishes nothing
  return 0;
}
