/*
 * Moves a Blade's settings to and from the persistent configuration and declares its parameters.
 * The two signal lists differ in length, so their shared helpers work on spans. Saving and loading
 * treat the lists whole, while the declarations stop at the effective counts. The declared paths
 * have to match those that the event code publishes and the set request code parses.
 */
#include "Protocols/WheatNet/BladeACIConnectionConfigData.h"

#include "Classes/Format.h"

#include <climits>
#include <cstdint>
#include <span>

namespace {

void WriteLogicList(IPersistentObject& oConfig, std::string_view iName, std::span<const TBladeLogicConfig> iList)
{
  const IPersistentArrayPtr array = oConfig.CreateArray(iName);
  // Entries beyond the configured count are written too, so lowering a count and raising it again
  // later does not lose their settings.
  for (const TBladeLogicConfig& entry : iList)
    array->AddObject()
        ->SetString("Mode", TEnum<TSlioMode>::ToKey(entry.Mode))
        ->SetString("Direction", TEnum<TSlioDirection>::ToKey(entry.Direction))
        ->SetString("Description", entry.Description);
}

void ReadLogicList(const IPersistentObject& iConfig, std::string_view iName, std::span<TBladeLogicConfig> oList)
{
  // Resetting first keeps settings of an earlier load from surviving: with an array of 10 members,
  // SLIO entries 10 to 191 end up as defaults, and with no array the whole list does.
  std::fill(oList.begin(), oList.end(), TBladeLogicConfig());
  IPersistentArrayPtr array;
  if (!iConfig.FindArray(iName, array))
    return;
  // Limits the loop to the shorter side, so surplus members of a stored array are ignored.
  const size_t count = std::min(oList.size(), static_cast<size_t>(array->GetCount()));
  for (size_t k = 0; k < count; ++k) {
    const IPersistentObjectPtr element = array->GetItem(static_cast<int>(k))->AsObject();
    TBladeLogicConfig& entry = oList[k];
    // A missing or unknown key falls back to the default, so a signal with an unreadable mode
    // stays out of use.
    entry.Mode = TEnum<TSlioMode>::FromKeyDef(element->FindString("Mode", ""), TSlioMode::smDisabled);
    entry.Direction =
        TEnum<TSlioDirection>::FromKeyDef(element->FindString("Direction", ""), TSlioDirection::sdInput);
    entry.Description = element->FindString("Description", "");
  }
}

void DeclareLogic(const TBaseParameterConnectionConfigData::TParameterCallback& iCallback, std::string iPath,
                  std::string iCaption, const TBladeLogicConfig& iEntry)
{
  // Callers must leave out disabled entries, as anything but a tally is declared as a trigger
  // here. An input of the Blade is what this program writes, hence the write flag for sdInput: a
  // tally input becomes a writable Boolean, a pulse output a read-only trigger.
  iCallback(TParameterInfo(std::move(iPath), std::move(iCaption), iEntry.Description,
                           iEntry.Mode == TSlioMode::smTally ? TParameterValueDefinition::NewBoolean()
                                                             : TParameterValueDefinition::NewTrigger(),
                           {iEntry.Direction == TSlioDirection::sdInput ? TParameterFlag::tsCanWrite
                                                                        : TParameterFlag::tsCanRead}));
}

}  // namespace

IPersistentObjectPtr TBladeACIConnectionConfigData::GetConfig() const
{
  IPersistentObjectPtr config = TBaseWheatNetConnectionConfigData::GetConfig();
  config->SetNumber("SLIOCount", SLIOCount);
  config->SetNumber("LIOCount", LIOCount);
  config->SetNumber("UtilityMixerCount", UtilityMixerCount);
  WriteLogicList(*config, "SLIO", SLIOConfig);
  WriteLogicList(*config, "LIO", LIOConfig);
  return config;
}

void TBladeACIConnectionConfigData::SetConfig(const IPersistentObjectPtr& iConfig)
{
  TBaseWheatNetConnectionConfigData::SetConfig(iConfig);
  // Counts are kept unlimited: a stored 500 is saved again as 500, while EffectiveSLIOCount gives
  // 192 to the loops.
  SLIOCount = FindInt(*iConfig, "SLIOCount", 0);
  LIOCount = FindInt(*iConfig, "LIOCount", 0);
  UtilityMixerCount = FindInt(*iConfig, "UtilityMixerCount", 0);
  ReadLogicList(*iConfig, "SLIO", SLIOConfig);
  ReadLogicList(*iConfig, "LIO", LIOConfig);
}

void TBladeACIConnectionConfigData::DoEnumerateParameters(const TParameterCallback& iCallback) const
{
  TBaseWheatNetConnectionConfigData::DoEnumerateParameters(iCallback);
  const TParameterFlags readOnly{TParameterFlag::tsCanRead};
  iCallback(TParameterInfo("system/temperature", "Temperature", "", TParameterValueDefinition::NewFloat(), readOnly));
  iCallback(TParameterInfo("system/bladeid", "Blade ID", "", TParameterValueDefinition::NewInteger(), readOnly));
  // With SLIOCount 3 and entry 1 disabled, this declares "slio/1" and "slio/3"; the numbers do not
  // close up.
  for (int n = 1; n <= EffectiveSLIOCount(); ++n)
    if (const TBladeLogicConfig& entry = SLIOConfig[static_cast<size_t>(n - 1)]; entry.Mode != TSlioMode::smDisabled)
      DeclareLogic(iCallback, Format("slio/%d", n), Format("SLIO %d", n), entry);
  for (int n = 1; n <= EffectiveLIOCount(); ++n)
    if (const TBladeLogicConfig& entry = LIOConfig[static_cast<size_t>(n - 1)]; entry.Mode != TSlioMode::smDisabled)
      DeclareLogic(iCallback, Format("lio/0/%d", n), Format("LIO 0 %d", n), entry);
  // Salvos have no configuration, so the full range is declared. They are readable as well as
  // writable because the Blade also reports fired salvos.
  for (int n = 1; n <= BladeSalvoCount; ++n)
    iCallback(TParameterInfo(Format("salvo/%d", n), Format("Salvo %d Fire", n), "",
                             TParameterValueDefinition::NewTrigger(),
                             {TParameterFlag::tsCanRead, TParameterFlag::tsCanWrite}));
}
