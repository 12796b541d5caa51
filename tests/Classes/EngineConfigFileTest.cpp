#include "Classes/EngineConfigFile.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Classes/AtomicFile.h"
#include "Classes/ReadFile.h"
#include "Classes/ConfigFileHelpers.h"
#include "FailureOf.h"
#include "Fifo.h"
#include "TempFolder.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

IPersistentObjectPtr Connection(const std::string& iID)
{
  return NewPersistentObject()->SetString("ID", iID)->SetString("Type", "Fake");
}

std::vector<std::string> FilesIn(const fs::path& iFolder)
{
  std::vector<std::string> names;
  if (fs::is_directory(iFolder))
    for (const auto& entry : fs::directory_iterator(iFolder))
      names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

mode_t ModeOf(const fs::path& iPath)
{
  struct stat info {};
  ::stat(iPath.c_str(), &info);
  return info.st_mode & 0777;
}

// A data folder, a clock the test sets (7 March 2026, 09:05:04.321 at first), and what the
// configuration file reports.
class TConfigFolder {
public:
  TConfigFolder() { TryEncodeDateTime(2026, 3, 7, 9, 5, 4, 321, fNow); }

  TEngineConfigFile Open()
  {
    return TEngineConfigFile(
        Folder.Path().string() + "/", [this] { return fNow; },
        [this](const std::string& iMessage) { LoadErrors.push_back(iMessage); },
        [this](TLogLevel, const std::string& iText) { Logs.push_back(iText); });
  }

  void Advance(std::chrono::milliseconds iStep) { fNow += iStep; }
  fs::path PathOf(const std::string& iName) const { return Folder.Path() / iName; }

  TempFolder Folder;
  std::vector<std::string> LoadErrors;
  std::vector<std::string> Logs;

private:
  TDateTime fNow;
};

void SaveWith(TEngineConfigFile& ioFile, const std::vector<IPersistentObjectPtr>& iConnections)
{
  ioFile.Save(NewPersistentObject(), iConnections);
}

}  // namespace

TEST(EngineConfigFileStamp, WritesEveryPartZeroPadded)
{
  TDateTime value;
  ASSERT_TRUE(TryEncodeDateTime(2026, 1, 2, 3, 4, 5, 999, value));
  EXPECT_EQ(DateTimeToFileStamp(value), "20260102030405");
}

TEST(EngineConfigFile, TheAlternativeFileWinsAndStaysChosenForTheRun)
{
  TConfigFolder data;
  const std::string mainContent = R"({"Connections": [{"ID": "main"}]})";
  WriteText(data.PathOf("config.json"), mainContent);
  WriteText(data.PathOf("config-zuvo.json"), R"({"Connections": [{"ID": "zuvo"}]})");
  TEngineConfigFile file = data.Open();
  EXPECT_EQ(file.ConfigFilename(), data.PathOf("config-zuvo.json").string());
  EXPECT_EQ(file.LoadedConnections()->GetItem(0)->AsObject()->FindString("ID", ""), "zuvo");

  fs::remove(data.PathOf("config-zuvo.json"));
  SaveWith(file, {Connection("saved")});
  EXPECT_EQ(ReadWholeFile(data.PathOf("config.json").string()), mainContent);
  EXPECT_EQ(SavedIDs(data.PathOf("config-zuvo.json")), std::vector<std::string>{"saved"});
}

TEST(EngineConfigFile, WithoutAFileTheConfigurationIsEmptyAndNothingIsWrittenUntilSaved)
{
  TConfigFolder data;
  TEngineConfigFile file = data.Open();
  EXPECT_EQ(file.ConfigFilename(), data.PathOf("config.json").string());
  EXPECT_EQ(file.ConfigBackupFolder(), data.PathOf("backup").string() + "/");
  EXPECT_EQ(file.LoadedConnections()->GetCount(), 0);
  EXPECT_EQ(file.LoadedSettings()->GetCount(), 0);
  EXPECT_TRUE(data.LoadErrors.empty());
  EXPECT_TRUE(FilesIn(data.Folder.Path()).empty());

  SaveWith(file, {Connection("a")});
  EXPECT_EQ(ModeOf(data.PathOf("config.json")), 0600u);
  EXPECT_TRUE(data.Logs.empty());
}

