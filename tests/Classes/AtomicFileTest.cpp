#include "Classes/AtomicFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "TempFolder.h"

namespace {

std::string ReadFile(const std::filesystem::path& iPath)
{
  std::ifstream in(iPath, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

mode_t ModeOf(const std::filesystem::path& iPath)
{
  struct stat info {};
  ::stat(iPath.c_str(), &info);
  return info.st_mode & 0777;
}

}  // namespace

TEST(AtomicFile, ReplacesTheContentAndLeavesNoTemporaryFile)
{
  TempFolder folder;
  const auto file = folder.Path() / "config.json";
  WriteFileAtomically(file.string(), "first", true);
  WriteFileAtomically(file.string(), "second\r\n", true);

  EXPECT_EQ(ReadFile(file), "second\r\n");
  EXPECT_EQ(ModeOf(file), 0600u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);
}

TEST(AtomicFile, FailsNamingTheFileAndKeepsTheOldContent)
{
  TempFolder folder;
  const auto file = folder.Path() / "kept.txt";
  WriteFileAtomically(file.string(), "old", false);

  try {
    WriteFileAtomically((folder.Path() / "no-such-folder" / "x.txt").string(), "new", false);
    FAIL() << "writing into a missing folder succeeded";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("x.txt"), std::string::npos);
  }
  EXPECT_EQ(ReadFile(file), "old");
}
