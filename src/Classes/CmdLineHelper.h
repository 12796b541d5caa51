#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The process's command line.

// The number of arguments after the program name.
int CmdLineParamCount();
// Argument iIndex (1 is the first after the program name), empty when there are fewer; for
// iIndex of 0 or less the full path of the program file.
std::string CmdLineParamStr(int iIndex);

// Reads the token at ioPosition of a command-line text and moves ioPosition past it; false when
// no token is left. Blanks and control characters separate tokens; a double quote switches
// quoting on or off and is dropped; n backslashes before a double quote give n / 2 backslashes,
// and with n odd the quote is taken as a character; other backslashes stay as they are.
bool ParseNextCmdLineParam(std::string_view iCmdLine, size_t& ioPosition, std::string& oParam);
