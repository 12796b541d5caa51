#include "Classes/PlatformIntf.h"

#include "Classes/ReadFile.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

std::string GetProgramFilePath()
{
  std::error_code error;
  return std::filesystem::read_symlink("/proc/self/exe", error).string();
}

std::vector<std::string> GetProcessArguments()
{
  std::vector<std::string> arguments;
  std::string_view text;
  std::string bytes;
  try {
    bytes = ReadWholeFile("/proc/self/cmdline");
    text = bytes;
  } catch (const std::runtime_error&) {
    return arguments;
  }
  // Each argument ends with a NUL.
  while (!text.empty()) {
    const size_t end = text.find('\0');
    arguments.emplace_back(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return arguments;
}

std::string GetUserDataFolder()
{
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  if (dataHome && dataHome[0] == '/')
    return dataHome;
  const char* home = std::getenv("HOME");
  std::string homeFolder = home && home[0] ? home : "";
  if (homeFolder.empty()) {
    passwd entry{};
    passwd* found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(::getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_dir)
      homeFolder = found->pw_dir;
  }
  return (std::filesystem::path(homeFolder) / ".local" / "share").string();
}
