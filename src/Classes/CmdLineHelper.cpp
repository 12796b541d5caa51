#include "Classes/CmdLineHelper.h"

#include "Classes/PlatformIntf.h"

#include <vector>

int CmdLineParamCount()
{
  const size_t count = GetProcessArguments().size();
  return count > 0 ? static_cast<int>(count) - 1 : 0;
}

std::string CmdLineParamStr(int iIndex)
{
  if (iIndex <= 0)
    return GetProgramFilePath();
  const std::vector<std::string> arguments = GetProcessArguments();
  return static_cast<size_t>(iIndex) < arguments.size() ? arguments[static_cast<size_t>(iIndex)] : std::string();
}

bool ParseNextCmdLineParam(std::string_view iCmdLine, size_t& ioPosition, std::string& oParam)
{
  // A NUL ends the text, as it does for the system's command line.
  const std::string_view text = iCmdLine.substr(0, iCmdLine.find('\0'));
  const auto separator = [](char c) { return static_cast<unsigned char>(c) <= ' '; };

  size_t pos = ioPosition;
  while (pos < text.size() && separator(text[pos]))
    ++pos;
  if (pos >= text.size()) {
    ioPosition = pos;
    return false;
  }

  oParam.clear();
  bool quoted = false;
  while (pos < text.size() && (quoted || !separator(text[pos]))) {
    if (text[pos] == '\\') {
      const size_t start = pos;
      while (pos < text.size() && text[pos] == '\\')
        ++pos;
      const size_t count = pos - start;
      if (pos < text.size() && text[pos] == '"') {
        oParam.append(count / 2, '\\');
        if (count % 2 == 1) {
          oParam += '"';
          ++pos;
        }
      } else {
        oParam.append(count, '\\');
      }
    } else if (text[pos] == '"') {
      quoted = !quoted;
      ++pos;
    } else {
      oParam += text[pos++];
    }
  }
  ioPosition = pos;
  return true;
}
