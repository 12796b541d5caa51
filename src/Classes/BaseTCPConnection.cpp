#include "Classes/BaseTCPConnection.h"

#include <algorithm>
#include <climits>

#include "Classes/Format.h"

namespace {

TLogLevel ToLogLevel(TTCPLogLevel iLevel)
{
  switch (iLevel) {
  case TTCPLogLevel::llInfo:
    return TLogLevel::llInfo;
  case TTCPLogLevel::llWarning:
    return TLogLevel::llWarning;
  case TTCPLogLevel::llError:
    break;
  }
  return TLogLevel::llError;
}

}  // namespace

// ---- TBaseTCPConnectionConfigData --------------------------------------------------------------

TBaseTCPConnectionConfigData::TBaseTCPConnectionConfigData(const TConnectionConfigDataClassConfig& iClassConfig,
                                                           int iDefaultPort)
  : TBaseParameterConnectionConfigData(iClassConfig), Port(iDefaultPort), fDefaultPort(iDefaultPort)
{
}

IPersistentObjectPtr TBaseTCPConnectionConfigData::GetConfig() const
{
  IPersistentObjectPtr config = TBaseParameterConnectionConfigData::GetConfig();
  config->SetString("Host", Host);
  config->SetNumber("Port", Port);
  return config;
}

void TBaseTCPConnectionConfigData::SetConfig(const IPersistentObjectPtr& iConfig)
{
  TBaseParameterConnectionConfigData::SetConfig(iConfig);
  Host = iConfig->FindString("Host", "");
  // A port outside the integer range is kept within it; the connect attempt reports it invalid.
  Port = FindInt(*iConfig, "Port", fDefaultPort);
}

std::vector<std::string_view> TBaseTCPConnectionConfigData::KeysBesideStaticParameters() const
{
  auto keys = TBaseParameterConnectionConfigData::KeysBesideStaticParameters();
  keys.insert(keys.end(), {"Host", "Port"});
  return keys;
}

// ---- TBaseTCPConnection ------------------------------------------------------------------------

TBaseTCPConnection::TBaseTCPConnection(const TConnectionContext& iContext, TBaseConnectionConfigData& iConfigData,
                                       std::unique_ptr<TBaseSimpleTCPClient> iClient)
  : TBaseParameterConnection(iContext, iConfigData, TConnectionSubState::cssNotConnected),
    fTCPConfigData(dynamic_cast<TBaseTCPConnectionConfigData&>(iConfigData)),
    fTCPClient(std::move(iClient))
{
  fTCPClient->SetThreadNamePostfix(Format("%s (%s)", fTCPConfigData.ID, fTCPConfigData.Description));
  fTCPClient->SetHost(fTCPConfigData.Host);
  fTCPClient->SetPort(fTCPConfigData.Port);
  fTCPClient->OnNewConnection = [this](TBaseSimpleTCPClient& iSender) {
    NewPeerLink();
    ClientNewConnection(iSender);
  };
  fTCPClient->OnDisconnect = [this](TBaseSimpleTCPClient& iSender) { ClientDisconnect(iSender); };
  fTCPClient->OnStateChange = [this](TBaseSimpleTCPClient&, TTCPConnectionState iState) { ClientStateChange(iState); };
  fTCPClient->OnLog = [this](TBaseSimpleTCPClient&, TTCPLogLevel iLevel, const std::string& iText) {
    ClientLog(iLevel, iText);
  };
}

void TBaseTCPConnection::DoStart()
{
  TBaseParameterConnection::DoStart();
  fTCPClient->SetActive(true);
}

void TBaseTCPConnection::DoInterruptIO()
{
  TBaseParameterConnection::DoInterruptIO();
  fTCPClient->SwitchOff();
}

void TBaseTCPConnection::DoStop()
{
  fTCPClient->SetActive(false);
  TBaseParameterConnection::DoStop();
}

void TBaseTCPConnection::ClientStateChange(TTCPConnectionState iState)
{
  SetState(iState == TTCPConnectionState::csConnected ? TConnectionSubState::cssConnected
                                                      : TConnectionSubState::cssNotConnected);
}

void TBaseTCPConnection::ClientLog(TTCPLogLevel iLevel, const std::string& iText)
{
  Log(ToLogLevel(iLevel), iText);
}

// ---- the three bases ---------------------------------------------------------------------------

TBaseSyncTCPConnection::TBaseSyncTCPConnection(const TConnectionContext& iContext,
                                               TBaseConnectionConfigData& iConfigData)
  : TBaseSyncTCPConnection(iContext, iConfigData, new TSimpleSyncTCPClient())
{
}

TBaseSyncTCPConnection::TBaseSyncTCPConnection(const TConnectionContext& iContext,
                                               TBaseConnectionConfigData& iConfigData, TSimpleSyncTCPClient* iClient)
  : TBaseTCPConnection(iContext, iConfigData, std::unique_ptr<TBaseSimpleTCPClient>(iClient)), fSyncTCPClient(*iClient)
{
}

TBaseAsyncTCPConnection::TBaseAsyncTCPConnection(const TConnectionContext& iContext,
                                                 TBaseConnectionConfigData& iConfigData)
  : TBaseAsyncTCPConnection(iContext, iConfigData, new TSimpleAsyncTCPClient())
{
}

TBaseAsyncTCPConnection::TBaseAsyncTCPConnection(const TConnectionContext& iContext,
                                                 TBaseConnectionConfigData& iConfigData, TSimpleAsyncTCPClient* iClient)
  : TBaseTCPConnection(iContext, iConfigData, std::unique_ptr<TBaseSimpleTCPClient>(iClient)), fAsyncTCPClient(*iClient)
{
  fAsyncTCPClient.OnReceive = [this](TBaseSimpleTCPClient& iSender) { ClientReceive(iSender); };
}

TBaseBufferedAsyncTCPConnection::TBaseBufferedAsyncTCPConnection(const TConnectionContext& iContext,
                                                                 TBaseConnectionConfigData& iConfigData)
  : TBaseBufferedAsyncTCPConnection(iContext, iConfigData, new TSimpleBufferedAsyncTCPClient())
{
}

TBaseBufferedAsyncTCPConnection::TBaseBufferedAsyncTCPConnection(const TConnectionContext& iContext,
                                                                 TBaseConnectionConfigData& iConfigData,
                                                                 TSimpleBufferedAsyncTCPClient* iClient)
  : TBaseTCPConnection(iContext, iConfigData, std::unique_ptr<TBaseSimpleTCPClient>(iClient)), fAsyncTCPClient(*iClient)
{
  fAsyncTCPClient.OnData = [this](TBaseSimpleTCPClient& iSender, const std::vector<uint8_t>& iData) {
    ClientData(iSender, iData);
  };
  fAsyncTCPClient.OnDataString = [this](TBaseSimpleTCPClient& iSender, const std::string& iData) {
    ClientDataString(iSender, iData);
  };
}
