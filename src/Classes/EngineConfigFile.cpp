#include "Classes/EngineConfigFile.h"

#include "Classes/AtomicFile.h"
#include "Classes/Format.h"
#include "Classes/ReadFile.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <filesystem>
#include <string_view>
#include <utility>

namespace fs = std::filesystem;

namespace {

constexpr char cSettingsKey[] = "Settings";
constexpr char cConnectionsKey[] = "Connections";

constexpr std::string_view cConfigName = "config.json";
constexpr std::string_view cAlternativeConfigName = "config-zuvo.json";
constexpr std::string_view cUnreadableInfix = ".unreadable-";

// The data folder and a name, with exactly one delimiter between them.
std::string InFolder(const std::string& iFolder, std::string_view iName)
{
  return (fs::path(iFolder) / iName).string();
}

// A configuration file in the data folder, or a copy of an unreadable one: its name,
// ".unreadable-" and the date-time.
bool IsConfigName(std::string_view iName)
{
  for (const std::string_view config : {cConfigName, cAlternativeConfigName})
    if (iName == config || (iName.starts_with(config) && iName.substr(config.size()).starts_with(cUnreadableInfix)))
      return true;
  return false;
}

// "config.yyyymmddhhnnss.json"
bool IsBackupName(std::string_view iName)
{
  constexpr std::string_view Prefix = "config.", Suffix = ".json";
  if (iName.size() != Prefix.size() + 14 + Suffix.size() || !iName.starts_with(Prefix) || !iName.ends_with(Suffix))
    return false;
  const std::string_view stamp = iName.substr(Prefix.size(), 14);
  return std::all_of(stamp.begin(), stamp.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A save killed half-way leaves its temporary file behind; only this program writes these names,
// and only the one instance that runs the engine. A configuration file reached through a link is
// written beside the link's target.
void RemoveStaleConfigTemporaryFiles(const std::string& iDataFolder, const std::string& iBackupFolder)
{
  RemoveStaleTemporaryFiles(iDataFolder, IsConfigName);
  RemoveStaleTemporaryFiles(iBackupFolder, IsBackupName);
  RemoveStaleTemporaryFiles(InFolder(iDataFolder, cConfigName));
  RemoveStaleTemporaryFiles(InFolder(iDataFolder, cAlternativeConfigName));
}

}  // namespace

std::string DateTimeToFileStamp(TDateTime iValue)
{
  std::string text = DateTimeToISO8601(false, false, iValue);  // "YYYY-MM-DDThh:mm:ss"
  std::erase_if(text, [](char c) { return c < '0' || c > '9'; });
  return text;
}

TEngineConfigFile::TEngineConfigFile(const std::string& iDataFolder, TClock iClock,
                                     const TLoadErrorEvent& iOnLoadError, TLogEvent iOnLog)
  : fClock(std::move(iClock)), fOnLog(std::move(iOnLog))
{
  const std::string alternative = InFolder(iDataFolder, cAlternativeConfigName);
  std::error_code ignored;
  fConfigFilename = fs::exists(alternative, ignored) ? alternative : InFolder(iDataFolder, cConfigName);
  fConfigBackupFolder = InFolder(iDataFolder, "backup") + "/";
  RemoveStaleConfigTemporaryFiles(iDataFolder, fConfigBackupFolder);
  LoadFromFile(iOnLoadError);
}

void TEngineConfigFile::LoadFromFile(const TLoadErrorEvent& iOnLoadError)
{
  fConfigTree = NewPersistentObject();
  std::error_code error;
  if (!fs::exists(fConfigFilename, error) && !error)
    return;  // a new configuration; a file that cannot even be looked at fails below
  try {
    fConfigTree = LoadPersistentFromFile(fConfigFilename)->AsObject();
  } catch (const std::exception& e) {
    fPreserveReason = "could not be read";
    if (iOnLoadError)
      iOnLoadError(Format("Error loading configuration from %s: %s", fConfigFilename, e.what()));
    return;
  }
  // A "Connections" of another kind cannot take the saved list; the file keeps what it held.
  IPersistentStoragePtr connections;
  if (fConfigTree->TryGetValue(cConnectionsKey, connections) && connections->GetType() != TPersistentType::ptArray)
    fPreserveReason = "could not be read";
}

IPersistentObjectPtr TEngineConfigFile::LoadedSettings() const
{
  IPersistentObjectPtr settings;
  return fConfigTree->FindObject(cSettingsKey, settings) ? settings : NewPersistentObject();
}

IPersistentArrayPtr TEngineConfigFile::LoadedConnections() const
{
  IPersistentArrayPtr connections;
  return fConfigTree->FindArray(cConnectionsKey, connections) ? connections : NewPersistentArray();
}

void TEngineConfigFile::ConnectionNotLoaded()
{
  if (fPreserveReason.empty())
    fPreserveReason = "held connections that could not be loaded";
}

void TEngineConfigFile::Save(const IPersistentObjectPtr& iSettings,
                             const std::vector<IPersistentObjectPtr>& iConnections)
{
  fConfigTree->SetObject(cSettingsKey, iSettings);
  const IPersistentArrayPtr connections = NewPersistentArray();
  for (const IPersistentObjectPtr& connection : iConnections)
    connections->Add(connection);
  fConfigTree->SetArray(cConnectionsKey, connections);

  const TDateTime now = fClock();
  if (!fPreserveReason.empty())
    CopyUnreadableAside(now);
  if (now - fLastConfigBackup >= std::chrono::hours(1))
    WriteBackup(now);
  fConfigTree->Save(fConfigFilename, true);
}

void TEngineConfigFile::CopyUnreadableAside(TDateTime iNow)
{
  // The file may have gone since the start, or be no file with content (a FIFO); then there is
  // nothing left to keep.
  std::error_code error;
  if (fs::is_regular_file(fConfigFilename, error) || error) {
    const std::string aside = fConfigFilename + std::string(cUnreadableInfix) + DateTimeToFileStamp(iNow);
    WriteFileAtomically(aside, ReadWholeFile(fConfigFilename), true);
    if (fOnLog)
      fOnLog(TLogLevel::llWarning,
             Format("The configuration file %s %s and was copied to %s", fConfigFilename, fPreserveReason, aside));
  }
  fPreserveReason.clear();
}

void TEngineConfigFile::WriteBackup(TDateTime iNow)
{
  // A failed try counts as a backup for the hour: the backup is a copy of what is saved, so its
  // failure holds back neither this save nor the next ones, and the log hears of it once an hour.
  fLastConfigBackup = iNow;
  const std::string backup = fConfigBackupFolder + "config." + DateTimeToFileStamp(iNow) + ".json";
  try {
    fs::create_directories(fConfigBackupFolder);
    fConfigTree->Save(backup, true);
  } catch (const std::exception& e) {
    if (fOnLog)
      fOnLog(TLogLevel::llError, Format("Error writing the configuration backup %s: %s", backup, e.what()));
  }
}
