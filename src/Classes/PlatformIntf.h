#pragma once

#include <string>
#include <vector>

// What the program asks of the operating system about itself and its user.

// The full path of the running program file.
std::string GetProgramFilePath();
// The process's command-line arguments, the program name first.
std::vector<std::string> GetProcessArguments();
// The user's data folder without a trailing delimiter: $XDG_DATA_HOME when it is an absolute
// path, else the home folder's ".local/share".
std::string GetUserDataFolder();
// The user's configuration folder without a trailing delimiter: $XDG_CONFIG_HOME when it is an
// absolute path, else the home folder's ".config".
std::string GetUserConfigFolder();
