/*
 * Converts the connection's settings to and from a persistent object and picks the text that
 * describes a configured element. GetConfig and SetConfig mirror each other: both let the base
 * class do its part first and then use the same member names, so a name changed on one side must
 * change on the other. The element lists are stored sparsely as members numbered from 1, while the
 * routing list is an array that keeps its order. Template helpers serve the element types, which
 * differ in whether they have a Request.
 */
#include "Protocols/DHD/DHDECPConnectionConfigData.h"

#include "EnumHelpers.h"

#include <algorithm>
#include <climits>
#include <span>

namespace {

std::string DescriptionOrName(const std::string& iDescription, const std::string& iName)
{
  return iDescription.empty() ? iName : iDescription;
}

// An element list member is written only for an entry that holds something, and inside it only
// the texts that are not empty and a Request that is set.

template <class TConfig>
bool HoldsTexts(const TConfig& iConfig)
{
  return !iConfig.Name.empty() || !iConfig.Description.empty();
}

// Overload resolution prefers this plain function to the template below for a logic, so a logic
// with nothing but its Request set is still written. Without it the flag would be lost on saving.
bool HoldsSomething(const TDHDECPLogicConfig& iConfig)
{
  return HoldsTexts(iConfig) || iConfig.Request;
}

template <class TConfig>
bool HoldsSomething(const TConfig& iConfig)
{
  return HoldsTexts(iConfig);
}

template <class TConfig>
void WriteElement(IPersistentObject& oElement, const TConfig& iConfig)
{
  if (!iConfig.Name.empty())
    oElement.SetString("Name", iConfig.Name);
  if (!iConfig.Description.empty())
    oElement.SetString("Description", iConfig.Description);
  // Settled at compile time for each TConfig, so types without a Request compile without this
  // branch.
  if constexpr (requires { iConfig.Request; })
    if (iConfig.Request)
      oElement.SetBoolean("Request", true);
}

template <class TConfig>
void ReadElement(const IPersistentObject& iElement, TConfig& oConfig)
{
  oConfig.Name = iElement.FindString("Name", "");
  oConfig.Description = iElement.FindString("Description", "");
  // A missing member reads as false, which matches WriteElement leaving out a Request that is not
  // set.
  if constexpr (requires { oConfig.Request; })
    oConfig.Request = iElement.FindBoolean("Request", false);
}

// Members "1", "2" ... for the entries of iElements.
template <class TConfig>
void WriteElements(IPersistentObject& oParent, std::span<const TConfig> iElements)
{
  // The number is the index plus one: entry 4 becomes member "5". Skipped entries leave gaps in
  // the numbering, which ReadElements copes with because it looks up each number by name.
  for (size_t k = 0; k < iElements.size(); ++k)
    if (HoldsSomething(iElements[k]))
      WriteElement(*oParent.CreateObject(std::to_string(k + 1)), iElements[k]);
}

template <class TConfig>
void ReadElements(const IPersistentObject& iParent, std::span<TConfig> oElements)
{
  // Tries each number the array has room for, so members with higher numbers are ignored. A member
  // that is found replaces the whole entry: a text missing inside it becomes empty.
  for (size_t k = 0; k < oElements.size(); ++k) {
    IPersistentObjectPtr element;
    if (iParent.FindObject(std::to_string(k + 1), element))
      ReadElement(*element, oElements[k]);
  }
}

template <class TConfig>
std::span<TConfig> MixerFaders(std::span<TConfig> iFaders, int iMixer)
{
  // For mixer 2 the first index is (2 - 1) * 48 + 0 = 48, so the view covers entries 48 to 95. It
  // owns nothing: reading through it fills FaderConfig in place. The mixer must be 1 to 4, as
  // subspan does not check its range.
  return iFaders.subspan(DHDECPFaderConfigIndex(iMixer, 1), DHDECPFadersPerMixer);
}

void WriteRouting(IPersistentArray& oRouting, const TDHDECPRoutingConfigArray& iConfig)
{
  // Unlike the element lists, each entry is written even without texts, because its AudioID alone
  // carries information and its position gives the list order.
  for (const auto& entry : iConfig) {
    const auto element = oRouting.AddObject();
    element->SetString("AudioID", AudioIDToHex(entry.AudioID));
    if (!entry.Name.empty())
      element->SetString("Name", entry.Name);
    if (!entry.Description.empty())
      element->SetString("Description", entry.Description);
    // Left out when 0; ReadRouting passes "0" as the default in its place.
    if (entry.RightChannel != 0)
      element->SetString("RightChannel", AudioIDToHex(entry.RightChannel));
    if (entry.Request)
      element->SetBoolean("Request", true);
  }
}

TDHDECPRoutingConfigArray ReadRouting(IPersistentArray& iRouting)
{
  // Filled as a local list, so an item that is not an object throws before the caller's
  // RoutingConfig is replaced.
  TDHDECPRoutingConfigArray config;
  config.reserve(static_cast<size_t>(iRouting.GetCount()));
  for (int i = 0; i < iRouting.GetCount(); ++i) {
    const auto element = iRouting.GetItem(i)->AsObject();  // fails with "Interface not supported"
    TDHDECPRoutingConfig& entry = config.emplace_back();
    entry.AudioID = HexToAudioID(element->FindString("AudioID", ""));
    entry.Name = element->FindString("Name", "");
    entry.Description = element->FindString("Description", "");
    entry.RightChannel = HexToAudioID(element->FindString("RightChannel", "0"));
    entry.Request = element->FindBoolean("Request", false);
  }
  return config;
}

}  // namespace

