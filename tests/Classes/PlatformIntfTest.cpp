#include "Classes/PlatformIntf.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

TEST(PlatformIntf, ProgramAndArguments)
{
  const std::string program = GetProgramFilePath();
  EXPECT_TRUE(std::filesystem::is_regular_file(program)) << program;
  const auto arguments = GetProcessArguments();
  ASSERT_FALSE(arguments.empty());
  EXPECT_EQ(std::filesystem::path(arguments.front()).filename(), std::filesystem::path(program).filename());
}

TEST(PlatformIntf, UserDataFolderFollowsXDG)
{
  ::setenv("HOME", "/home/op", 1);
  ::setenv("XDG_DATA_HOME", "/data/op", 1);
  EXPECT_EQ(GetUserDataFolder(), "/data/op");
  ::setenv("XDG_DATA_HOME", "relative/is/ignored", 1);
  EXPECT_EQ(GetUserDataFolder(), "/home/op/.local/share");
  ::unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(GetUserDataFolder(), "/home/op/.local/share");
}

TEST(PlatformIntf, UserConfigFolderFollowsXDG)
{
  ::setenv("HOME", "/home/op", 1);
  ::setenv("XDG_CONFIG_HOME", "/config/op", 1);
  EXPECT_EQ(GetUserConfigFolder(), "/config/op");
  ::setenv("XDG_CONFIG_HOME", "relative", 1);
  EXPECT_EQ(GetUserConfigFolder(), "/home/op/.config");
  ::unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(GetUserConfigFolder(), "/home/op/.config");
}
