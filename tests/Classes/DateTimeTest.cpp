#include "Classes/DateTime.h"

#include <gtest/gtest.h>

#include <chrono>
#include <clocale>

namespace {

TDateTime Make(int y, int mo, int d, int h, int mi, int s, int ms)
{
  TDateTime value;
  EXPECT_TRUE(TryEncodeDateTime(y, mo, d, h, mi, s, ms, value));
  return value;
}

}  // namespace

TEST(DateTime, WritesISO8601)
{
  const TDateTime value = Make(2021, 1, 3, 4, 5, 6, 7);
  EXPECT_EQ(DateTimeToISO8601(false, true, value), "2021-01-03T04:05:06.007");
  EXPECT_EQ(DateTimeToISO8601(true, false, value), "2021-01-03T04:05:06");
  EXPECT_EQ(DateTimeToISO8601(false, false, Make(999, 12, 31, 23, 59, 59, 999)), "0999-12-31T23:59:59");
  EXPECT_EQ(DateTimeToISO8601(true, true, TDateTime()), "");
  EXPECT_EQ(DateTimeToISO8601(false, false, TDateTime()), "1970-01-01T00:00:00");
}

TEST(DateTime, ReadsISO8601AndRefusesAnythingElse)
{
  const TDateTime fallback = Make(2000, 1, 1, 0, 0, 0, 0);
  EXPECT_EQ(ISO8601ToDateTime("2021-01-03T04:05:06.007", fallback), Make(2021, 1, 3, 4, 5, 6, 7));
  EXPECT_EQ(ISO8601ToDateTime("2021-01-03T04:05:06", fallback), Make(2021, 1, 3, 4, 5, 6, 0));
  EXPECT_EQ(ISO8601ToDateTime("2024-02-29T23:59:59.999", fallback), Make(2024, 2, 29, 23, 59, 59, 999));
  const char* const refused[] = {
      "2021-01-03T04:05:06Z",       "2021-01-03T04:05:06+01:00", "2021-13-03T04:05:06", "2021-00-03T04:05:06",
      "2023-02-29T04:05:06",        "2021-04-31T04:05:06",       "2021-01-03T24:00:00", "2021-01-03T04:60:06",
      "2021-01-03T04:05:60",        "0000-01-03T04:05:06",       "2021-01-03 04:05:06", "2021-01-03T04:05:06.07",
      "2021-01-03T04:05:06.0070",   "2021-01-03T04:05:06,007",   "2021-1-03T04:05:06",  "+021-01-03T04:05:06",
      "2021-01-03T04:05:06\n",      "2021-01-03T04:05:0x",       "",                    "garbage",
  };
  for (const char* text : refused)
    EXPECT_EQ(ISO8601ToDateTime(text, fallback), fallback) << text;
}

TEST(DateTime, RoundTripsEveryMillisecondPart)
{
  for (int ms : {0, 1, 10, 500, 999}) {
    const TDateTime value = Make(1999, 12, 31, 23, 59, 58, ms);
    EXPECT_EQ(ISO8601ToDateTime(DateTimeToISO8601(false, true, value), TDateTime()), value);
  }
}

TEST(DateTime, NowIsTheLocalWallClock)
{
  const TDateTime before = Now();
  const TDateTime after = Now();
  EXPECT_LE(before, after);
  // Within a day of the UTC clock, whatever the zone.
  const auto utc = std::chrono::floor<std::chrono::milliseconds>(std::chrono::system_clock::now()).time_since_epoch();
  EXPECT_LT(std::chrono::abs(after.time_since_epoch() - utc), std::chrono::hours(26));
}

TEST(DateTime, LocaleTextFollowsTheUsersFormats)
{
  const TDateTime value = Make(2021, 12, 3, 14, 5, 9, 987);
  EXPECT_EQ(DateTimeToLocaleText(value), "12/03/21 14:05:09");

  const std::string saved = std::setlocale(LC_ALL, nullptr);
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
    GTEST_SKIP() << "de_DE.UTF-8 is not installed (scripts/install-deps adds locales-all)";
  EXPECT_EQ(DateTimeToLocaleText(value), "03.12.2021 14:05:09");
  std::setlocale(LC_ALL, saved.c_str());
}
