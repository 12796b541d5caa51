#include "Classes/Regex.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

TEST(Regex, MatchesAnywhereWithGroups)
{
  const TRegex regex(R"(<(\w+)\|(\d+)(:(\d+))?>)");
  EXPECT_EQ(regex.CaptureCount(), 4);
  TRegexMatch match;
  ASSERT_TRUE(regex.Match("noise <SLIO|12> more", match));
  EXPECT_EQ(match.Value(), "<SLIO|12>");
  EXPECT_EQ(match.Position(), 6u);
  EXPECT_EQ(match.Group(1), "SLIO");
  EXPECT_EQ(match.Group(2), "12");
  EXPECT_FALSE(match.GroupMatched(3));
  EXPECT_EQ(match.Group(4), "");
  EXPECT_EQ(match.Group(9), "");
  EXPECT_EQ(match.GroupCount(), 5);
  EXPECT_FALSE(regex.Match("<slio|x>", match));
  EXPECT_FALSE(match.Success());
  ASSERT_TRUE(regex.Match("<A|1> <B|2:3>", match, 1));
  EXPECT_EQ(match.Group(4), "3");
}

TEST(Regex, CaseAndInvalidInput)
{
  EXPECT_FALSE(TRegex("abc").IsMatch("ABC"));
  EXPECT_TRUE(TRegex("abc", true).IsMatch("xABCx"));
  EXPECT_TRUE(TRegex("^.$").IsMatch("\xC3\x84"));  // one character, two bytes
  EXPECT_TRUE(TRegex("b").IsMatch("\xFF\xFE" "b"));  // invalid UTF-8 is no error
  EXPECT_THROW(TRegex("(unclosed"), std::runtime_error);
  EXPECT_THROW(TRegex("\xFF"), std::runtime_error);
}

TEST(Regex, IteratesOverMatches)
{
  std::vector<std::string> found;
  for (const TRegexMatch& m : TRegex(R"(\d+)").Matches("a1 b22 c333"))
    found.emplace_back(m.Value());
  EXPECT_EQ(found, (std::vector<std::string>{"1", "22", "333"}));

  found.clear();
  for (const TRegexMatch& m : TRegex("x*").Matches("axxb"))
    found.emplace_back(std::to_string(m.Position()) + ":" + std::string(m.Value()));
  EXPECT_EQ(found, (std::vector<std::string>{"0:", "1:xx", "4:"}));
  EXPECT_TRUE(TRegex("z").Matches("abc").empty());
}

TEST(Regex, RegexMatchIgnoresAnEmptyMatch)
{
  TRegexMatch match;
  EXPECT_FALSE(RegexMatch("abc", TRegex("x*"), match));
  EXPECT_TRUE(RegexMatch("abc", TRegex("b+"), match));
  EXPECT_EQ(match.Value(), "b");
}

TEST(Regex, OneCompiledExpressionServesSeveralThreads)
{
  const TRegex regex(R"(^(\w+)=(\d+)$)");
  std::vector<std::thread> threads;
  std::vector<int> hits(4, 0);
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 500; ++i) {
        const std::string line = "key" + std::to_string(t) + "=" + std::to_string(i);
        TRegexMatch match;
        if (regex.Match(line, match) && match.Group(2) == std::to_string(i))
          ++hits[t];
      }
    });
  for (auto& thread : threads)
    thread.join();
  EXPECT_EQ(hits, (std::vector<int>{500, 500, 500, 500}));
}
