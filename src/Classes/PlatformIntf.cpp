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

namespace {

std::string HomeFolder()
{
  const char* home = std::getenv("HOME");
  if (home && home[0])
    return home;
  passwd entry{};
  passwd* found = nullptr;
  char buffer[4096];
  if (::getpwuid_r(::getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_dir)
    return found->pw_dir;
  return "";
}

// $iVariable when it is an absolute path, else the home folder plus iFallback.
std::string XDGFolder(const char* iVariable, const std::filesystem::path& iFallback)
{
  const char* folder = std::getenv(iVariable);
  if (folder && folder[0] == '/')
    return folder;
  return (std::filesystem::path(HomeFolder()) / iFallback).string();
}

}  // namespace

std::string GetUserDataFolder()
{
  return XDGFolder("XDG_DATA_HOME", ".local/share");
}

std::string GetUserConfigFolder()
{
  return XDGFolder("XDG_CONFIG_HOME", ".config");
}
