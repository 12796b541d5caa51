#pragma once

#include "Classes/BaseConnection.h"
#include "Classes/EngineConfigFile.h"
#include "Classes/GlobalTypes.h"
#include "Classes/PersistentStorageInterface.h"
#include "Classes/StaticParameterTable.h"
#include "Classes/TypeRegistry.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TBaseParameterConnectionConfigData;
class TParameterCache;
class TSimpleMQBus;
class TSimpleMQThreadReceiver;

// One configured connection as the engine keeps it.
class TEngineConnectionInfo {
public:
  TConnectionInfo Info;  // taken from Config
  bool Enabled = false;  // whether the connection shall run; "Enabled" in the file
  TConnectionState State = TConnectionState::csStopped;
  std::string ErrorMessage;  // of the last failed start
  // The stored configuration: the file's element as read ("Enabled" included), or a clone of what
  // the operator gave.
  IPersistentObjectPtr Config;
  // Only while the connection runs; the connection refers to its configuration data.
  std::unique_ptr<TBaseConnectionConfigData> ActiveConfigData;
  std::unique_ptr<TBaseConnection> ActiveConnection;
  // The cache holds the list the load gave and nothing has run since: the first start needs no
  // refresh of its own.
  bool StaticParametersFromLoad = false;

  explicit TEngineConnectionInfo(IPersistentObjectPtr iConfig);
  ~TEngineConnectionInfo();
  TEngineConnectionInfo(const TEngineConnectionInfo&) = delete;
  TEngineConnectionInfo& operator=(const TEngineConnectionInfo&) = delete;

  // Stops and frees the connection object, then its configuration data.
  void FreeActiveConnection();
  bool TryGetConnectionTypeInfo(TConnectionTypeInfo& oInfo) const;
};

// The one object through which the operator interface sees and changes the configured connections.
// It owns the message bus, the parameter cache and a record per connection, loads the
// configuration file when created and saves it after every change, starts and stops connections,
// publishes every change of a connection's state as a TConnectionStateMessage and logs what it
// does as TLogMessages on the bus.
//
// The engine lives on the GUI thread (the main thread when headless): it is created, called and
// freed there only, and takes no locks. Operations that take an ID fail with "Item not found" for
// an ID that is not configured; a failing save raises to the caller, and the change made in memory
// stays.
class TEngine {
public:
  using TClock = TEngineConfigFile::TClock;
  using TLoadErrorEvent = TEngineConfigFile::TLoadErrorEvent;

  // Creates the bus and the parameter cache and loads the configuration file of iDataFolder. A
  // configuration that cannot be loaded is shown through iOnLoadError (the GUI's message box);
  // without one it is logged. The clock dates the backups.
  explicit TEngine(const std::string& iDataFolder, TLoadErrorEvent iOnLoadError = nullptr, TClock iClock = Now);
  // Frees the connections (running ones are stopped), the parameter cache and the engine's
  // receiver, waits 500 ms and frees the bus. Every other receiver must be gone by then.
  ~TEngine();
  TEngine(const TEngine&) = delete;
  TEngine& operator=(const TEngine&) = delete;

  // Logs "Application starting" and builds the connection records from the file.
  void Initialize();
  // Starts every enabled connection.
  void StartEnabledConnections();
  // Logs "Application closing" and stops every running connection; the enabled flags stay, so
  // the same connections start at the next run.
  void Finalize();

  const TGlobalSettings& Settings() const { return fSettings; }
  void SetSettings(const TGlobalSettings& iValue);
  TSimpleMQBus& MessageBus() const { return *fMessageBus; }
  TParameterCache& ParameterCache() const { return *fParameterCache; }
  const std::string& ConfigFilename() const { return fConfigFile->ConfigFilename(); }

  // Every connection, sorted by ID in natural order.
  std::vector<TConnectionInfo> GetConnections() const;
  bool TryGetConnectionInfo(std::string_view iID, TConnectionInfo& oConnectionInfo) const;
  TConnectionInfo GetConnectionInfo(std::string_view iID) const;
  // SubState is the running connection's own; cssNotConnected when none runs.
  TConnectionStateInfo GetConnectionState(std::string_view iID) const;
  // A clone of the stored configuration.
  IPersistentObjectPtr GetConnectionConfig(std::string_view iID) const;

  // Adds a stopped, disabled connection under the "ID" of iConfig (which the caller has checked);
  // an ID present already fails with "Duplicates not allowed".
  TConnectionInfo AddConnection(const IPersistentObjectPtr& iConfig);
  void RemoveConnection(std::string_view iID);
  // Enables the connection (saving when that is a change) and starts it unless it runs. A failed
  // start is not raised: it puts the connection into csError with the message.
  void StartConnection(std::string_view iID);
  void StopConnection(std::string_view iID);
  // Replaces the stored configuration. A change in anything but "Location" and "Group" restarts an
  // enabled connection; the "ID" must stay the same.
  void SetConnectionConfig(std::string_view iID, const IPersistentObjectPtr& iNewConfig);

private:
  TEngineConnectionInfo& GetRecord(std::string_view iID) const;
  TEngineConnectionInfo& CreateConnectionInfo(const IPersistentObjectPtr& iConfig);
  // Protects the plain credentials of the record's configuration in place, once, when a save
  // writes it: neither loading nor starting asks the key store. Without a master key it raises
  // ECredentialError saying so and what to do, and the configuration keeps them plain in memory
  // only, for the next save to try again.
  void ProtectCredentials(TEngineConnectionInfo& ioRecord);
  // Lists the record's static parameters in the cache anew; the table listed, or nullptr where there is
  // none (not a parameter type, or the list failed).
  TStaticParameterTablePtr UpdateStaticParameters(const TEngineConnectionInfo& iRecord);
  // The shared table of the static parameters ioConfigData lists for the record's configuration.
  TStaticParameterTablePtr SharedStaticParameters(TBaseParameterConnectionConfigData& ioConfigData,
                                                  const TEngineConnectionInfo& iRecord);
  void DoStartConnection(TEngineConnectionInfo& ioRecord);
  void DoStopConnection(TEngineConnectionInfo& ioRecord);
  void SetConnectionState(TEngineConnectionInfo& ioRecord, TConnectionState iState);
  void Log(TLogLevel iLevel, const std::string& iOrigin, std::string iText);
  void SaveConfig();

  std::map<std::string, std::unique_ptr<TEngineConnectionInfo>, std::less<>> fConnections;
  std::unique_ptr<TSimpleMQBus> fMessageBus;
  std::unique_ptr<TParameterCache> fParameterCache;
  std::unique_ptr<TSimpleMQThreadReceiver> fMessageReceiver;  // publishes the state messages
  std::unique_ptr<TEngineConfigFile> fConfigFile;
  TGlobalSettings fSettings;
  TConnectionContext fConnectionContext;
};
