// Imports arbitrary bytes as a DHD Toolbox export into filled working copies. An import that is
// refused or cancelled must change nothing; one that succeeds must count at least every AudioID
// it put into the routing list, and that list must hold only AudioIDs of the file.
#include "Classes/IniFile.h"
#include "Classes/TextEncoding.h"
#include "Protocols/DHD/DHDECPToolboxImport.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

namespace {

struct TWorkingCopies {
  TDHDECPLogicConfigArray Logics;
  TDHDECPChannelConfigArray Channels;
  TDHDECPPotentiometerConfigArray Potentiometers;
  TDHDECPRoutingConfigArray Routing;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* iData, size_t iSize)
{
  static const auto copies = std::make_unique<TWorkingCopies>();
  copies->Logics[0].Name = "before";
  copies->Routing.assign(1, {.AudioID = 0xFFFFFFFF, .Name = "before"});

  const std::string_view bytes(reinterpret_cast<const char*>(iData), iSize);
  const std::string text = DecodeFileText(bytes);
  TIniFile ini;
  ini.SetText(text);
  // The first byte picks the core (or cancels) when the file names several.
  const size_t choice = iSize > 0 ? iData[0] % 4 : 0;
  const auto result = ImportDHDECPToolboxExport(
      ini, {copies->Logics, copies->Channels, copies->Potentiometers, copies->Routing},
      [&](std::string_view, const std::vector<std::string>& iCores) {
        if (iCores.size() < 2)
          std::abort();
        return choice == 3 ? std::nullopt : std::optional<size_t>(choice);
      });

  if (!result.Imported) {
    if (copies->Logics[0].Name != "before" || copies->Routing.size() != 1 || copies->Routing[0].Name != "before")
      std::abort();
    return 0;
  }
  if (result.Count < 0 || static_cast<size_t>(result.Count) < copies->Routing.size())
    std::abort();
  for (const TDHDECPRoutingConfig& entry : copies->Routing)
    if (entry.RightChannel != 0 || !entry.Description.empty() || text.find(entry.Name) == std::string::npos)
      std::abort();
  return 0;
}
