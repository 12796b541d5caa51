#include "Classes/GlobalTypes.h"

TParameterInfo::TParameterInfo(std::string iID, std::string iCaption, std::string iDescription,
                               TParameterValueDefinition iValueDefinition, TParameterFlags iFlags)
    : ID(std::move(iID)),
      Caption(std::move(iCaption)),
      Description(std::move(iDescription)),
      Flags(iFlags),
      ValueDefinition(std::move(iValueDefinition))
{
}

TParameterInfo TParameterInfo::CreateForDynamic(std::string iID)
{
  return TParameterInfo(std::move(iID), {}, {}, TParameterValueDefinition::NewString(),
                        {TParameterFlag::tsCanRead, TParameterFlag::tsCanWrite});
}

std::string TParameterInfo::GetSummary() const
{
  if (Description.empty())
    return Caption;
  return Caption + " (" + Description + ")";
}

IPersistentObjectPtr TParameterInfo::Save() const
{
  auto result = NewPersistentObject()->SetString("ID", ID);
  if (!Caption.empty())
    result->SetString("Caption", Caption);
  if (!Description.empty())
    result->SetString("Description", Description);
  if (Flags.Contains(TParameterFlag::tsCanRead))
    result->SetBoolean("CanRead", true);
  if (Flags.Contains(TParameterFlag::tsCanWrite))
    result->SetBoolean("CanWrite", true);
  if (Flags.Contains(TParameterFlag::tsCanRequest))
    result->SetBoolean("CanRequest", true);
  return result->SetObject("ValueType", ValueDefinition.Save());
}

std::string TParameterState::GetCurrentValueCaption() const
{
  return ValueKnown ? CurrentValue.ToCaption() : std::string();
}

TConnectionInfo::TConnectionInfo(const IPersistentObject& iConfig)
    : ID(iConfig.FindString("ID", "")),
      ConnectionType(iConfig.FindString("Type", "")),
      Description(iConfig.FindString("Description", "")),
      Location(iConfig.FindString("Location", "")),
      Group(iConfig.FindString("Group", ""))
{
}

TSetParameterValueMessage::TSetParameterValueMessage(std::string iConnection, std::string iParameter,
                                                     TParameterValue iValue, std::string iDescription)
    : Connection(std::move(iConnection)),
      Parameter(std::move(iParameter)),
      Value(std::move(iValue)),
      Description(std::move(iDescription)),
      Timestamp(Now())
{
}

TSetParameterValueMessage TSetParameterValueMessage::CreateWithSource(
    std::string iConnection, std::string iParameter, TParameterValue iValue, std::string iSourceConnection,
    std::string iSourceParameter, TParameterValue iSourceValue, std::string iDescription)
{
  TSetParameterValueMessage result(std::move(iConnection), std::move(iParameter), std::move(iValue),
                                   std::move(iDescription));
  result.SourceConnection = std::move(iSourceConnection);
  result.SourceParameter = std::move(iSourceParameter);
  result.SourceValue = std::move(iSourceValue);
  return result;
}
