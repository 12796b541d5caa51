#include "Classes/Engine.h"

#include "Classes/BaseParameterConnection.h"
#include "Classes/Format.h"
#include "Classes/ParameterCache.h"
#include "Classes/ProtectedCredential.h"
#include "Classes/SimpleMQBus.h"
#include "Classes/SimpleMQReceiver.h"
#include "Classes/Tools.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <stdexcept>
#include <thread>
#include <utility>

TEngineConnectionInfo::TEngineConnectionInfo(IPersistentObjectPtr iConfig)
  : Info(*iConfig), Config(std::move(iConfig))
{
}

TEngineConnectionInfo::~TEngineConnectionInfo()
{
  FreeActiveConnection();
}

void TEngineConnectionInfo::FreeActiveConnection()
{
  // Stopped before it is freed, so that none of its threads meets a half-destroyed object.
  if (ActiveConnection)
    ActiveConnection->Stop();
  ActiveConnection.reset();
  ActiveConfigData.reset();
}

bool TEngineConnectionInfo::TryGetConnectionTypeInfo(TConnectionTypeInfo& oInfo) const
{
  return TConnectionTypeRegistry::TryGetConnectionTypeInfo(Info.ConnectionType, oInfo);
}

namespace {

IPersistentObjectPtr CloneObject(const IPersistentObjectPtr& iObject)
{
  return iObject->Clone()->AsObject();
}

// The configuration as far as it matters to a running connection.
IPersistentObjectPtr WithoutPlacement(const IPersistentObjectPtr& iConfig)
{
  IPersistentObjectPtr result = CloneObject(iConfig);
  result->DeleteValue("Location");
  result->DeleteValue("Group");
  return result;
}

// What a connection's static parameters are built from: its configuration, as JSON text, without
// the keys that never change them ("Enabled" is the engine's own).
std::string StaticParametersKey(const TBaseParameterConnectionConfigData& iConfigData,
                                const IPersistentObjectPtr& iConfig)
{
  const IPersistentObjectPtr config = CloneObject(iConfig);
  config->DeleteValue("Enabled");
  for (const std::string_view key : iConfigData.KeysBesideStaticParameters())
    config->DeleteValue(key);
  return config->AsJSon(false, false);
}

}  // namespace

TEngine::TEngine(const std::string& iDataFolder, TLoadErrorEvent iOnLoadError, TClock iClock)
  : fMessageBus(std::make_unique<TSimpleMQBus>()),
    fParameterCache(std::make_unique<TParameterCache>(*fMessageBus)),
    fMessageReceiver(std::make_unique<TSimpleMQThreadReceiver>(*fMessageBus))
{
  if (!iOnLoadError)
    iOnLoadError = [this](const std::string& iMessage) { Log(TLogLevel::llError, "", iMessage); };
  fConfigFile = std::make_unique<TEngineConfigFile>(
      iDataFolder, std::move(iClock), iOnLoadError,
      [this](TLogLevel iLevel, const std::string& iText) { Log(iLevel, "", iText); });
  fSettings.SetConfig(fConfigFile->LoadedSettings());
  fConnectionContext.MessageBus = fMessageBus.get();
  fConnectionContext.ParameterCache = fParameterCache.get();
  SetCredentialKeyLog([this](const std::string& iText) { Log(TLogLevel::llWarning, "", iText); });
}

TEngine::~TEngine()
{
  SetCredentialKeyLog(nullptr);
  fConnections.clear();
  fParameterCache.reset();
  fMessageReceiver.reset();
  // Gives the dispatch thread time to hand out what was published last.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  fMessageBus.reset();
}

void TEngine::Initialize()
{
  Log(TLogLevel::llInfo, "", "Application starting");
  const IPersistentArrayPtr elements = fConfigFile->LoadedConnections();
  for (int i = 0; i < elements->GetCount(); ++i) {
    const IPersistentStoragePtr element = elements->GetItem(i);
    TEngineConnectionInfo* record = nullptr;
    try {
      record = &CreateConnectionInfo(element->AsObject());
      record->Enabled = record->Config->FindBoolean("Enabled", true);
      UpdateStaticParameters(*record);
      record->StaticParametersFromLoad = true;
    } catch (const std::exception& e) {
      Log(TLogLevel::llError, "", Format("Error loading connection: %s", e.what()));
      if (!record)
        fConfigFile->ConnectionNotLoaded();
    }
  }
}

TEngineConnectionInfo& TEngine::CreateConnectionInfo(const IPersistentObjectPtr& iConfig)
{
  const std::string id = iConfig->FindString("ID", "");
  if (id.empty())
    throw std::runtime_error("ID must not be empty");
  if (fConnections.contains(id))
    throw std::runtime_error(Format("A connection with ID %s already exists.", id));
  return *fConnections.emplace(id, std::make_unique<TEngineConnectionInfo>(CloneObject(iConfig))).first->second;
}

void TEngine::StartEnabledConnections()
{
  for (auto& [id, record] : fConnections)
    if (record->Enabled && record->State != TConnectionState::csRunning)
      DoStartConnection(*record);
}

