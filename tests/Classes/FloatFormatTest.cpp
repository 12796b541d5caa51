#include "Classes/FloatFormat.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>

TEST(FloatFormat, WritesTheGeneralFormWithFifteenDigits)
{
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {0.0, "0"},
      {5.0, "5"},
      {5000.0, "5000"},
      {20000.0, "20000"},
      {-3.0, "-3"},
      {1.5, "1.5"},
      {-0.25, "-0.25"},
      {0.1, "0.1"},
      {1.0 / 3.0, "0.333333333333333"},
      {2.0 / 3.0, "0.666666666666667"},
      {0.00001, "0.00001"},
      {0.000001, "1E-6"},
      {0.0000015, "1.5E-6"},
      {123456789012345.0, "123456789012345"},
      {999999999999999.0, "999999999999999"},
      {1e15, "1E15"},
      {1e20, "1E20"},
      {-1e20, "-1E20"},
      {1234567890123456789.0, "1.23456789012346E18"},
      {9007199254740993.0, "9.00719925474099E15"},
      {0.99999999999999999, "1"},  // rounding to 15 digits can make a whole number
      {99999.99999999999, "100000"},
      {123456789012345.6, "123456789012346"},
      {-123456789012345.6, "-123456789012346"},
      {999999999999999.9, "1E15"},
      {0.000099999999999999999, "0.0001"},
      {std::numeric_limits<double>::quiet_NaN(), "NAN"},
      {std::numeric_limits<double>::infinity(), "INF"},
      {-std::numeric_limits<double>::infinity(), "-INF"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatFloat(c.value), c.text) << "value " << c.value;
    char buffer[FormatFloatBufferSize];
    EXPECT_EQ(std::string(buffer, FormatFloatTo(buffer, c.value)), c.text) << "value " << c.value;
  }
}

TEST(FloatFormat, IgnoresTheLocale)
{
  const char* previous = std::setlocale(LC_ALL, nullptr);
  const std::string saved = previous ? previous : "C";
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8") && !std::setlocale(LC_ALL, "fr_FR.UTF-8"))
    GTEST_SKIP() << "no locale with a decimal comma is installed";
  EXPECT_EQ(FormatFloat(1.5), "1.5");
  std::setlocale(LC_ALL, saved.c_str());
}
