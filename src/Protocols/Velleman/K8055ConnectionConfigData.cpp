/*
 * Loads and stores the card address and poll interval and lists the parameters the connection
 * offers. The values are taken as they are: TK8055Connection checks the address when it starts and
 * raises a too small interval to MinPollInterval. The paths listed must match those
 * TK8055Connection publishes and accepts, since both sides spell them out.
 */
#include "Protocols/Velleman/K8055ConnectionConfigData.h"

#include <algorithm>
#include <climits>

#include "Classes/Format.h"
#include "Protocols/Velleman/K8055Board.h"

IPersistentObjectPtr TK8055ConnectionConfigData::GetConfig() const
{
  IPersistentObjectPtr config = TBaseParameterConnectionConfigData::GetConfig();
  config->SetNumber("CardAddress", CardAddress);
  config->SetNumber("PollInterval", PollInterval);
  return config;
}

void TK8055ConnectionConfigData::SetConfig(const IPersistentObjectPtr& iConfig)
{
  TBaseParameterConnectionConfigData::SetConfig(iConfig);
  // A missing entry falls back to the same values the members start with, 0 and 50.
  CardAddress = FindInt(*iConfig, "CardAddress", 0);
  PollInterval = FindInt(*iConfig, "PollInterval", 50);
}

void TK8055ConnectionConfigData::DoEnumerateParameters(const TParameterCallback& iCallback) const
{
  TBaseParameterConnectionConfigData::DoEnumerateParameters(iCallback);
  const TParameterFlags read{TParameterFlag::tsCanRead};
  const TParameterFlags write{TParameterFlag::tsCanWrite};
  const auto boolean = TParameterValueDefinition::NewBoolean();
  const auto integer = TParameterValueDefinition::NewInteger();
  for (int input = 1; input <= K8055::DigitalInputCount; ++input)
    iCallback({Format("digital/in/%d", input), Format("Digital Input %d", input), "", boolean, read});
  // Outputs count from 1, as SetOutput expects: digital/out/1 to digital/out/8.
  for (int output = 1; output <= K8055::DigitalOutputCount; ++output)
    iCallback({Format("digital/out/%d", output), Format("Digital Out %d", output), "", boolean, write});
  iCallback({"digital/out/all", "All Digital Out", "", boolean, write});
  for (int input = 1; input <= K8055::AnalogChannelCount; ++input)
    iCallback({Format("analog/in/%d", input), Format("Analog Input %d", input), "", integer, read});
  // No range is passed with the definition; SetOutput refuses numbers outside 0..255.
  for (int output = 1; output <= K8055::AnalogChannelCount; ++output)
    iCallback({Format("analog/out/%d", output), Format("Analog Output %d", output), "", integer, write});
  iCallback({"analog/out/all", "All Analog Out", "", integer, write});
}
