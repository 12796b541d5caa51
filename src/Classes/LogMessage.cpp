#include "Classes/LogMessage.h"

#include "EnumHelpers.h"

#include <ctime>

namespace {

IPersistentObjectPtr ShallowCopy(const IPersistentObject& iObject)
{
  return iObject.Clone()->AsObject();
}

// The user's short date and long time format (the C library's locale, which the program sets from
// the environment).
std::string LocalDisplayText(TDateTime iValue)
{
  using namespace std::chrono;
  const auto day = floor<days>(iValue);
  const year_month_day date(day);
  const hh_mm_ss time(floor<seconds>(iValue - day));
  std::tm parts{};
  parts.tm_year = static_cast<int>(date.year()) - 1900;
  parts.tm_mon = static_cast<int>(static_cast<unsigned>(date.month())) - 1;
  parts.tm_mday = static_cast<int>(static_cast<unsigned>(date.day()));
  parts.tm_hour = static_cast<int>(time.hours().count());
  parts.tm_min = static_cast<int>(time.minutes().count());
  parts.tm_sec = static_cast<int>(time.seconds().count());
  parts.tm_wday = static_cast<int>(weekday(day).c_encoding());
  parts.tm_isdst = -1;
  char buffer[128];
  return std::string(buffer, std::strftime(buffer, sizeof buffer, "%x %X", &parts));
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
  if (iObject.FindObject("Data", data))
    result.Data = ShallowCopy(*data);
  return result;
}

std::string TLogMessage::ToString() const
{
  auto text = LocalDisplayText(Timestamp) + '\t' + Origin + '\t' + TEnum<TLogLevel>::ToCaption(Level) + '\t' + Text;
  if (Data)
    text += '\t' + Data->AsJSon(false, true);
  return text;
}
