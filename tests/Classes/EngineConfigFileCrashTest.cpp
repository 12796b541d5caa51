#include "Classes/EngineConfigFile.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "TempFolder.h"

namespace fs = std::filesystem;

namespace {

constexpr int cElementsPerSave = 300;  // a file of some size, so that kills land inside writes

// The save number a configuration file holds: every element carries it as "Generation"; 0 for no file.
int64_t GenerationIn(const std::string& iFilename)
{
  if (!fs::exists(iFilename))
    return 0;
  const IPersistentArrayPtr connections =
      LoadPersistentFromFile(iFilename)->AsObject()->GetValue("Connections")->AsArray();
  if (connections->GetCount() != cElementsPerSave)
    throw std::runtime_error("incomplete configuration");
  const int64_t generation = connections->GetItem(0)->AsObject()->FindInteger("Generation", -1);
  for (int i = 1; i < cElementsPerSave; ++i)
    if (connections->GetItem(i)->AsObject()->FindInteger("Generation", -1) != generation)
      throw std::runtime_error("mixed configuration");
  return generation;
}

// Runs in the child: saves generation after generation until killed, and reports each save done
// on iDone.
[[noreturn]] void SaveForever(const std::string& iDataFolder, int iDone)
{
  try {
    TEngineConfigFile file(iDataFolder, Now, nullptr, nullptr);
    for (int64_t generation = GenerationIn(file.ConfigFilename()) + 1;; ++generation) {
      std::vector<IPersistentObjectPtr> connections;
      for (int i = 0; i < cElementsPerSave; ++i)
        connections.push_back(NewPersistentObject()
                                  ->SetString("ID", "connection-" + std::to_string(i))
                                  ->SetString("Type", "Fake")
                                  ->SetNumber("Generation", static_cast<double>(generation)));
      file.Save(NewPersistentObject(), connections);
      if (::write(iDone, &generation, sizeof generation) != sizeof generation)
        ::_exit(3);
    }
  } catch (const std::exception&) {
    ::_exit(2);
  }
}

}  // namespace

// A process killed at any moment of a save leaves the configuration it had before that save or the
// one being saved, never a damaged file; so do the backups.
TEST(EngineConfigFileCrash, AKillDuringASaveLeavesTheLastOrThePreviousConfiguration)
{
  TempFolder folder;
  const std::string dataFolder = folder.Path().string() + "/";
  const std::string filename = dataFolder + "config.json";
  std::mt19937 random(20260307);

  int64_t lastSaved = 0;
  for (int kill = 0; kill < 50; ++kill) {
    SCOPED_TRACE("kill " + std::to_string(kill));
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const auto forked = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(pipeFds[0]);
      SaveForever(dataFolder, pipeFds[1]);
    }
    ::close(pipeFds[1]);

    // Once the first save is done, the kill lands somewhere in the next one or two, however
    // fast this build saves.
    pollfd done{pipeFds[0], POLLIN, 0};
    ASSERT_EQ(::poll(&done, 1, 60000), 1) << "no save finished";
    const auto firstSave = std::chrono::steady_clock::now() - forked;
    const int64_t firstSaveMicroseconds = std::chrono::duration_cast<std::chrono::microseconds>(firstSave).count();
    std::uniform_int_distribution<int64_t> delay(0, firstSaveMicroseconds);
    std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the saving process ended by itself, status " << status;

    int64_t reported = 0;
    while (::read(pipeFds[0], &reported, sizeof reported) == sizeof reported)
      lastSaved = reported;
    ::close(pipeFds[0]);

    int64_t found = -1;
    ASSERT_NO_THROW(found = GenerationIn(filename));
    EXPECT_TRUE(found == lastSaved || found == lastSaved + 1) << found << " after " << lastSaved;
    lastSaved = found;
  }
  for (const auto& backup : fs::directory_iterator(dataFolder + "backup"))
    EXPECT_NO_THROW(GenerationIn(backup.path().string())) << backup.path();

  // The next start removes the temporary files the kills left behind.
  TEngineConfigFile(dataFolder, Now, nullptr, nullptr);
  for (const auto& folderToCheck : {dataFolder, dataFolder + "backup"})
    for (const auto& entry : fs::directory_iterator(folderToCheck))
      EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
}
