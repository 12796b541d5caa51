#include "Classes/EngineConfigFile.h"

#include "Classes/AtomicFile.h"
#include "Classes/Format.h"
#include "Classes/ReadFile.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <filesystem>
#include <utility>

namespace fs = std::filesystem;

namespace {

constexpr char cSettingsKey[] = "Settings";
constexpr char cConnectionsKey[] = "Connections";

// The data folder and a name, with exactly one delimiter between them.
std::string InFolder(const std::string& iFolder, const char* iName)
{
  return (fs::path(iFolder) / iName).string();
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
  const std::string alternative = InFolder(iDataFolder, "config-zuvo.json");
  std::error_code ignored;
  fConfigFilename = fs::exists(alternative, ignored) ? alternative : InFolder(iDataFolder, "config.json");
  fConfigBackupFolder = InFolder(iDataFolder, "backup") + "/";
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
    const std::string aside = fConfigFilename + ".unreadable-" + DateTimeToFileStamp(iNow);
    WriteFileAtomically(aside, ReadWholeFile(fConfigFilename), true);
    if (fOnLog)
      fOnLog(TLogLevel::llWarning,
             Format("The configuration file %s %s and was copied to %s", fConfigFilename, fPreserveReason, aside));
  }
  fPreserveReason.clear();
}

void TEngineConfigFile::WriteBackup(TDateTime iNow)
{
  fs::create_directories(fConfigBackupFolder);
  fConfigTree->Save(fConfigBackupFolder + "config." + DateTimeToFileStamp(iNow) + ".json", true);
  fLastConfigBackup = iNow;  // only a backup written counts
}
