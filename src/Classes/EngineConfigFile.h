#pragma once

#include "Classes/DateTime.h"
#include "Classes/LogLevel.h"
#include "Classes/PersistentStorageInterface.h"

#include <functional>
#include <string>
#include <vector>

// The engine's configuration file: {"Settings": {...}, "Connections": [...]} in the data folder,
// with a time-stamped copy in the folder "backup" at most once an hour. The loaded tree is kept
// for the whole run and written again at every save with only "Settings" and "Connections"
// replaced, so top-level keys the program does not know survive.
//
// A save writes the connections the engine holds and nothing else: a connection element the engine
// could not load (an empty or duplicate ID, not an object) is dropped at the next save, so a stale
// duplicate never comes back once the connection it duplicated is removed. Nothing the user wrote
// is lost even so: a file that could not be loaded, whose "Connections" is not an array, or that
// held such an element is copied aside, its name plus ".unreadable-" and the date-time, before the
// first save replaces it.
//
// Used on the GUI thread only.
class TEngineConfigFile {
public:
  using TClock = std::function<TDateTime()>;
  // Reports a load failure with its whole text, "Error loading configuration from %s: %s".
  using TLoadErrorEvent = std::function<void(const std::string& iMessage)>;
  using TLogEvent = std::function<void(TLogLevel iLevel, const std::string& iText)>;

  // Chooses the file in iDataFolder ("config-zuvo.json" when present, else "config.json") and loads
  // it. A load failure is reported through iOnLoadError and leaves an empty configuration.
  TEngineConfigFile(const std::string& iDataFolder, TClock iClock, const TLoadErrorEvent& iOnLoadError,
                    TLogEvent iOnLog);

  const std::string& ConfigFilename() const { return fConfigFilename; }
  const std::string& ConfigBackupFolder() const { return fConfigBackupFolder; }
  TDateTime LastConfigBackup() const { return fLastConfigBackup; }

  // The loaded "Settings" (an empty object when missing) and "Connections" (an empty array when
  // missing or not an array).
  IPersistentObjectPtr LoadedSettings() const;
  IPersistentArrayPtr LoadedConnections() const;

  // Reports an element of LoadedConnections that the engine could not take: the file is copied
  // aside before the first save drops the element.
  void ConnectionNotLoaded();

  // Writes iSettings and iConnections (in the order given) as the configuration: the backup when
  // an hour has passed since the last one was tried, then the file itself. A backup that fails is
  // logged as an error and the save goes on; a failure to write the file raises.
  void Save(const IPersistentObjectPtr& iSettings, const std::vector<IPersistentObjectPtr>& iConnections);

private:
  void LoadFromFile(const TLoadErrorEvent& iOnLoadError);
  void CopyUnreadableAside(TDateTime iNow);
  void WriteBackup(TDateTime iNow);

  const TClock fClock;
  const TLogEvent fOnLog;
  std::string fConfigFilename;
  std::string fConfigBackupFolder;
  IPersistentObjectPtr fConfigTree;
  TDateTime fLastConfigBackup;
  // Why the file on disk holds what a save would not write again; empty when it holds nothing more.
  std::string fPreserveReason;
};

// "yyyymmddhhnnss": year, month, day, hour, minute and second, each zero-padded.
std::string DateTimeToFileStamp(TDateTime iValue);
