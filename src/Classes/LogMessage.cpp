/*
 * Converts a log message to and from a persistent object, and to one line of tab-separated text.
 * ToPersistentObject and FromPersistentObject share their field names only as literals, so a name
 * has to change in both; the member Text goes under "Message".
 */
#include "Classes/LogMessage.h"

#include "EnumHelpers.h"

namespace {

IPersistentObjectPtr ShallowCopy(const IPersistentObject& iObject)
{
  return iObject.Clone()->AsObject();
}

}  // namespace

TLogMessage::TLogMessage(TLogLevel iLevel, std::string iOrigin, std::string iText, IPersistentObjectPtr iData)
    : Timestamp(Now()), Level(iLevel), Origin(std::move(iOrigin)), Text(std::move(iText)), Data(std::move(iData))
{
}

IPersistentObjectPtr TLogMessage::ToPersistentObject() const
{
  auto result = NewPersistentObject()
                    ->SetString("Timestamp", DateTimeToISO8601(false, true, Timestamp))
                    ->SetString("Level", TEnum<TLogLevel>::ToKey(Level))
                    ->SetString("Message", Text)
                    ->SetString("Origin", Origin);
  if (Data)
    result->SetObject("Data", ShallowCopy(*Data));
  return result;
}

TLogMessage TLogMessage::FromPersistentObject(const IPersistentObject& iObject)
{
  TLogMessage result;
  result.Timestamp = ISO8601ToDateTime(iObject.FindString("Timestamp", ""), TDateTime());
  result.Level = TEnum<TLogLevel>::FromKey(iObject.FindString("Level", ""));
  result.Origin = iObject.FindString("Origin", "");
  result.Text = iObject.FindString("Message", "");
  IPersistentObjectPtr data;
  // Without a "Data" object the member stays null, which ToPersistentObject and ToString test
  // before they use it. The copy keeps the message from holding iObject's own data object.
  if (iObject.FindObject("Data", data))
    result.Data = ShallowCopy(*data);
  return result;
}

std::string TLogMessage::ToString() const
{
  auto text = DateTimeToLocaleText(Timestamp) + '\t' + Origin + '\t' + TEnum<TLogLevel>::ToCaption(Level) + '\t' + Text;
  if (Data)
    text += '\t' + Data->AsJSon(false, true);
  return text;
}
