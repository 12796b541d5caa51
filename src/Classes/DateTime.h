#pragma once

#include <chrono>
#include <string>
#include <string_view>

// A local wall-clock date and time to the millisecond, without time zone, as time stamps are
// kept and shown. The zero value, TDateTime(), is midnight at the start of 1 January 1970.
using TDateTime = std::chrono::local_time<std::chrono::milliseconds>;

// The current local date and time.
TDateTime Now();

// False when the parts do not form a valid date (years 1 to 9999) and time of day.
bool TryEncodeDateTime(int iYear, int iMonth, int iDay, int iHour, int iMinute, int iSecond, int iMillisecond,
                       TDateTime& oValue);

// "YYYY-MM-DDThh:mm:ss", with ".zzz" when iWithMilliseconds; an empty text for the zero value
// when iEmptyForZero.
std::string DateTimeToISO8601(bool iEmptyForZero, bool iWithMilliseconds, TDateTime iValue);
// The short date and long time of the user's locale (the C library's, which the program sets from
// the environment), as log lines show them: "12/03/21 14:05:09" in the C locale.
std::string DateTimeToLocaleText(TDateTime iValue);

// The date-time of a text of exactly that form (milliseconds optional) that names a valid date and
// time; otherwise iDefault.
TDateTime ISO8601ToDateTime(std::string_view iText, TDateTime iDefault);
