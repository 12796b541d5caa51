/*
 * Fills the dialog's element lists from the sections of one core in an export.
 * ImportDHDECPToolboxExport gathers the core names from the logic sections, settles on one, clears
 * the old captions and runs the importers for logics, channels, potentiometers and routing, which
 * add to one shared count. The target is first touched after the core is settled, so the early
 * returns leave it unchanged. The file variant just reads and decodes the text beforehand.
 */
#include "Protocols/DHD/DHDECPToolboxImport.h"

#include "Classes/Format.h"
#include "Classes/ReadFile.h"
#include "Classes/TextEncoding.h"
#include "Protocols/DHD/DHDECPTypes.h"

#include <unordered_map>
#include <utility>

namespace {

constexpr std::string_view LogicSectionPrefix = "Logic.";

// The number of a key "0x" + at most iMaxDigits hexadecimal digits, cut to its low 32 bits.
std::optional<uint32_t> KeyNumber(std::string_view iKey, size_t iMaxDigits)
{
  // The prefix is case-sensitive: "0X12" is skipped, and a bare "0x" fails later for want of
  // digits.
  if (!iKey.starts_with("0x"))
    return std::nullopt;
  iKey.remove_prefix(2);
  // TryHexToAudioID would take up to 16 digits; this limit refuses a longer element key instead of
  // dropping its high digits.
  if (iKey.size() > iMaxDigits)
    return std::nullopt;
  return TryHexToAudioID(iKey);
}

// The element a key names, when its number (masked) lies in 1..iCount; iCount entries are 1-based.
std::optional<size_t> ElementIndex(std::string_view iKey, uint32_t iMask, size_t iCount)
{
  const std::optional<uint32_t> number = KeyNumber(iKey, 8);
  if (!number)
    return std::nullopt;
  // With mask 0xFFF the key "0x00012005" gives element 5 and index 4, while "0x1000" gives 0 and
  // is skipped.
  const uint32_t element = *number & iMask;
  if (element < 1 || element > iCount)
    return std::nullopt;
  return element - 1;
}

std::string_view FirstField(std::string_view iValue)
{
  // Without a semicolon, find returns npos and substr keeps the whole value.
  return iValue.substr(0, iValue.find(';'));
}

// Empties the captions but keeps the entries and their other fields, so an element absent from the
// export does not keep a stale caption.
template <class TArray>
void ClearNames(TArray& ioArray)
{
  for (auto& entry : ioArray)
    entry.Name.clear();
}

// A section whose keys name elements by number and whose values are their captions.
template <class TArray>
void ImportNames(const TIniFile& iExport, const std::string& iSection, uint32_t iMask, TArray& ioArray, int& ioCount)
{
  for (const auto& [key, value] : iExport.ReadSectionValues(iSection))
    if (const auto index = ElementIndex(key, iMask, ioArray.size())) {
      ioArray[*index].Name = value;
      // Counts keys, not elements: two keys that mask to the same number count twice, though the
      // later caption replaces the earlier.
      ++ioCount;
    }
}

// Every mixer's channel section; with more than one, each caption says which mixer it came from.
void ImportChannels(const TIniFile& iExport, const std::string& iCore, TDHDECPChannelConfigArray& ioChannels,
                    int& ioCount)
{
  const std::string corePrefix = "Channels." + iCore + ".";
  const std::string mixerPrefix = corePrefix + "Mixer ";
  // Collected before any caption is written, because the suffix depends on how many mixer sections
  // there are.
  std::vector<std::string> sections;
  for (std::string& name : iExport.ReadSections())
    if (name.starts_with(mixerPrefix))
      sections.push_back(std::move(name));

  for (const std::string& section : sections) {
    // Cutting the core prefix leaves the mixer part: a channel "Host" from the section of "Mixer
    // 2" becomes "Host (Mixer 2)".
    const std::string suffix =
        sections.size() >= 2 ? Format(" (%s)", std::string_view(section).substr(corePrefix.size())) : std::string();
    for (const auto& [key, value] : iExport.ReadSectionValues(section))
      if (const auto index = ElementIndex(key, 0xFFF, ioChannels.size())) {
        // The mixers share one channel list, so when two sections name the same channel, the later
        // section's caption stays.
        ioChannels[*index].Name = std::string(FirstField(value)) + suffix;
        ++ioCount;
      }
  }
}

// The export's AudioIDs replace the list; the operator's description and request mark of an
// AudioID still present are kept, the pairing with a right channel is not.
void ImportRouting(const TIniFile& iExport, const std::string& iCore, TDHDECPRoutingConfigArray& ioRouting,
                   int& ioCount)
{
  // Points into the old list, which must therefore stay unchanged until the new one is complete
  // and replaces it at the end.
  std::unordered_map<TDHDAudioID, const TDHDECPRoutingConfig*> previous;
  for (const TDHDECPRoutingConfig& entry : ioRouting)
    previous[entry.AudioID] = &entry;  // the last entry of an AudioID wins

  TDHDECPRoutingConfigArray routing;
  for (const auto& [key, value] : iExport.ReadSectionValues("Audio." + iCore)) {
    // Up to 16 digits are accepted here and cut to the low 32 bits: "0x0000000100008001" becomes
    // 0x00008001.
    const std::optional<TDHDAudioID> audioID = KeyNumber(key, 16);
    // Tests the whole value, not the caption: ";x" still adds an entry, with an empty name.
    if (!audioID || value.empty())
      continue;
    TDHDECPRoutingConfig& entry = routing.emplace_back();
    entry.AudioID = *audioID;
    entry.Name = FirstField(value);
    if (const auto found = previous.find(*audioID); found != previous.end()) {
      entry.Description = found->second->Description;
      entry.Request = found->second->Request;
    }
    ++ioCount;
  }
  ioRouting = std::move(routing);
}

}  // namespace