std::string GetConfigDescription(const TDHDECPLogicConfig& iConfig)
{
  return DescriptionOrName(iConfig.Description, iConfig.Name);
}

std::string GetConfigDescription(const TDHDECPFaderChannelConfig& iConfig)
{
  return DescriptionOrName(iConfig.Description, iConfig.Name);
}

std::string GetConfigDescription(const TDHDECPPotentiometerConfig& iConfig)
{
  return DescriptionOrName(iConfig.Description, iConfig.Name);
}

std::string GetRoutingDescription(const TDHDECPRoutingConfig& iConfig)
{
  const std::string description = DescriptionOrName(iConfig.Description, iConfig.Name);
  // With no texts the AudioID still tells the entry apart in captions and pick lists.
  return description.empty() ? AudioIDToHex(iConfig.AudioID) : description;
}

IPersistentObjectPtr TDHDECPConnectionConfigData::GetConfig() const
{
  auto config = TBaseTCPConnectionConfigData::GetConfig();
  config->SetString("LevelNotification", TEnum<TDHDECPLevelNotification>::ToKey(LevelNotification));
  config->SetBoolean("CrosspointNotification", CrosspointNotification);
  config->SetNumber("KeepaliveLogic", KeepaliveLogic);
  // TConfig is named because it cannot be deduced from a std::array, which converts to a span only
  // once the element type is known.
  WriteElements<TDHDECPLogicConfig>(*config->CreateObject("Logics"), LogicConfig);
  WriteElements<TDHDECPFaderChannelConfig>(*config->CreateObject("Channels"), ChannelConfig);
  // Faders are nested one level deeper than the other elements: fader 3 of mixer 2 is stored as
  // "Faders", "2", "3".
  const auto faders = config->CreateObject("Faders");
  for (int mixer = 1; mixer <= DHDECPMixerCount; ++mixer) {
    const auto mixerFaders = MixerFaders<const TDHDECPFaderChannelConfig>(FaderConfig, mixer);
    // A mixer without any fader text gets no object at all. Testing the texts is enough, as a
    // fader has no Request.
    if (std::any_of(mixerFaders.begin(), mixerFaders.end(), HoldsTexts<TDHDECPFaderChannelConfig>))
      WriteElements(*faders->CreateObject(std::to_string(mixer)), mixerFaders);
  }
  WriteElements<TDHDECPPotentiometerConfig>(*config->CreateObject("Potentiometers"), PotentiometerConfig);
  WriteRouting(*config->CreateArray("Routing"), RoutingConfig);
  return config;
}

void TDHDECPConnectionConfigData::SetConfig(const IPersistentObjectPtr& iConfig)
{
  TBaseTCPConnectionConfigData::SetConfig(iConfig);
  LevelNotification = TEnum<TDHDECPLevelNotification>::FromKeyDef(iConfig->FindString("LevelNotification", ""),
                                                                   TDHDECPLevelNotification::lnChannel);
  // These single values return to their defaults when missing, unlike entries of the element
  // lists.
  CrosspointNotification = iConfig->FindBoolean("CrosspointNotification", false);
  KeepaliveLogic = FindInt(*iConfig, "KeepaliveLogic", 0);

  // One pointer serves all the lists in turn; it is used only after FindObject has reported
  // success.
  IPersistentObjectPtr object;
  if (iConfig->FindObject("Logics", object))
    ReadElements<TDHDECPLogicConfig>(*object, LogicConfig);
  if (iConfig->FindObject("Channels", object))
    ReadElements<TDHDECPFaderChannelConfig>(*object, ChannelConfig);
  if (iConfig->FindObject("Faders", object))
    for (int mixer = 1; mixer <= DHDECPMixerCount; ++mixer) {
      IPersistentObjectPtr mixerObject;
      if (object->FindObject(std::to_string(mixer), mixerObject))
        ReadElements(*mixerObject, MixerFaders<TDHDECPFaderChannelConfig>(FaderConfig, mixer));
    }
  if (iConfig->FindObject("Potentiometers", object))
    ReadElements<TDHDECPPotentiometerConfig>(*object, PotentiometerConfig);

  IPersistentArrayPtr routing;
  // A missing "Routing" empties the list, so entries from an earlier SetConfig do not linger. The
  // fixed arrays behave differently and keep what is not named.
  RoutingConfig = iConfig->FindArray("Routing", routing) ? ReadRouting(*routing) : TDHDECPRoutingConfigArray{};
}
