#include "Protocols/Prodys/IkusNetConnectionConfigData.h"

#include "Protocols/Prodys/IkusNetAPI.h"
#include "Protocols/Prodys/ProdysEnums.h"

#include <algorithm>

int IkusNetCodecCount(int iCodecCount)
{
  return std::clamp(iCodecCount, 1, IkusNetMaxCodecCount);
}

int IkusNetLineCount(int iLineCount)
{
  return std::clamp(iLineCount, 1, IkusNetMaxLineCount);
}

IPersistentObjectPtr TIkusNetConnectionConfigData::GetConfig() const
{
  IPersistentObjectPtr config = TBaseProdysConnectionConfigData::GetConfig();
  config->SetString("User", User);
  config->SetString("Password", Password.Stored());
  config->SetNumber("CodecCount", CodecCount);
  config->SetNumber("LineCount", LineCount);
  return config;
}

void TIkusNetConnectionConfigData::SetConfig(const IPersistentObjectPtr& iConfig)
{
  TBaseProdysConnectionConfigData::SetConfig(iConfig);
  User = iConfig->FindString("User", "");
  Password = TProtectedCredential::FromStored(iConfig->FindString("Password", ""));
  CodecCount = FindInt(*iConfig, "CodecCount", DefaultCodecCount);
  LineCount = FindInt(*iConfig, "LineCount", DefaultLineCount);
}

void TIkusNetConnectionConfigData::DoEnumerateParameters(const TParameterCallback& iCallback) const
{
  TBaseProdysConnectionConfigData::DoEnumerateParameters(iCallback);
  const TParameterFlags read{TParameterFlag::tsCanRead};
  const TParameterFlags write{TParameterFlag::tsCanWrite};
  const auto status = MakeEnumIDDefinition<IkusNetAPI::_eIkusNetLineStatus>();
  const auto callType = MakeEnumIDDefinition<IkusNetAPI::_eIkusNetIPCallType>();
  const auto callContent = MakeEnumIDDefinition<IkusNetAPI::_eIkusNetCallContent>();
  const auto text = TParameterValueDefinition::NewString();
  const auto integer = TParameterValueDefinition::NewInteger();
  const auto boolean = TParameterValueDefinition::NewBoolean();
  const auto trigger = TParameterValueDefinition::NewTrigger();
  struct TParameter {
    const char* Path;
    const char* Caption;
    const TParameterValueDefinition& Definition;
    const TParameterFlags& Flags;
  };
  const TParameter codecParameters[] = {
      {"codec/%d/outgoing/address", "Codec %d Outgoing Address", text, write},
      {"codec/%d/outgoing/calltype", "Codec %d Outgoing Call Type", callType, write},
      {"codec/%d/outgoing/callcontent", "Codec %d Outgoing Call Content", callContent, write},
      {"codec/%d/action/call", "Codec %d Call", trigger, write},
      {"codec/%d/action/callfrombook", "Codec %d Call From Phonebook", integer, write},
      {"codec/%d/action/answer", "Codec %d Answer", trigger, write},
      {"codec/%d/action/hangup", "Codec %d Hangup", trigger, write},
  };
  const TParameter lineParameters[] = {
      {"codec/%d/line/%d/status", "Codec %d Line %d Status", status, read},
      {"codec/%d/line/%d/connected", "Codec %d Line %d connected", boolean, read},
      {"codec/%d/line/%d/address", "Codec %d Line %d Address", text, read},
      {"codec/%d/line/%d/disconnectioncode", "Codec %d Line %d Disconnection Code", integer, read},
      {"codec/%d/line/%d/calltype", "Codec %d Line %d Call Type", callType, read},
  };
  for (int codec = 1; codec <= IkusNetCodecCount(CodecCount); ++codec) {
    for (const TParameter& parameter : codecParameters)
      iCallback({FormatRuntime(parameter.Path, codec), FormatRuntime(parameter.Caption, codec), "",
                 parameter.Definition, parameter.Flags});
    for (int line = 1; line <= IkusNetLineCount(LineCount); ++line)
      for (const TParameter& parameter : lineParameters)
        iCallback({FormatRuntime(parameter.Path, codec, line), FormatRuntime(parameter.Caption, codec, line), "",
                   parameter.Definition, parameter.Flags});
  }
}
