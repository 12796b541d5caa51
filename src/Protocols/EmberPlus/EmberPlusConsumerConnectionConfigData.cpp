/*
 * Saves the matrix mode and the tree filter into the persistent configuration and reads them back,
 * each time after the TCP base class has handled its own settings in the same object.
 */
#include "Protocols/EmberPlus/EmberPlusConsumerConnectionConfigData.h"

#include "Classes/PersistentStrings.h"

IPersistentObjectPtr TEmberPlusConsumerConnectionConfigData::GetConfig() const
{
  auto config = TBaseTCPConnectionConfigData::GetConfig();
  config->SetString("MatrixSupport", TEnum<TEmberPlusMatrixSupport>::ToKey(MatrixSupport));
  StringsToPersistentArray(config->CreateArray("ParameterFilter"), ParameterFilter);
  return config;
}

void TEmberPlusConsumerConnectionConfigData::SetConfig(const IPersistentObjectPtr& iConfig)
{
  TBaseTCPConnectionConfigData::SetConfig(iConfig);
  MatrixSupport = TEnum<TEmberPlusMatrixSupport>::FromKeyDef(iConfig->FindString("MatrixSupport", ""),
                                                             TEmberPlusMatrixSupport::msDisabled);
  IPersistentArrayPtr filter;
  // Assigning replaces the old list, so loading into an object already in use leaves none of its
  // former filters.
  ParameterFilter = iConfig->FindArray("ParameterFilter", filter) ? PersistentArrayToStrings(filter)
                                                                  : std::vector<std::string>{};
}
