#include "Protocols/Prodys/ProntoNetControlConnectionConfigData.h"

#include "Protocols/Prodys/ProdysEnums.h"
#include "Protocols/Prodys/ProntoNetAPI.h"

#include <algorithm>

IPersistentObjectPtr TProntoNetControlConnectionConfigData::GetConfig() const
{
  IPersistentObjectPtr config = TBaseProdysConnectionConfigData::GetConfig();
  config->SetNumber("LineCount", LineCount);
  return config;
}

void TProntoNetControlConnectionConfigData::SetConfig(const IPersistentObjectPtr& iConfig)
{
  TBaseProdysConnectionConfigData::SetConfig(iConfig);
  LineCount = FindInt(*iConfig, "LineCount", DefaultLineCount);
}

void TProntoNetControlConnectionConfigData::DoEnumerateParameters(const TParameterCallback& iCallback) const
{
  TBaseProdysConnectionConfigData::DoEnumerateParameters(iCallback);
  const TParameterFlags read{TParameterFlag::tsCanRead};
  const TParameterFlags write{TParameterFlag::tsCanWrite};
  const auto status = MakeEnumIDDefinition<ProntoNetAPI::_eLineStatus>();
  const auto callType = MakeEnumIDDefinition<ProntoNetAPI::_eIPCallType>();
  const auto text = TParameterValueDefinition::NewString();
  const auto integer = TParameterValueDefinition::NewInteger();
  const auto boolean = TParameterValueDefinition::NewBoolean();
  const auto trigger = TParameterValueDefinition::NewTrigger();
  struct TLineParameter {
    const char* Path;
    const char* Caption;
    const TParameterValueDefinition& Definition;
    const TParameterFlags& Flags;
  };
  const TLineParameter parameters[] = {
      {"line/%d/status", "Line %d Status", status, read},
      {"line/%d/connected", "Line %d Connected", boolean, read},
      {"line/%d/number", "Line %d Number", text, read},
      {"line/%d/disconnectioncode", "Line %d Disconnection Code", integer, read},
      {"line/%d/calltype", "Line %d Call Type", callType, read},
      {"line/%d/outgoing/number", "Line %d Outgoing Number", text, write},
      {"line/%d/outgoing/calltype", "Line %d Outgoing Call Type", callType, write},
      {"line/%d/action/call", "Line %d Call", trigger, write},
      {"line/%d/action/callfrombook", "Line %d Call From Phonebook", integer, write},
      {"line/%d/action/answer", "Line %d Answer", trigger, write},
      {"line/%d/action/hangup", "Line %d Hangup", trigger, write},
  };
  const int lines = std::clamp(LineCount, 0, ProntoNetDeclaredLineCount);
  for (int line = 1; line <= lines; ++line)
    for (const TLineParameter& parameter : parameters)
      iCallback({FormatRuntime(parameter.Path, line), FormatRuntime(parameter.Caption, line), "", parameter.Definition,
                 parameter.Flags});
}