TDHDECPToolboxImportResult ImportDHDECPToolboxExport(const TIniFile& iExport, TDHDECPToolboxImportTarget iTarget,
                                                     const TDHDECPToolboxCoreChooser& iChooseCore)
{
  std::vector<std::string> cores;
  for (const std::string& section : iExport.ReadSections())
    if (section.starts_with(LogicSectionPrefix))
      cores.push_back(section.substr(LogicSectionPrefix.size()));

  if (cores.empty())
    return {.Message = "This does not appear to be a valid logic export file."};
  size_t coreIndex = 0;
  if (cores.size() > 1) {
    const std::optional<size_t> chosen = iChooseCore(
        "This Toolbox project contains multiple devices. Please select the core that corresponds to this connection.",
        cores);
    // An index past the end is treated as a cancel.
    if (!chosen || *chosen >= cores.size())
      return {};
    coreIndex = *chosen;
  }
  const std::string& core = cores[coreIndex];

  // The routing list is not cleared along with these, since ImportRouting still needs its old
  // entries for the descriptions and request marks.
  ClearNames(iTarget.LogicConfig);
  ClearNames(iTarget.ChannelConfig);
  ClearNames(iTarget.PotentiometerConfig);
  int count = 0;
  ImportNames(iExport, std::string(LogicSectionPrefix) + core, 0xFFF, iTarget.LogicConfig, count);
  ImportChannels(iExport, core, iTarget.ChannelConfig, count);
  ImportNames(iExport, "Potentiometer." + core, 0xFFFF, iTarget.PotentiometerConfig, count);
  ImportRouting(iExport, core, iTarget.RoutingConfig, count);
  return {.Imported = true, .Message = Format("Loaded %d captions and AudioIDs.", count), .Count = count};
}

TDHDECPToolboxImportResult ImportDHDECPToolboxFile(const std::string& iFileName, TDHDECPToolboxImportTarget iTarget,
                                                   const TDHDECPToolboxCoreChooser& iChooseCore)
{
  TIniFile file;
  file.SetText(DecodeFileText(ReadWholeFile(iFileName, DHDECPMaxToolboxExportSize)));
  return ImportDHDECPToolboxExport(file, iTarget, iChooseCore);
}
