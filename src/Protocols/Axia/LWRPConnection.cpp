#include "Protocols/Axia/LWRPConnection.h"

#include "Classes/FloatConvert.h"
#include "Classes/Format.h"
#include "Protocols/Axia/LWRPLine.h"
#include "Protocols/Axia/LWRPSetRequests.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <exception>

namespace {

// A level in dB as the node takes it: tenths of a dB, truncated toward zero.
int64_t LevelTenths(double iLevel)
{
  return TruncateToInt64(iLevel * 10);
}

}  // namespace

std::vector<std::string> LWRPConnectLines(const TLWRPConnectionConfigData& iConfig, const std::string& iPassword)
{
  std::vector<std::string> lines = {"LOGIN " + iPassword, "VER"};
  if (iConfig.SourceCount > 0)
    lines.insert(lines.end(), {"SRC", "STAT SRC"});
  if (iConfig.DestinationCount > 0)
    lines.insert(lines.end(), {"DST", "STAT DST"});
  if (iConfig.GPICount > 0)
    lines.push_back("ADD GPI");
  if (iConfig.GPOCount > 0)
    lines.push_back("ADD GPO");
  if (iConfig.MixpointCount > 0)
    lines.push_back("MIX");
  if (iConfig.InputCount > 0)
    lines.push_back("STAT ICH");
  for (const auto& [type, command] : {std::pair{TLevelDetectType::ldtInput, "ICH"},
                                      std::pair{TLevelDetectType::ldtOutput, "OCH"}})
    for (int channel = 1; channel <= LWRPLevelChannelCount; ++channel)
      if (const TLWRPLevelConfig& level = iConfig.LevelDetectConfig[LevelDetectIndex(type, channel)]; level.Enabled)
        lines.push_back(Format("LVL %s %d CLIP.LEVEL:%d CLIP.TIME:%d LOW.LEVEL:%d LOW.TIME:%d", command, channel,
                               LevelTenths(level.ClipLevel), level.ClipDuration, LevelTenths(level.SilenceLevel),
                               level.SilenceDuration));
  return lines;
}

TLWRPConnection::TLWRPConnection(const TConnectionContext& iContext, TBaseConnectionConfigData& iConfigData,
                                 const TLWRPTimings& iTimings)
  : TBaseAsyncTCPConnection(iContext, iConfigData),
    fLWRPConfigData(dynamic_cast<const TLWRPConnectionConfigData&>(iConfigData)),
    fTimings(iTimings),
    fPassword(fLWRPConfigData.Password, "Password"),
    fLineHandler(fLWRPConfigData)
{
}

TLWRPConnection::~TLWRPConnection()
{
  // No client thread may call into the members below while they go.
  TCPClient().SetActive(false);
}

void TLWRPConnection::WriteLine(const std::string& iLine)
{
  TCPClient().LockedWriteLn(iLine);
}

void TLWRPConnection::ClientNewConnection(TBaseSimpleTCPClient& iSender)
{
  TBaseAsyncTCPConnection::ClientNewConnection(iSender);
  // A password that cannot be unprotected, or one that would start another line, is never sent:
  // the client logs why, as it logs a link that dropped at once, and no timer runs for the link.
  const std::string password = fPassword.Reveal();
  if (HasLWRPControlCharacter(password))
    throw EConnectionError("The password holds a control character");
  for (const std::string& line : LWRPConnectLines(fLWRPConfigData, password))
    WriteLine(line);
  // An interval of 0 or less would poll without pause: polling is off then.
  if (!fLWRPConfigData.FPSTATEnabled || fLWRPConfigData.FPSTATInterval <= 0)
    return;
  const int64_t interval = int64_t{fLWRPConfigData.FPSTATInterval} * fTimings.FPSTATUnit;
  fFPSTATTimer = std::make_unique<TSimpleTimer>(
      static_cast<int32_t>(std::min<int64_t>(interval, INT32_MAX)),
      [this] {
        try {
          WriteLine("FPSTAT");
        } catch (const std::exception&) {
          // The link just dropped: the connect thread is about to free this timer.
        }
      },
      "FPSTATTimer " + ConnectionID());
}

void TLWRPConnection::ClientDisconnect(TBaseSimpleTCPClient& iSender)
{
  TBaseAsyncTCPConnection::ClientDisconnect(iSender);
  fFPSTATTimer.reset();
}

void TLWRPConnection::ClientReceive(TBaseSimpleTCPClient& iSender)
{
  const std::string line = iSender.ReadLnWithTimeout();
  TPublishBatch batch(*this);  // a level line reports every channel
  fLineHandler.HandleLine(line, [this](const std::string& iParameter, const TParameterValue& iValue) {
    UpdateParameter(iParameter, iValue, false);
  });
}

void TLWRPConnection::DoSetParameter(TSetParameterInfo& ioInfo)
{
  TBaseAsyncTCPConnection::DoSetParameter(ioInfo);
  SetLWRPParameter(fLWRPConfigData, ioInfo, [this](const std::string& iLine) { WriteLine(iLine); });
}
