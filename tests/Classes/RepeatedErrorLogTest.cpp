#include "Classes/RepeatedErrorLog.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using TLine = TRepeatedErrorLog::TLine;

std::string TextOf(const std::optional<TLine>& iLine)
{
  return iLine ? iLine->Text : "(nothing)";
}

TEST(RepeatedErrorLog, LogsTheFirstOfEachKindAndSumsUpRepeatsAtMostEvery10Seconds)
{
  TRepeatedErrorLog log;
  const auto t0 = TRepeatedErrorLog::TClock::time_point{} + 1h;
  EXPECT_EQ(TextOf(log.Add(TLogLevel::llError, "Error 101", "Error 101: bad CRC", t0)), "Error 101: bad CRC");
  EXPECT_EQ(TextOf(log.Add(TLogLevel::llWarning, "Error 102", "Error 102: frame cut short", t0)),
            "Error 102: frame cut short");
  for (int n = 0; n < 1233; ++n)
    ASSERT_FALSE(log.Add(TLogLevel::llError, "Error 101", "Error 101: bad CRC", t0 + 9s));
  const auto summary = log.Add(TLogLevel::llError, "Error 101", "Error 101: bad CRC", t0 + 10s);
  ASSERT_TRUE(summary);
  EXPECT_EQ(summary->Text, "Error 101: 1,234 more in the last 10 s");
  EXPECT_EQ(summary->Level, TLogLevel::llError);
  // The next summary is counted from this one.
  EXPECT_FALSE(log.Add(TLogLevel::llError, "Error 101", "Error 101: bad CRC", t0 + 19s));
  EXPECT_FALSE(log.Add(TLogLevel::llWarning, "Error 102", "Error 102: frame cut short", t0 + 5s));

  // A new link sums up what is pending, and the first of each kind is logged again.
  const auto pending = log.NewLink(t0 + 25s);
  ASSERT_EQ(pending.size(), 2u);
  EXPECT_EQ(pending[0].Text, "Error 101: 1 more in the last 15 s");
  EXPECT_EQ(pending[1].Text, "Error 102: 1 more in the last 25 s");
  EXPECT_EQ(pending[1].Level, TLogLevel::llWarning);
  EXPECT_EQ(TextOf(log.Add(TLogLevel::llError, "Error 101", "Error 101: bad CRC", t0 + 26s)), "Error 101: bad CRC");
  EXPECT_TRUE(log.NewLink(t0 + 27s).empty());
}

TEST(RepeatedErrorLog, CountsAreWrittenWithThousandsSeparators)
{
  EXPECT_EQ(FormatCount(0), "0");
  EXPECT_EQ(FormatCount(999), "999");
  EXPECT_EQ(FormatCount(1000), "1,000");
  EXPECT_EQ(FormatCount(16777216), "16,777,216");
}

}  // namespace