void TEngine::Finalize()
{
  Log(TLogLevel::llInfo, "", "Application closing");
  for (auto& [id, record] : fConnections)
    if (record->State == TConnectionState::csRunning)
      DoStopConnection(*record);
}

void TEngine::SetSettings(const TGlobalSettings& iValue)
{
  fSettings = iValue;
  SaveConfig();
}

std::vector<TConnectionInfo> TEngine::GetConnections() const
{
  std::vector<TConnectionInfo> result;
  result.reserve(fConnections.size());
  for (const auto& [id, record] : fConnections)
    result.push_back(record->Info);
  std::sort(result.begin(), result.end(),
            [](const TConnectionInfo& a, const TConnectionInfo& b) { return LessNatural(a.ID, b.ID); });
  return result;
}

bool TEngine::TryGetConnectionInfo(std::string_view iID, TConnectionInfo& oConnectionInfo) const
{
  const auto found = fConnections.find(iID);
  if (found == fConnections.end())
    return false;
  oConnectionInfo = found->second->Info;
  return true;
}

TConnectionInfo TEngine::GetConnectionInfo(std::string_view iID) const
{
  return GetRecord(iID).Info;
}

TConnectionStateInfo TEngine::GetConnectionState(std::string_view iID) const
{
  const TEngineConnectionInfo& record = GetRecord(iID);
  TConnectionStateInfo result;
  result.IsEnabled = record.Enabled;
  result.State = record.State;
  result.SubState = record.ActiveConnection ? record.ActiveConnection->State() : TConnectionSubState::cssNotConnected;
  result.ErrorMessage = record.ErrorMessage;
  return result;
}

IPersistentObjectPtr TEngine::GetConnectionConfig(std::string_view iID) const
{
  return CloneObject(GetRecord(iID).Config);
}

TConnectionInfo TEngine::AddConnection(const IPersistentObjectPtr& iConfig)
{
  const std::string id = iConfig->FindString("ID", "");
  if (fConnections.contains(id))
    throw std::runtime_error("Duplicates not allowed");
  TEngineConnectionInfo& record =
      *fConnections.emplace(id, std::make_unique<TEngineConnectionInfo>(CloneObject(iConfig))).first->second;
  UpdateStaticParameters(record);
  SaveConfig();
  return record.Info;
}

void TEngine::RemoveConnection(std::string_view iID)
{
  if (GetRecord(iID).Enabled)
    StopConnection(iID);
  fConnections.erase(fConnections.find(iID));
  SaveConfig();
}

void TEngine::StartConnection(std::string_view iID)
{
  TEngineConnectionInfo& record = GetRecord(iID);
  if (!record.Enabled) {
    record.Enabled = true;
    SaveConfig();
  }
  if (record.State != TConnectionState::csRunning)
    DoStartConnection(record);
}

void TEngine::StopConnection(std::string_view iID)
{
  TEngineConnectionInfo& record = GetRecord(iID);
  if (record.State == TConnectionState::csRunning) {
    DoStopConnection(record);
  } else {
    SetConnectionState(record, TConnectionState::csStopped);
    record.ErrorMessage.clear();
  }
  record.Enabled = false;
  SaveConfig();
}

void TEngine::SetConnectionConfig(std::string_view iID, const IPersistentObjectPtr& iNewConfig)
{
  Log(TLogLevel::llInfo, "", Format("Received new configuration for connection %s", iID));
  TEngineConnectionInfo& record = GetRecord(iID);
  IPersistentObjectPtr newConfig = CloneObject(iNewConfig);
  const std::string newID = newConfig->FindString("ID", "");
  if (newID != record.Info.ID)
    throw std::runtime_error(
        Format("The new configuration of connection %s carries another ID: %s", record.Info.ID, newID));

  // "Enabled" counts too: an element read from the file holds it, a dialog's configuration does not.
  const bool changed = !WithoutPlacement(record.Config)->Equals(*WithoutPlacement(newConfig));
  const bool restart = record.Enabled && changed;
  if (restart && record.State == TConnectionState::csRunning)
    DoStopConnection(record);
  record.Config = std::move(newConfig);
  record.Info = TConnectionInfo(*record.Config);
  record.StaticParametersFromLoad = false;
  if (restart)
    DoStartConnection(record);
  else if (changed)
    UpdateStaticParameters(record);
  SaveConfig();
}

void TEngine::ProtectCredentials(TEngineConnectionInfo& ioRecord)
{
  TConnectionTypeInfo type;
  if (!ioRecord.TryGetConnectionTypeInfo(type))
    return;
  try {
    type.ConfigDataClass()->ProtectCredentials(*ioRecord.Config);
  } catch (const ECredentialError& e) {
    throw ECredentialError(Format(
        "The configuration was not saved: the credentials of connection %s cannot be protected. %s. Let the key store "
        "answer (the keyring of the Secret Service running and unlocked, or the credential key file readable by you "
        "alone), then save again; until then the change is kept only while the program runs.",
        ioRecord.Info.ID, e.what()));
  }
}

