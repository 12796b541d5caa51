#pragma once

#include "Classes/IniFile.h"

#include <string>
#include <vector>

// Process-wide state fixed at start-up, before any window exists: the data folder and the
// settings file. InitializeGlobals runs once at start, FinalizeGlobals once at the end; in
// between, the data folder may be read from any thread, the settings file only on the GUI thread.

// The folder of the configuration file, its backups and the settings file; ends with "/".
const std::string& DataFolder();
// The settings file "Orvalix.ini" in the data folder, held in memory: read at start, changed
// only in memory, written at the points the program names.
TIniFile& IniFile();

// What the data folder is chosen from.
struct TDataFolderSources {
  std::string ProgramFile;             // full path of the program file
  std::string InstallPrefix;           // a program file below this folder counts as installed
  std::string UserDataFolder;          // the user's data folder (XDG)
  std::vector<std::string> Arguments;  // the command-line arguments after the program name
  std::string CurrentFolder;
};

// The prefix the program file is installed under: the one its installed layout starts from when
// its desktop entry lies there (so also a prefix given only at install time), else the configured one.
std::string InstallPrefixOf(const std::string& iProgramFile);

// The program's own folder; for an installed program the user's data folder plus
// "Tessaline/Orvaleth/". Each "-rootfolder" (exact case) followed by a path overrides it, the
// last one winning; a relative path counts from the current folder. Ends with "/".
std::string ChooseDataFolder(const TDataFolderSources& iSources);
// The sources of the running process.
TDataFolderSources ProcessDataFolderSources();

// Fixes the data folder, creates it with its parents and loads the settings file. Nothing here
// stops the start: a folder that cannot be created or a settings file that cannot be read is
// reported on stderr, and the document then starts empty.
void InitializeGlobals(const TDataFolderSources& iSources = ProcessDataFolderSources());
// Writes the settings file. A settings file that could not be read at start is left as it is,
// so that nothing the user had is lost, and an empty document makes no new file; a failure to
// write is reported on stderr.
void SaveIniFile();
// At the end of the process: writes the settings file once more and clears the data folder.
void FinalizeGlobals();