TEST(EngineConfigFile, AFileThatDoesNotLoadIsReportedOnceAndCopiedAsideBeforeTheFirstSave)
{
  struct Case {
    const char* Content;
    const char* Error;
  };
  const Case cases[] = {
      {R"([{"ID": "a"}])", "Interface not supported"},
      {"not JSON at all", "Not a valid JSON value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Content);
    TConfigFolder data;
    const fs::path path = data.PathOf("config.json");
    WriteText(path, c.Content);

    TEngineConfigFile file = data.Open();
    ASSERT_EQ(data.LoadErrors.size(), 1u);
    EXPECT_EQ(data.LoadErrors[0].rfind("Error loading configuration from " + path.string() + ": ", 0), 0u);
    EXPECT_NE(data.LoadErrors[0].find(c.Error), std::string::npos);
    EXPECT_EQ(file.LoadedConnections()->GetCount(), 0);
    EXPECT_EQ(ReadWholeFile(path.string()), c.Content);

    SaveWith(file, {Connection("new")});
    const fs::path aside = data.PathOf("config.json.unreadable-20260307090504");
    EXPECT_EQ(ReadWholeFile(aside.string()), c.Content);
    EXPECT_EQ(ModeOf(aside), 0600u);
    ASSERT_EQ(data.Logs.size(), 1u);
    EXPECT_NE(data.Logs[0].find(aside.string()), std::string::npos);
    EXPECT_EQ(SavedIDs(path), std::vector<std::string>{"new"});

    // Only the file as it was at the start is kept aside.
    data.Advance(1s);
    SaveWith(file, {});
    EXPECT_EQ(data.Logs.size(), 1u);
    EXPECT_EQ(FilesIn(data.Folder.Path()),
              (std::vector<std::string>{"backup", "config.json", "config.json.unreadable-20260307090504"}));
  }
}

TEST(EngineConfigFile, AFIFOInPlaceOfTheFileIsUnreadableAndNeverBlocksTheLoad)
{
  for (const bool throughALink : {false, true}) {
    SCOPED_TRACE(throughALink ? "a link to a FIFO" : "a FIFO");
    TConfigFolder data;
    const fs::path path = data.PathOf("config.json");
    const fs::path fifo = throughALink ? data.PathOf("elsewhere") : path;
    MakeFifo(fifo);
    if (throughALink)
      fs::create_symlink(fifo, path);

    std::optional<TEngineConfigFile> file;
    ASSERT_TRUE(EndsWithoutAWriter(fifo, [&] { file.emplace(data.Open()); }));
    ASSERT_EQ(data.LoadErrors.size(), 1u);
    EXPECT_EQ(data.LoadErrors[0], "Error loading configuration from " + path.string() + ": Cannot open file \"" +
                                      path.string() + "\". Not a regular file");
    EXPECT_EQ(file->LoadedConnections()->GetCount(), 0);

    // A FIFO holds nothing to copy aside. The save replaces one in the data folder, but never
    // writes through a link to one: a link may lead to a device.
    if (throughALink) {
      EXPECT_EQ(FailureOf([&] { SaveWith(*file, {Connection("a")}); }),
                "Cannot create file \"" + path.string() + "\". Not a regular file");
      EXPECT_TRUE(fs::is_fifo(fifo));
    } else {
      SaveWith(*file, {Connection("a")});
      EXPECT_EQ(SavedIDs(path), std::vector<std::string>{"a"});
    }
    EXPECT_TRUE(data.Logs.empty());
  }
}

TEST(EngineConfigFile, AStartRemovesTheTemporaryFilesOfSavesThatWereKilled)
{
  const struct {
    const char* path;
    bool removed;
  } cases[] = {
      {".config.json.Ab12Cd", true},
      {".config-zuvo.json.x9Y8z7", true},
      {".config.json.unreadable-20260101000000.QwErTy", true},
      {"backup/.config.20260101000000.json.a1B2c3", true},
      {"synced/.real.json.Zz0099", true},  // beside the target of the link "config.json"
      // Not the engine's, or not what a save leaves.
      {".Orvalix.ini.abcdef", false},
      {".config.json.Ab12C", false},
      {".config.json.Ab12C-", false},
      {"config.json.Ab12Cd", false},
      {".other.json.Ab12Cd", false},
      {"backup/.config.2026.json.a1B2c3", false},
      {"synced/.config.json.Zz0099x", false},
  };
  TConfigFolder data;
  fs::create_directories(data.PathOf("backup"));
  fs::create_directories(data.PathOf("synced"));
  WriteText(data.PathOf("synced/real.json"), R"({"Connections": [{"ID": "kept"}]})");
  fs::create_symlink("synced/real.json", data.PathOf("config.json"));
  for (const auto& c : cases)
    WriteText(data.PathOf(c.path), "partial");
  // Folders and links with such names are no files a save left.
  fs::create_directory(data.PathOf(".config.json.Folder"));
  fs::create_symlink("synced/real.json", data.PathOf(".config.json.Link12"));

  TEngineConfigFile file = data.Open();
  for (const auto& c : cases)
    EXPECT_EQ(fs::exists(data.PathOf(c.path)), !c.removed) << c.path;
  EXPECT_TRUE(fs::is_directory(data.PathOf(".config.json.Folder")));
  EXPECT_TRUE(fs::is_symlink(data.PathOf(".config.json.Link12")));
  EXPECT_EQ(file.LoadedConnections()->GetCount(), 1);
  EXPECT_TRUE(data.LoadErrors.empty());
}

TEST(EngineConfigFile, ASaveReplacesOnlySettingsAndConnections)
{
  TConfigFolder data;
  WriteText(data.PathOf("config.json"),
            R"({"Settings": {"Theme": "dark"}, "Extra": {"Kept": [1, "two"]}, "Connections": [{"ID": "old"}]})");
  TEngineConfigFile file = data.Open();
  EXPECT_EQ(file.LoadedSettings()->FindString("Theme", ""), "dark");
  SaveWith(file, {Connection("x2"), Connection("x10")});

  const IPersistentObjectPtr saved = ReadJSON(data.PathOf("config.json"));
  EXPECT_EQ(saved->GetNames().size(), 3u);
  EXPECT_EQ(saved->GetValue("Extra")->AsJSon(false, false), R"({"Kept":[1,"two"]})");
  EXPECT_EQ(saved->GetValue("Settings")->AsObject()->GetCount(), 0);
  EXPECT_EQ(SavedIDs(data.PathOf("config.json")), (std::vector<std::string>{"x2", "x10"}));
}

TEST(EngineConfigFile, ConnectionsThatWereNotAnArrayAreReplacedAfterTheFileWasCopiedAside)
{
  TConfigFolder data;
  const std::string content = R"({"Connections": {"ID": "lonely"}, "Extra": 1})";
  WriteText(data.PathOf("config.json"), content);
  TEngineConfigFile file = data.Open();
  EXPECT_TRUE(data.LoadErrors.empty());
  EXPECT_EQ(file.LoadedConnections()->GetCount(), 0);

  SaveWith(file, {Connection("a")});
  EXPECT_EQ(ReadWholeFile(data.PathOf("config.json.unreadable-20260307090504").string()), content);
  EXPECT_EQ(SavedIDs(data.PathOf("config.json")), std::vector<std::string>{"a"});
  EXPECT_EQ(ReadJSON(data.PathOf("config.json"))->FindInteger("Extra", 0), 1);
}

TEST(EngineConfigFile, ElementsTheEngineCouldNotTakeAreDroppedAtTheNextSaveAfterTheFileWasCopiedAside)
{
  TConfigFolder data;
  const std::string content = R"({"Connections": [{"ID": "b"}, {"ID": "b", "Host": "second"}, 7]})";
  WriteText(data.PathOf("config.json"), content);
  TEngineConfigFile file = data.Open();
  file.ConnectionNotLoaded();
  file.ConnectionNotLoaded();

  SaveWith(file, {Connection("c"), Connection("b")});
  EXPECT_EQ(ReadJSON(data.PathOf("config.json"))->GetValue("Connections")->AsJSon(false, false),
            R"([{"ID":"c","Type":"Fake"},{"ID":"b","Type":"Fake"}])");
  const fs::path aside = data.PathOf("config.json.unreadable-20260307090504");
  EXPECT_EQ(ReadWholeFile(aside.string()), content);
  ASSERT_EQ(data.Logs.size(), 1u);
  EXPECT_EQ(data.Logs[0], "The configuration file " + data.PathOf("config.json").string() +
                              " held connections that could not be loaded and was copied to " + aside.string());

  data.Advance(1s);
  SaveWith(file, {Connection("b")});
  EXPECT_EQ(data.Logs.size(), 1u);  // copied aside once
  EXPECT_EQ(SavedIDs(data.PathOf("config.json")), std::vector<std::string>{"b"});
}

TEST(EngineConfigFile, ABackupIsWrittenAtTheFirstSaveAndThenAtMostOnceAnHour)
{
  TConfigFolder data;
  TEngineConfigFile file = data.Open();
  const fs::path backups = data.PathOf("backup");

  SaveWith(file, {Connection("first")});  // +0
  EXPECT_EQ(FilesIn(backups), std::vector<std::string>{"config.20260307090504.json"});
  EXPECT_EQ(SavedIDs(backups / "config.20260307090504.json"), std::vector<std::string>{"first"});
  EXPECT_EQ(ModeOf(backups / "config.20260307090504.json"), 0600u);

  data.Advance(59min);
  SaveWith(file, {Connection("second")});
  EXPECT_EQ(FilesIn(backups).size(), 1u);
  EXPECT_EQ(SavedIDs(data.PathOf("config.json")), std::vector<std::string>{"second"});

  data.Advance(2min);  // +61
  SaveWith(file, {Connection("third")});
  EXPECT_EQ(FilesIn(backups),
            (std::vector<std::string>{"config.20260307090504.json", "config.20260307100604.json"}));
  EXPECT_EQ(SavedIDs(backups / "config.20260307100604.json"), std::vector<std::string>{"third"});
  EXPECT_EQ(SavedIDs(backups / "config.20260307090504.json"), std::vector<std::string>{"first"});
}

TEST(EngineConfigFile, AFailedBackupIsLoggedOnceAnHourAndEverySaveStillWritesTheFile)
{
  TConfigFolder data;
  const fs::path path = data.PathOf("config.json");
  WriteText(path, R"({"Connections": [{"ID": "before"}]})");
  WriteText(data.PathOf("backup"), "a file where the folder belongs");
  TEngineConfigFile file = data.Open();

  SaveWith(file, {Connection("first")});
  EXPECT_EQ(SavedIDs(path), std::vector<std::string>{"first"});
  ASSERT_EQ(data.Logs.size(), 1u);
  EXPECT_TRUE(data.Logs[0].starts_with("Error writing the configuration backup " + data.PathOf("backup").string() +
                                       "/config.20260307090504.json: "))
      << data.Logs[0];

  fs::remove(data.PathOf("backup"));
  data.Advance(59min);  // within the hour of the failed try: no backup
  SaveWith(file, {Connection("second")});
  EXPECT_EQ(SavedIDs(path), std::vector<std::string>{"second"});
  EXPECT_EQ(FilesIn(data.PathOf("backup")), std::vector<std::string>{});
  EXPECT_EQ(data.Logs.size(), 1u);

  data.Advance(1min);
  SaveWith(file, {Connection("third")});
  EXPECT_EQ(FilesIn(data.PathOf("backup")), std::vector<std::string>{"config.20260307100504.json"});
  EXPECT_EQ(SavedIDs(path), std::vector<std::string>{"third"});
  EXPECT_EQ(data.Logs.size(), 1u);
}

TEST(EngineConfigFile, ASaveBeyondTheFileSizeLimitFailsWithTheReasonAndKeepsTheFileWhole)
{
  TConfigFolder data;
  const fs::path path = data.PathOf("config.json");
  const std::string before = R"({"Connections": [{"ID": "before"}]})";
  WriteText(path, before);
  std::vector<IPersistentObjectPtr> many;
  for (int i = 0; i < 200; ++i)
    many.push_back(Connection("connection-" + std::to_string(i)));

  // In a child of its own: the limit holds for the whole process.
  EXPECT_EXIT(
      {
        LetWritesBeyondTheFileSizeLimitFail();
        rlimit limit{};
        limit.rlim_cur = limit.rlim_max = 4096;
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
          std::_Exit(2);
        TEngineConfigFile file = data.Open();
        std::cerr << "[" << FailureOf([&] { SaveWith(file, many); }) << "]";
        std::_Exit(0);
      },
      testing::ExitedWithCode(0), "\\[Cannot create file \".*config.json\"\\. File too large\\]");
  EXPECT_EQ(ReadWholeFile(path.string()), before);
  EXPECT_EQ(FilesIn(data.Folder.Path()), (std::vector<std::string>{"backup", "config.json"}));
}
