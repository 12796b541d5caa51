#include "Classes/CmdLineHelper.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Tokens(std::string_view iCmdLine)
{
  std::vector<std::string> tokens;
  size_t position = 0;
  std::string token;
  while (ParseNextCmdLineParam(iCmdLine, position, token))
    tokens.push_back(token);
  return tokens;
}

}  // namespace

TEST(CmdLineHelper, SplitsTokensByTheQuotingRules)
{
  using List = std::vector<std::string>;
  const struct {
    std::string text;
    List tokens;
  } cases[] = {
      {R"(a\\\"b)", {R"(a\"b)"}},
      {R"("c d"e)", {"c de"}},
      {R"(a\\b)", {R"(a\\b)"}},
      {R"("a""b")", {"ab"}},
      {R"(x\\"y z")", {R"(x\y z)"}},
      {R"(trailing\)", {R"(trailing\)"}},
      {"\"open quote\t ends at the end", {"open quote\t ends at the end"}},
      {"orvalix -rootfolder  \"/tmp/my data\"\t\r\n", {"orvalix", "-rootfolder", "/tmp/my data"}},
      {"\x01\x02 one\x1Ftwo", {"one", "two"}},
      {std::string("before\0after", 12), {"before"}},
      {"\xC3\x84rger \"\xE2\x82\xAC 5\"", {"\xC3\x84rger", "\xE2\x82\xAC 5"}},
      {"\"\"", {""}},
      {"", {}},
      {" \t ", {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Tokens(c.text), c.tokens) << c.text;
}

TEST(CmdLineHelper, ArgumentsOfThisProcess)
{
  EXPECT_GE(CmdLineParamCount(), 0);
  EXPECT_EQ(CmdLineParamStr(CmdLineParamCount() + 1), "");
  const std::string program = CmdLineParamStr(0);
  EXPECT_TRUE(std::filesystem::path(program).is_absolute()) << program;
  EXPECT_TRUE(std::filesystem::exists(program));
  EXPECT_EQ(CmdLineParamStr(-3), program);
}
