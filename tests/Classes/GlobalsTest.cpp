#include "Classes/Globals.h"

#include "Classes/Clipboard.h"
#include "Fifo.h"
#include "TempFolder.h"
#include "Version.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

TDataFolderSources Sources(std::string iProgramFile, std::vector<std::string> iArguments = {})
{
  return {std::move(iProgramFile), "/usr/local", "/home/op/.local/share", std::move(iArguments), "/home/op/work"};
}

std::string Slurp(const std::filesystem::path& iPath)
{
  std::ifstream file(iPath, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

}  // namespace

TEST(Globals, DataFolderFollowsWhereTheProgramRuns)
{
  EXPECT_EQ(ChooseDataFolder(Sources("/opt/orvalix/bin/orvalix")), "/opt/orvalix/bin/");
  EXPECT_EQ(ChooseDataFolder(Sources("/usr/local/bin/orvalix")), "/home/op/.local/share/Tessaline/Orvaleth/");
  EXPECT_EQ(ChooseDataFolder(Sources("/usr/local/lib/../bin/orvalix")), "/home/op/.local/share/Tessaline/Orvaleth/");
  // A folder whose name only begins like the install prefix is not below it.
  EXPECT_EQ(ChooseDataFolder(Sources("/usr/localbuild/orvalix")), "/usr/localbuild/");
  EXPECT_EQ(ChooseDataFolder(Sources("")), "/home/op/.local/share/Tessaline/Orvaleth/");
}

// `cmake --install --prefix` may choose any prefix: the layout it leaves tells the program.
TEST(Globals, AProgramWhoseDesktopEntryIsInstalledBesideItKeepsItsDataInTheUsersFolder)
{
  TempFolder temp;
  const auto prefix = temp.Path() / "prefix";
  const auto program = prefix / "bin" / "orvalix";
  std::filesystem::create_directories(program.parent_path());
  std::ofstream(program).put('\0');
  const auto dataFolder = [&] {
    TDataFolderSources sources = Sources(program.string());
    sources.InstallPrefix = InstallPrefixOf(program.string());
    return ChooseDataFolder(sources);
  };
  EXPECT_EQ(InstallPrefixOf(program.string()), Version::InstallPrefix);
  EXPECT_EQ(dataFolder(), (prefix / "bin/").string());

  std::filesystem::create_directories(prefix / "share/applications");
  std::ofstream(prefix / "share/applications/com.tessaline.orvaleth.desktop") << "[Desktop Entry]\n";
  EXPECT_EQ(dataFolder(), "/home/op/.local/share/Tessaline/Orvaleth/");
}

TEST(Globals, RootFolderSwitch)
{
  const struct {
    std::vector<std::string> arguments;
    const char* folder;
  } cases[] = {
      {{"-rootfolder", "/srv/studio"}, "/srv/studio/"},
      {{"-rootfolder", "/srv/studio/"}, "/srv/studio/"},
      {{"-rootfolder", "data"}, "/home/op/work/data/"},
      {{"-rootfolder", "../data/./x"}, "/home/op/data/x/"},
      {{"-rootfolder", "/a", "-rootfolder", "/b"}, "/b/"},
      {{"-rootfolder", "-rootfolder", "/c"}, "/c/"},  // the value is itself tested as a switch
      {{"-rootfolder"}, "/opt/orvalix/"},             // the last argument is never a switch
      {{"/x", "-rootfolder"}, "/opt/orvalix/"},
      {{"-RootFolder", "/srv/studio"}, "/opt/orvalix/"},
      {{"--rootfolder", "/srv/studio"}, "/opt/orvalix/"},
      {{"-rootfolder", ""}, "/home/op/work/"},
      {{}, "/opt/orvalix/"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ChooseDataFolder(Sources("/opt/orvalix/orvalix", c.arguments)), c.folder)
        << testing::PrintToString(c.arguments);
}

TEST(Globals, StartAndEndKeepTheSettingsFile)
{
  TempFolder temp;
  const auto folder = temp.Path() / "new" / "nested";
  InitializeGlobals(Sources("/opt/orvalix/orvalix", {"-rootfolder", folder.string()}));
  EXPECT_EQ(DataFolder(), folder.string() + "/");
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  EXPECT_TRUE(IniFile().ReadSections().empty());

  IniFile().WriteInteger("MainForm", "ConnectionsWidth", 240);
  SaveIniFile();
  EXPECT_EQ(Slurp(folder / "Orvalix.ini"), "[MainForm]\nConnectionsWidth=240\n");
  IniFile().WriteBool("MainForm", "Maximized", true);
  FinalizeGlobals();
  EXPECT_EQ(DataFolder(), "");
  EXPECT_EQ(Slurp(folder / "Orvalix.ini"), "[MainForm]\nConnectionsWidth=240\nMaximized=1\n");

  // The next start reads it; a second instance writes it back unchanged.
  InitializeGlobals(Sources("/opt/orvalix/orvalix", {"-rootfolder", folder.string()}));
  EXPECT_EQ(IniFile().ReadInteger("MainForm", "ConnectionsWidth", 0), 240);
  FinalizeGlobals();
  EXPECT_EQ(Slurp(folder / "Orvalix.ini"), "[MainForm]\nConnectionsWidth=240\nMaximized=1\n");
}

// A second start ends at once, having stored nothing: it leaves no empty settings file behind.
TEST(Globals, ARunThatStoredNothingMakesNoSettingsFile)
{
  TempFolder temp;
  InitializeGlobals(Sources("/opt/orvalix/orvalix", {"-rootfolder", temp.Path().string()}));
  FinalizeGlobals();
  EXPECT_TRUE(std::filesystem::is_directory(temp.Path()));
  EXPECT_FALSE(std::filesystem::exists(temp.Path() / "Orvalix.ini"));
}

TEST(Globals, ASettingsFileThatCannotBeReadIsNotReplaced)
{
  TempFolder temp;
  std::filesystem::create_directory(temp.Path() / "Orvalix.ini");  // present, but no file to read
  std::ofstream(temp.Path() / "Orvalix.ini" / "keep") << "kept";
  InitializeGlobals(Sources("/opt/orvalix/orvalix", {"-rootfolder", temp.Path().string()}));
  EXPECT_TRUE(IniFile().ReadSections().empty());
  IniFile().WriteInteger("MainForm", "Left", 1);
  FinalizeGlobals();
  EXPECT_EQ(Slurp(temp.Path() / "Orvalix.ini" / "keep"), "kept");
}

TEST(Globals, ASettingsFileThatIsAFIFOIsUnreadableAndNeverBlocksTheStart)
{
  namespace fs = std::filesystem;
  for (const bool throughALink : {false, true}) {
    SCOPED_TRACE(throughALink ? "a link to a FIFO" : "a FIFO");
    TempFolder temp;
    const fs::path fifo = temp.Path() / (throughALink ? "elsewhere" : "Orvalix.ini");
    MakeFifo(fifo);
    if (throughALink)
      fs::create_symlink(fifo, temp.Path() / "Orvalix.ini");
    ASSERT_TRUE(EndsWithoutAWriter(
        fifo, [&] { InitializeGlobals(Sources("/opt/orvalix/orvalix", {"-rootfolder", temp.Path().string()})); }));
    EXPECT_TRUE(IniFile().ReadSections().empty());
    IniFile().WriteInteger("MainForm", "Left", 1);
    FinalizeGlobals();
    EXPECT_TRUE(fs::is_fifo(fifo));
  }
}

TEST(Globals, AFolderThatCannotBeCreatedStopsNothing)
{
  TempFolder temp;
  std::ofstream(temp.Path() / "file") << "x";
  InitializeGlobals(Sources("/opt/orvalix/orvalix", {"-rootfolder", (temp.Path() / "file" / "sub").string()}));
  EXPECT_EQ(DataFolder(), (temp.Path() / "file" / "sub").string() + "/");
  IniFile().WriteInteger("MainForm", "Left", 1);
  FinalizeGlobals();  // the write fails and is reported, nothing more
  EXPECT_EQ(Slurp(temp.Path() / "file"), "x");
}

TEST(Globals, ClipboardFormatName)
{
  EXPECT_STREQ(ParameterClipboardFormat, "Pellucor_Parameter");
}
