#pragma once

#include "Classes/IniFile.h"
#include "Protocols/DHD/DHDECPConnectionConfigData.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Reading the captions and AudioIDs of a DHD Toolbox export ("*.dpx"): an INI file with the
// sections "Logic." + core, "Channels." + core + ".Mixer " + n, "Potentiometer." + core and
// "Audio." + core, whose keys are "0x" + a hexadecimal element number. The export is untrusted:
// keys and values it does not understand are skipped, whatever their size.

// The element lists an import rewrites: the dialog's working copies. Faders are not part of it.
struct TDHDECPToolboxImportTarget {
  TDHDECPLogicConfigArray& LogicConfig;
  TDHDECPChannelConfigArray& ChannelConfig;
  TDHDECPPotentiometerConfigArray& PotentiometerConfig;
  TDHDECPRoutingConfigArray& RoutingConfig;
};

// Asked when the export holds several cores: shows iMessage, lets the operator pick one of the
// core names and gives its index, or nothing when the operator cancels.
using TDHDECPToolboxCoreChooser =
    std::function<std::optional<size_t>(std::string_view iMessage, const std::vector<std::string>& iCoreNames)>;

struct TDHDECPToolboxImportResult {
  bool Imported = false;  // false: the target is unchanged
  std::string Message;    // what the operator is told; empty when the operator cancelled
  int Count = 0;          // captions and AudioIDs loaded
};

// Replaces the captions of the logics, channels and potentiometers and the whole routing list by
// those of one core of the export; descriptions and request marks of AudioIDs still present stay.
TDHDECPToolboxImportResult ImportDHDECPToolboxExport(const TIniFile& iExport, TDHDECPToolboxImportTarget iTarget,
                                                     const TDHDECPToolboxCoreChooser& iChooseCore);
// Larger than any export: a project of 16 cores, each with all 4095 logics, 250 channels on each
// of 4 mixers, 120 potentiometers and 8192 AudioIDs, at 128 bytes a line, holds about 28 MB.
constexpr size_t DHDECPMaxToolboxExportSize = size_t{64} << 20;

// As above from a file; a file that cannot be read, that is no regular file or that is larger
// than DHDECPMaxToolboxExportSize fails with the reader's error and changes nothing.
TDHDECPToolboxImportResult ImportDHDECPToolboxFile(const std::string& iFileName, TDHDECPToolboxImportTarget iTarget,
                                                   const TDHDECPToolboxCoreChooser& iChooseCore);
