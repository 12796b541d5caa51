/*
 * Converts local wall-clock values to and from calendar parts, ISO 8601 text and the locale's
 * text. The writers split a value alike: rounding down to the day gives the date, and the rest is
 * the time of day. The ISO reader only checks the form and picks out digits, leaving the ranges to
 * TryEncodeDateTime. The time zone matters only in Now; after that a value is plain calendar
 * arithmetic.
 */
#include "Classes/DateTime.h"

#include "Classes/Format.h"

#include <algorithm>
#include <ctime>

using namespace std::chrono;

TDateTime Now()
{
  // One reading of the clock gives both the seconds and the milliseconds; two could fall on either
  // side of a full second.
  const auto now = system_clock::now();
  const std::time_t since1970 = system_clock::to_time_t(now);
  std::tm local{};
  ::localtime_r(&since1970, &local);
  const auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  const year_month_day date{year(local.tm_year + 1900), month(static_cast<unsigned>(local.tm_mon + 1)),
                            day(static_cast<unsigned>(local.tm_mday))};
  // tm_sec may be 60 in a leap second, which would carry into the next minute, so it is held at
  // 59.
  return local_days(date) + hours(local.tm_hour) + minutes(local.tm_min) + seconds(std::min(local.tm_sec, 59)) +
         milliseconds(millis);
}

bool TryEncodeDateTime(int iYear, int iMonth, int iDay, int iHour, int iMinute, int iSecond, int iMillisecond,
                       TDateTime& oValue)
{
  // Checked before the calendar types are built, since month and day hold only small numbers and a
  // large one would not survive the conversion.
  if (iYear < 1 || iYear > 9999 || iMonth < 1 || iMonth > 12 || iDay < 1 || iDay > 31)
    return false;
  const year_month_day date{year(iYear), month(static_cast<unsigned>(iMonth)), day(static_cast<unsigned>(iDay))};
  // ok() knows the length of each month: it refuses 2023-02-29 and accepts 2024-02-29. oValue is
  // left untouched on every refusal.
  if (!date.ok() || iHour < 0 || iHour > 23 || iMinute < 0 || iMinute > 59 || iSecond < 0 || iSecond > 59 ||
      iMillisecond < 0 || iMillisecond > 999)
    return false;
  oValue = local_days(date) + hours(iHour) + minutes(iMinute) + seconds(iSecond) + milliseconds(iMillisecond);
  return true;
}

std::string DateTimeToISO8601(bool iEmptyForZero, bool iWithMilliseconds, TDateTime iValue)
{
  if (iEmptyForZero && iValue == TDateTime())
    return {};
  // Rounds down, also before 1970: one millisecond before the zero value gives
  // 1969-12-31T23:59:59.999.
  const auto midnight = floor<days>(iValue);
  const year_month_day date(midnight);
  const hh_mm_ss<milliseconds> time(iValue - midnight);
  std::string text = Format("%.4d-%.2d-%.2dT%.2d:%.2d:%.2d", static_cast<int>(date.year()),
                            static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                            time.hours().count(), time.minutes().count(), time.seconds().count());
  if (iWithMilliseconds)
    text += Format(".%.3d", time.subseconds().count());
  return text;
}

std::string DateTimeToLocaleText(TDateTime iValue)
{
  const auto midnight = floor<days>(iValue);
  const year_month_day date(midnight);
  const hh_mm_ss<seconds> time(floor<seconds>(iValue - midnight));
  std::tm parts{};
  // tm counts years from 1900 and months from 0, so March 2021 is 121 and 2.
  parts.tm_year = static_cast<int>(date.year()) - 1900;
  parts.tm_mon = static_cast<int>(static_cast<unsigned>(date.month())) - 1;
  parts.tm_mday = static_cast<int>(static_cast<unsigned>(date.day()));
  parts.tm_hour = static_cast<int>(time.hours().count());
  parts.tm_min = static_cast<int>(time.minutes().count());
  parts.tm_sec = static_cast<int>(time.seconds().count());
  // Filled in because a locale's date format may show the weekday; both sides count from Sunday as
  // 0.
  parts.tm_wday = static_cast<int>(weekday(midnight).c_encoding());
  parts.tm_isdst = -1;
  char buffer[128];
  // strftime returns the length written, or 0 when the text does not fit, which gives an empty
  // string.
  return std::string(buffer, std::strftime(buffer, sizeof buffer, "%x %X", &parts));
}

namespace {

// The number written in iText at iPos with exactly iDigits ASCII digits, or -1.
int Digits(std::string_view iText, size_t iPos, size_t iDigits)
{
  if (iPos + iDigits > iText.size())
    return -1;
  int value = 0;
  for (size_t i = iPos; i < iPos + iDigits; ++i) {
    // Signs and spaces are refused too, so -1 can only mean a failure.
    if (iText[i] < '0' || iText[i] > '9')
      return -1;
    value = value * 10 + (iText[i] - '0');
  }
  return value;
}

}  // namespace

TDateTime ISO8601ToDateTime(std::string_view iText, TDateTime iDefault)
{
  // YYYY-MM-DDThh:mm:ss[.zzz]
  constexpr size_t ShortLength = 19;
  constexpr size_t LongLength = 23;
  if (iText.size() != ShortLength && iText.size() != LongLength)
    return iDefault;
  // The length check above makes these positions valid to read.
  for (const auto& [pos, separator] : {std::pair{4, '-'}, {7, '-'}, {10, 'T'}, {13, ':'}, {16, ':'}})
    if (iText[pos] != separator)
      return iDefault;
  if (iText.size() == LongLength && iText[ShortLength] != '.')
    return iDefault;

  const int millisecond = iText.size() == LongLength ? Digits(iText, ShortLength + 1, 3) : 0;
  TDateTime value;
  // A -1 from Digits needs no check of its own: it is below the lowest value allowed for every
  // part.
  if (!TryEncodeDateTime(Digits(iText, 0, 4), Digits(iText, 5, 2), Digits(iText, 8, 2), Digits(iText, 11, 2),
                         Digits(iText, 14, 2), Digits(iText, 17, 2), millisecond, value))
    return iDefault;
  return value;
}
