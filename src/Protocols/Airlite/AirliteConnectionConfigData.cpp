#include "Protocols/Airlite/AirliteConnectionConfigData.h"

#include "Classes/Format.h"

std::string AirliteButtonID(int iIndex)
{
  if (iIndex == AirliteAllButtons)
    return "all";
  return iIndex < 8 ? Format("%da", iIndex + 1) : Format("%db", iIndex - 7);
}

std::string AirliteButtonCaption(int iIndex)
{
  if (iIndex == AirliteAllButtons)
    return "All Buttons";
  return iIndex < 8 ? Format("%dA", iIndex + 1) : Format("%dB", iIndex - 7);
}

bool AirliteButtonExists(int iIndex, int iButtonRowCount)
{
  return (iIndex == AirliteAllButtons || (iIndex >= 0 && iIndex < AirliteButtonCount)) && iIndex % 8 < iButtonRowCount;
}

std::optional<int> FindAirliteButton(std::string_view iID, int iButtonRowCount)
{
  for (int index = 0; index < AirliteButtonCount; ++index)
    if (iID == AirliteButtonID(index))
      return AirliteButtonExists(index, iButtonRowCount) ? std::optional(index) : std::nullopt;
  if (iID == AirliteButtonID(AirliteAllButtons) && AirliteButtonExists(AirliteAllButtons, iButtonRowCount))
    return AirliteAllButtons;
  return std::nullopt;
}

IPersistentObjectPtr TBaseAirliteConnectionConfigData::GetConfig() const
{
  auto config = TBaseParameterConnectionConfigData::GetConfig();
  config->SetString("Host", Host);
  config->SetNumber("SendPort", SendPort);
  config->SetNumber("ReceivePort", ReceivePort);
  return config;
}

void TBaseAirliteConnectionConfigData::SetConfig(const IPersistentObjectPtr& iConfig)
{
  TBaseParameterConnectionConfigData::SetConfig(iConfig);
  Host = iConfig->FindString("Host", Host);
  SendPort = FindInt(*iConfig, "SendPort", SendPort);
  ReceivePort = FindInt(*iConfig, "ReceivePort", ReceivePort);
}

void TBaseAirliteConnectionConfigData::DoEnumerateParameters(const TParameterCallback& iCallback) const
{
  const TParameterFlags read{TParameterFlag::tsCanRead};
  const TParameterFlags write{TParameterFlag::tsCanWrite};
  const TParameterFlags readWrite{TParameterFlag::tsCanRead, TParameterFlag::tsCanWrite};
  const auto boolean = TParameterValueDefinition::NewBoolean();
  auto led = TParameterValueDefinition::NewString();
  for (const std::string& id : TEnum<TAirliteLEDStatus>::GetIDs())
    led.StringPickList += (led.StringPickList.empty() ? "" : "\r\n") + id;

  for (int index = 0; index < AirliteButtonCount; ++index) {
    if (!AirliteButtonExists(index, GetButtonRowCount()))
      continue;
    const std::string id = AirliteButtonID(index);
    const std::string caption = AirliteButtonCaption(index);
    iCallback({Format("button/%s/press", id), Format("Button %s Press", caption), "", boolean, read});
    iCallback({Format("button/%s/led", id), Format("Button %s LED", caption), "", led, write});
  }
  for (int channel = 1; channel <= GetFaderCount(); ++channel) {
    iCallback({Format("channel/%d/on", channel), Format("Channel %d On", channel), "", boolean, readWrite});
    iCallback({Format("channel/%d/fader", channel), Format("Channel %d Fader", channel), "", boolean, read});
    iCallback({Format("channel/%d/start", channel), Format("Channel %d Start", channel), "", boolean, read});
    iCallback({Format("channel/%d/cue", channel), Format("Channel %d Cue", channel), "", boolean, readWrite});
  }
  iCallback({"status/nonstop", "Non Stop Status", "", boolean, readWrite});
  iCallback({"status/micon", "Mic On Status", "", boolean, read});
  iCallback({"status/silence", "Silence Status", "", boolean, read});
}
