/*
 * Pins down how one protocol line is taken apart into a command, positional arguments and named
 * values, and how text is made fit to go into such a line. The parser is driven from a table of
 * lines and expected parts, the escaper by direct comparison, and one round trip feeds escaped
 * text back through the parser. The control-character check is tested apart from both.
 */
#include "Protocols/Axia/LWRPLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct TParseCase {
  const char* Name;
  std::string Line;
  bool Result;
  std::string Command;
  TLWRPArguments Arguments;
  TLWRPValues Values;
};

}  // namespace

TEST(LWRPLine, SplitsALineIntoItsCommandPositionalArgumentsAndNamedValues)
{
  // A value that opens with a quote loses its first and its last character, whatever the last one
  // is: "abc def gives abc de.
  const TParseCase cases[] = {
      {"quoted values with a space", R"(DST 3 NAME:"Studio 1" ADDR:"239.192.0.1")", true, "DST", {"3"},
       {{"NAME", "Studio 1"}, {"ADDR", "239.192.0.1"}}},
      {"pin string", "GPI 1 hlHhl", true, "GPI", {"1", "hlHhl"}, {}},
      {"level event", "LVL ICH 2.L LOW", true, "LVL", {"ICH", "2.L", "LOW"}, {}},
      {"escaped quote in a value", R"(SRC 1 PSNM:"Say \"Hi\"")", true, "SRC", {"1"}, {{"PSNM", R"(Say "Hi")"}}},
      {"quoted positional keeps its quotes and colon", R"(X "a:b c" d)", true, "X", {R"("a:b c")", "d"}, {}},
      {"leading colon is positional", "X :abc", true, "X", {":abc"}, {}},
      {"key and colon only", "X KEY:", true, "X", {}, {{"KEY", ""}}},
      {"a lone quote as value", R"(X KEY:")", true, "X", {}, {{"KEY", ""}}},
      {"unterminated quote loses its last character", R"(X KEY:"abc def)", true, "X", {}, {{"KEY", "abc de"}}},
      {"runs of spaces and spaces at both ends", "  VER   DEVN:x  ", true, "VER", {}, {{"DEVN", "x"}}},
      {"tab inside a token", "X a\tb", true, "X", {"a\tb"}, {}},
      {"a later key replaces the earlier", "X K:1 K:2", true, "X", {}, {{"K", "2"}}},
      {"keys are case-sensitive", "X k:1 K:2", true, "X", {}, {{"k", "1"}, {"K", "2"}}},
      {"command as received", "ver", true, "ver", {}, {}},
      {"unquoted value keeps its backslash-quote", R"(X K:a\"b c")", true, "X", {}, {{"K", R"(a\"b c")"}}},
      {"backslash before an escaped quote", R"(X K:"a\\"b")", true, "X", {}, {{"K", R"(a"b)"}}},
      {"empty line", "", false, "", {}, {}},
      {"spaces only", "    ", false, "", {}, {}},
  };
  for (const TParseCase& c : cases) {
    // The outputs start with stale content, so a row passes only if the parser replaces all three,
    // also when it refuses the line.
    std::string command = "old";
    TLWRPArguments arguments = {"old"};
    TLWRPValues values = {{"old", "old"}};
    EXPECT_EQ(ParseLWRPLine(c.Line, command, arguments, values), c.Result) << c.Name;
    EXPECT_EQ(command, c.Command) << c.Name;
    EXPECT_EQ(arguments, c.Arguments) << c.Name;
    EXPECT_EQ(values, c.Values) << c.Name;
  }
}

TEST(LWRPLine, EscapesOnlyDoubleQuotes)
{
  EXPECT_EQ(EscapeLWRPValue(R"(Say "Hi")"), R"(Say \"Hi\")");
  EXPECT_EQ(EscapeLWRPValue(R"(back\slash)"), R"(back\slash)");
  EXPECT_EQ(EscapeLWRPValue(""), "");

  // What is escaped reads back as it was.
  std::string command;
  TLWRPArguments arguments;
  TLWRPValues values;
  // The escaper adds no enclosing quotes; the caller puts them around its result.
  ASSERT_TRUE(ParseLWRPLine(R"(DST 4 NAME:")" + EscapeLWRPValue(R"(A "B" C)") + "\"", command, arguments, values));
  EXPECT_EQ(values["NAME"], R"(A "B" C)");
}

TEST(LWRPLine, FindsTheControlCharactersThatWouldEndALine)
{
  for (const char* text : {"a\rb", "a\nb", "\x01", "tab\t", "\x7F"})
    EXPECT_TRUE(HasLWRPControlCharacter(text)) << text;
  // The bytes C3 and A4 are one UTF-8 letter. Where char is signed they are negative, so a plain
  // comparison with 0x20 would wrongly report them.
  for (const char* text : {"", "Studio 1", "\xC3\xA4", R"("\)"})
    EXPECT_FALSE(HasLWRPControlCharacter(text)) << text;
}
