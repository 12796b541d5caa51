#include "Classes/Globals.h"

#include "Classes/PlatformIntf.h"
#include "Version.h"

#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr char SettingsFileName[] = "Orvalix.ini";
constexpr char InstalledDataSubfolder[] = "Tessaline/Orvaleth/";
constexpr char RootFolderSwitch[] = "-rootfolder";

struct TGlobals {
  std::string DataFolder;
  TIniFile IniFile;
  bool IniFileWritable = true;  // false when a present file could not be read
};

TGlobals& Globals()
{
  static TGlobals globals;
  return globals;
}

std::string WithTrailingDelimiter(std::string iFolder)
{
  if (iFolder.empty() || iFolder.back() != '/')
    iFolder += '/';
  return iFolder;
}

bool IsBelow(const fs::path& iFile, const fs::path& iFolder)
{
  const fs::path folder = iFolder.lexically_normal();
  const fs::path relative = iFile.lexically_normal().lexically_relative(folder);
  return !folder.empty() && !relative.empty() && *relative.begin() != "..";
}

}  // namespace

const std::string& DataFolder()
{
  return Globals().DataFolder;
}

TIniFile& IniFile()
{
  return Globals().IniFile;
}

std::string ChooseDataFolder(const TDataFolderSources& iSources)
{
  // Without a known program file the user's data folder is the one that surely suits.
  const bool installed = iSources.ProgramFile.empty() || IsBelow(iSources.ProgramFile, iSources.InstallPrefix);
  std::string folder = installed
                           ? WithTrailingDelimiter(iSources.UserDataFolder) + InstalledDataSubfolder
                           : WithTrailingDelimiter(fs::path(iSources.ProgramFile).parent_path().string());
  const auto& arguments = iSources.Arguments;
  for (size_t i = 0; i + 1 < arguments.size(); ++i)
    if (arguments[i] == RootFolderSwitch)
      folder = WithTrailingDelimiter((fs::path(iSources.CurrentFolder) / arguments[i + 1]).lexically_normal().string());
  return folder;
}

std::string InstallPrefixOf(const std::string& iProgramFile)
{
  const fs::path prefix = (fs::path(iProgramFile).parent_path() / Version::PrefixFromProgramFolder).lexically_normal();
  const fs::path desktopEntry =
      prefix / Version::DesktopEntriesFromPrefix / (std::string(Version::DesktopID) + ".desktop");
  std::error_code error;
  return fs::is_regular_file(desktopEntry, error) ? prefix.string() : Version::InstallPrefix;
}

TDataFolderSources ProcessDataFolderSources()
{
  TDataFolderSources sources;
  sources.ProgramFile = GetProgramFilePath();
  sources.InstallPrefix = InstallPrefixOf(sources.ProgramFile);
  sources.UserDataFolder = GetUserDataFolder();
  std::vector<std::string> arguments = GetProcessArguments();
  if (!arguments.empty())
    sources.Arguments.assign(arguments.begin() + 1, arguments.end());
  std::error_code error;
  sources.CurrentFolder = fs::current_path(error).string();
  return sources;
}

void InitializeGlobals(const TDataFolderSources& iSources)
{
  TGlobals& globals = Globals();
  globals.DataFolder = ChooseDataFolder(iSources);

  std::error_code error;
  fs::create_directories(globals.DataFolder, error);
  if (error)
    std::cerr << "Orvalix: cannot create the data folder \"" << globals.DataFolder << "\": " << error.message()
              << "\n";

  globals.IniFile = TIniFile(globals.DataFolder + SettingsFileName);
  globals.IniFileWritable = true;
  try {
    globals.IniFile.Load();
  } catch (const std::runtime_error& e) {
    globals.IniFileWritable = false;
    std::cerr << "Orvalix: the settings are not read and will not be saved. " << e.what() << "\n";
  }
}

void SaveIniFile()
{
  TGlobals& globals = Globals();
  if (!globals.IniFileWritable || globals.DataFolder.empty())
    return;
  // A run that stored nothing (a second start, which ends at once) leaves no empty settings file
  // in a new data folder.
  std::error_code error;
  if (globals.IniFile.GetText().empty() && !fs::exists(globals.IniFile.GetFileName(), error))
    return;
  try {
    globals.IniFile.UpdateFile();
  } catch (const std::runtime_error& e) {
    std::cerr << "Orvalix: the settings are not saved. " << e.what() << "\n";
  }
}

void FinalizeGlobals()
{
  SaveIniFile();
  TGlobals& globals = Globals();
  globals.IniFile = TIniFile();
  globals.DataFolder.clear();
}
