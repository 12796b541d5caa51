// Reads arbitrary bytes as an INI file, the way settings files and Toolbox exports are read.
// Writing the document and reading it again must give the same document, and a value written
// into any section must read back.
#include "Classes/IniFile.h"
#include "Classes/TextEncoding.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* iData, size_t iSize)
{
  TIniFile ini;
  ini.SetText(DecodeFileText(std::string_view(reinterpret_cast<const char*>(iData), iSize)));
  const std::string text = ini.GetText();

  TIniFile again;
  again.SetText(text);
  if (again.GetText() != text || again.ReadSections() != ini.ReadSections())
    std::abort();
  for (const std::string& section : ini.ReadSections()) {
    if (again.ReadSectionValues(section) != ini.ReadSectionValues(section))
      std::abort();
    again.WriteString(section, "fuzz key", "fuzz value");
    if (again.ReadString(section, "Fuzz Key", "") != "fuzz value")
      std::abort();
  }
  return 0;
}
