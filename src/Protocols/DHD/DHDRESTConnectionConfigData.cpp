#include "Protocols/DHD/DHDRESTConnectionConfigData.h"

#include "Classes/Format.h"

#include <algorithm>
#include <climits>

IPersistentObjectPtr TDHDRESTConnectionConfigData::GetConfig() const
{
  auto config = TBaseParameterConnectionConfigData::GetConfig();
  config->SetString("Host", Host);
  config->SetNumber("Port", Port);
  config->SetString("Token", Token.Stored());
  config->SetString("PictureFolder", PictureFolder);
  return config;
}

void TDHDRESTConnectionConfigData::SetConfig(const IPersistentObjectPtr& iConfig)
{
  TBaseParameterConnectionConfigData::SetConfig(iConfig);
  Host = iConfig->FindString("Host", "");
  Port = FindInt(*iConfig, "Port", Port);
  Token = TProtectedCredential::FromStored(iConfig->FindString("Token", ""));
  PictureFolder = iConfig->FindString("PictureFolder", "");
}

void TDHDRESTConnectionConfigData::DoEnumerateParameters(const TParameterCallback& iCallback) const
{
  const TParameterFlags writeOnly{TParameterFlag::tsCanWrite};
  const auto string = TParameterValueDefinition::NewString();
  const auto integer = TParameterValueDefinition::NewInteger();

  for (int channel = 1; channel <= DHDRESTChannelCount; ++channel) {
    iCallback({Format("channel/%d/label", channel), Format("Channel %d Label", channel), "", string, writeOnly});
    iCallback({Format("channel/%d/snapshot", channel), Format("Channel %d Load Snapshot", channel), "", integer,
               writeOnly});
  }
  for (int label = 1; label <= DHDRESTGlobalLabelCount; ++label)
    iCallback({Format("globallabel/%d", label), Format("Global Label %d", label), "", string, writeOnly});
  for (int mixer = 1; mixer <= DHDRESTMixerCount; ++mixer)
    iCallback({Format("mixer/%d/snapshot", mixer), Format("Mixer %d Load Snapshot", mixer), "", string, writeOnly});
  for (int picture = 1; picture <= DHDRESTPictureCount; ++picture)
    iCallback({Format("picture/%d", picture), Format("Upload picture %d", picture), "", string, writeOnly});
}
