/*
 * Keeps a WheatNet TCP link alive and publishes what the device says about itself. On a new link
 * ClientNewConnection asks for the system data and starts a timer that repeats the question;
 * ClientReceive reads one line per call, parses it and passes it to HandleMessage, which publishes
 * model, version and automation version. Silence ends the link through the read timeout, so the
 * keepalives and fTimings.ReadTimeout work together. ClientDisconnect removes the timer again.
 */
#include "Protocols/WheatNet/BaseWheatNetConnection.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <exception>

namespace {

constexpr int MinKeepaliveSeconds = 5;
constexpr int MaxKeepaliveSeconds = 30;

}  // namespace

// ---- TBaseWheatNetConnectionConfigData ---------------------------------------------------------

IPersistentObjectPtr TBaseWheatNetConnectionConfigData::GetConfig() const
{
  IPersistentObjectPtr config = TBaseTCPConnectionConfigData::GetConfig();
  config->SetNumber("KeepaliveInterval", KeepaliveInterval);
  return config;
}

void TBaseWheatNetConnectionConfigData::SetConfig(const IPersistentObjectPtr& iConfig)
{
  TBaseTCPConnectionConfigData::SetConfig(iConfig);
  // Kept unclamped; the limits are applied when a link comes up.
  KeepaliveInterval = FindInt(*iConfig, "KeepaliveInterval", DefaultKeepaliveInterval);
}

void TBaseWheatNetConnectionConfigData::DoEnumerateParameters(const TParameterCallback& iCallback) const
{
  TBaseTCPConnectionConfigData::DoEnumerateParameters(iCallback);
  for (const auto& [path, caption] : {std::pair{"system/model", "Device Model"},
                                      std::pair{"system/version", "Software Version"},
                                      std::pair{"system/autoversion", "Automation Protocol Version"}})
    iCallback(TParameterInfo(path, caption, "", TParameterValueDefinition::NewString(), {TParameterFlag::tsCanRead}));
}

int WheatNetKeepaliveSeconds(int iKeepaliveInterval)
{
  // 2 becomes 5, 10 stays 10 and 60 becomes 30.
  return std::clamp(iKeepaliveInterval, MinKeepaliveSeconds, MaxKeepaliveSeconds);
}

// ---- TBaseWheatNetConnection -------------------------------------------------------------------

TBaseWheatNetConnection::TBaseWheatNetConnection(const TConnectionContext& iContext,
                                                 TBaseConnectionConfigData& iConfigData,
                                                 const TWheatNetTimings& iTimings)
  : TBaseAsyncTCPConnection(iContext, iConfigData),
    fBaseWheatNetConfigData(dynamic_cast<const TBaseWheatNetConnectionConfigData&>(iConfigData)),
    fTimings(iTimings)
{
  // This has to outlast the keepalive period, up to 30 units, or an idle link would be closed
  // between two keepalives.
  TCPClient().SetReadTimeout(fTimings.ReadTimeout);
}

TBaseWheatNetConnection::~TBaseWheatNetConnection()
{
  // No client thread may call into the members below while they go.
  TCPClient().SetActive(false);
}

void TBaseWheatNetConnection::WriteMessage(std::string_view iLine)
{
  // Keepalives come from the timer while other callers may be sending, hence the locked write.
  TCPClient().LockedWriteLn(iLine);
}

void TBaseWheatNetConnection::Publish(const std::string& iParameter, const TParameterValue& iValue)
{
  UpdateParameter(iParameter, iValue, false);
}

void TBaseWheatNetConnection::ClientNewConnection(TBaseSimpleTCPClient& iSender)
{
  TBaseAsyncTCPConnection::ClientNewConnection(iSender);
  // Cleared before the first request goes out, so that its answer publishes the model once for
  // this link.
  fModelReceived = false;
  // A link that dropped at once raises here: the client logs it, and no timer runs for it.
  WriteMessage("<SYS?>");
  // Built once and copied into the callback, so a change to fKeepaliveParameters counts from the
  // next connection.
  const std::string keepalive = "<SYS?" + fKeepaliveParameters + ">";
  fKeepaliveTimer = std::make_unique<TSimpleTimer>(
      WheatNetKeepaliveSeconds(fBaseWheatNetConfigData.KeepaliveInterval) * fTimings.KeepaliveUnit,
      [this, keepalive] {
        try {
          WriteMessage(keepalive);
        } catch (const std::exception&) {
          // The link just dropped: the connect thread is about to free this timer.
        }
      },
      "KeepaliveTimer " + ConnectionID());
}

void TBaseWheatNetConnection::ClientDisconnect(TBaseSimpleTCPClient& iSender)
{
  TBaseAsyncTCPConnection::ClientDisconnect(iSender);
  fKeepaliveTimer.reset();
}

void TBaseWheatNetConnection::ClientReceive(TBaseSimpleTCPClient& iSender)
{
  // A quiet link raises "Read timeout" here, and the client closes it.
  const std::string line = iSender.ReadLnWithTimeout();
  TWNIPMessage message;
  try {
    message.Parse(line);
  } catch (const EWNIPSyntaxError&) {
    // A line that does not parse is dropped and the link stays up; the next call reads the next
    // line.
    return;
  } catch (const EWNIPParseError&) {
    return;
  }
  HandleMessage(message);
}

void TBaseWheatNetConnection::HandleMessage(const TWNIPMessage& iMessage)
{
  if (iMessage.Target.Key != "SYS")
    return;
  std::string value;
  // The flag is set only when MODEL is present, as && stops before exchange otherwise; later
  // models on the same link are not published.
  if (iMessage.TryGetParameterValue("MODEL", value) && !fModelReceived.exchange(true))
    Publish("system/model", TParameterValue(value));
  if (iMessage.TryGetParameterValue("VERSION", value))
    Publish("system/version", TParameterValue(value));
  if (iMessage.TryGetParameterValue("AUTO", value))
    Publish("system/autoversion", TParameterValue(value));
}