TEngineConnectionInfo& TEngine::GetRecord(std::string_view iID) const
{
  const auto found = fConnections.find(iID);
  if (found == fConnections.end())
    throw std::runtime_error("Item not found");
  return *found->second;
}

TStaticParameterTablePtr TEngine::UpdateStaticParameters(const TEngineConnectionInfo& iRecord)
{
  // A connection's list is a help to the windows, never a reason to fail: errors pass silently.
  try {
    fParameterCache->RemoveConnection(iRecord.Info.ID);
    TConnectionTypeInfo type;
    if (!iRecord.TryGetConnectionTypeInfo(type))
      return nullptr;
    const std::unique_ptr<TBaseConnectionConfigData> configData = type.ConfigDataClass();
    auto* parameterConfigData = dynamic_cast<TBaseParameterConnectionConfigData*>(configData.get());
    if (!parameterConfigData)
      return nullptr;
    TStaticParameterTablePtr table = SharedStaticParameters(*parameterConfigData, iRecord);
    fParameterCache->SetStaticParameters(iRecord.Info.ID, table);
    return table;
  } catch (const std::exception&) {
    return nullptr;
  }
}

TStaticParameterTablePtr TEngine::SharedStaticParameters(TBaseParameterConnectionConfigData& ioConfigData,
                                                         const TEngineConnectionInfo& iRecord)
{
  // Connections configured alike but for their identity and link list their parameters once.
  return fParameterCache->ShareStaticParameters(StaticParametersKey(ioConfigData, iRecord.Config), [&] {
    ioConfigData.SetConfig(iRecord.Config);
    return ioConfigData.EnumerateParameters();
  });
}

void TEngine::DoStartConnection(TEngineConnectionInfo& ioRecord)
{
  const std::string& id = ioRecord.Info.ID;
  const bool listFromLoad = std::exchange(ioRecord.StaticParametersFromLoad, false);
  try {
    TConnectionTypeInfo type;
    if (!ioRecord.TryGetConnectionTypeInfo(type))
      throw EConnectionError(Format("Unsupported connection type: %s", ioRecord.Info.ConnectionType));
    ioRecord.ActiveConfigData = type.ConfigDataClass();
    ioRecord.ActiveConfigData->SetConfig(ioRecord.Config);
    const TStaticParameterTablePtr listed = listFromLoad ? nullptr : UpdateStaticParameters(ioRecord);
    // The connection holds its static paths in the table the cache has, not in a list of its own.
    if (auto* parameterConfigData = dynamic_cast<TBaseParameterConnectionConfigData*>(ioRecord.ActiveConfigData.get()))
      parameterConfigData->StaticParameters = listed ? listed : SharedStaticParameters(*parameterConfigData, ioRecord);
    ioRecord.ActiveConnection = type.ConnectionClass(fConnectionContext, *ioRecord.ActiveConfigData);
    ioRecord.ActiveConnection->Start();
    ioRecord.ErrorMessage.clear();
    SetConnectionState(ioRecord, TConnectionState::csRunning);
    Log(TLogLevel::llInfo, id, "Connection started");
  } catch (const std::exception& e) {
    ioRecord.ErrorMessage = e.what();
    SetConnectionState(ioRecord, TConnectionState::csError);
    ioRecord.FreeActiveConnection();
    Log(TLogLevel::llError, id, Format("Error starting connection: %s", e.what()));
  }
}

void TEngine::DoStopConnection(TEngineConnectionInfo& ioRecord)
{
  ioRecord.FreeActiveConnection();
  ioRecord.ErrorMessage.clear();
  SetConnectionState(ioRecord, TConnectionState::csStopped);
  Log(TLogLevel::llInfo, ioRecord.Info.ID, "Connection stopped");
}

void TEngine::SetConnectionState(TEngineConnectionInfo& ioRecord, TConnectionState iState)
{
  if (ioRecord.State == iState)
    return;
  ioRecord.State = iState;
  fMessageReceiver->PublishData(TConnectionStateMessage(ioRecord.Info.ID, iState));
}

void TEngine::Log(TLogLevel iLevel, const std::string& iOrigin, std::string iText)
{
  fMessageBus->PublishData(TGUID(), TLogMessage(iLevel, iOrigin, std::move(iText)));
}

void TEngine::SaveConfig()
{
  std::vector<TEngineConnectionInfo*> records;
  records.reserve(fConnections.size());
  for (const auto& [id, record] : fConnections)
    records.push_back(record.get());
  std::sort(records.begin(), records.end(), [](const TEngineConnectionInfo* a, const TEngineConnectionInfo* b) {
    return LessNatural(a->Info.ID, b->Info.ID);
  });
  // Every credential is protected before anything is written, or nothing is.
  for (TEngineConnectionInfo* record : records)
    ProtectCredentials(*record);

  std::vector<IPersistentObjectPtr> elements;
  elements.reserve(records.size());
  for (const TEngineConnectionInfo* record : records)
    elements.push_back(CloneObject(record->Config)->SetBoolean("Enabled", record->Enabled));
  fConfigFile->Save(fSettings.GetConfig(), elements);
}
