/*
 * Covers the message parser from tokens to lookups: accepted lines, rejected lines with their
 * error, parameter searches and the raw token list. A parse fills the message object it is called
 * on, and a failed one must leave that object as it was. The tables therefore compare whole
 * records, including whether a key came with a value.
 */
#include "Protocols/WheatNet/WNIPParser.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

using enum TWNIPMessageType;
using KV = TWNIPKeyValue;

// The flag keeps a key without a value apart from one with a value; both helpers exist to state
// that difference in the tables.
KV Key(std::string iKey) { return {std::move(iKey), false, ""}; }
KV Pair(std::string iKey, std::string iValue) { return {std::move(iKey), true, std::move(iValue)}; }

// The text of the error a parse raised, with its kind; empty when it succeeded.
std::string ParseError(TWNIPMessage& ioMessage, std::string_view iLine)
{
  // The prefix records which exception type arrived, so the tables can tell a grammar error from
  // an escape at the end of the input.
  try {
    ioMessage.Parse(iLine);
    return "";
  } catch (const EWNIPSyntaxError& e) {
    return std::string("syntax: ") + e.what();
  } catch (const EWNIPParseError& e) {
    return std::string("escape: ") + e.what();
  }
}

TWNIPMessage Parsed(std::string_view iLine)
{
  TWNIPMessage message;
  message.Parse(iLine);
  return message;
}

}  // namespace

TEST(WNIPMessage, ParsesWellFormedLines)
{
  struct TCase {
    std::string_view Line;
    KV Target;
    TWNIPMessageType Type;
    std::vector<KV> Parameters;
  };
  // In "<X|NAME:A/,B>" the escaped comma is text, so there is one parameter with the value "A,B"
  // and not a second key B. A line without "|" or "?" has the type mtNone. Repeated keys are kept
  // in their order. The NUL case passes its length, 10, because a view made from the bare literal
  // would already stop at the NUL.
  const TCase cases[] = {
      {"<SYS|MODEL:BLADE,VERSION:1.2>", Key("SYS"), mtCommand, {Pair("MODEL", "BLADE"), Pair("VERSION", "1.2")}},
      {"<SLIOEVENT:5|LVL:1>", Pair("SLIOEVENT", "5"), mtCommand, {Pair("LVL", "1")}},
      {"<SYS>", Key("SYS"), mtNone, {}},
      {"<SYS?MODEL,VERSION>", Key("SYS"), mtQuery, {Key("MODEL"), Key("VERSION")}},
      {"<SYS|A:1,A:2,B>", Key("SYS"), mtCommand, {Pair("A", "1"), Pair("A", "2"), Key("B")}},
      // Escapes take any character into the text, the escape character itself included.
      {"<X|NAME:A/,B>", Key("X"), mtCommand, {Pair("NAME", "A,B")}},
      {"<A/<B//C/ D/:E/>>", Key("A<B/C D:E>"), mtNone, {}},
      {"</?|/|:/|>", Key("?"), mtCommand, {Pair("|", "|")}},
      // Blanks before a token are skipped; those inside and after a text belong to it.
      {"< SYS | MODEL : X >", Key("SYS "), mtCommand, {Pair("MODEL ", "X ")}},
      {"<SALVO NAME:Morning show>", Pair("SALVO NAME", "Morning show"), mtNone, {}},
      {"  <SYS>  ", Key("SYS"), mtNone, {}},
      // Only the blank is skipped; a tab is text.
      {"<\tSYS>", Key("\tSYS"), mtNone, {}},
      // The input ends at its first NUL character.
      {std::string_view("<SYS>\0junk", 10), Key("SYS"), mtNone, {}},
  };
  for (const TCase& c : cases) {
    TWNIPMessage message;
    // Stops here on a failed parse, since the fields compared below would then be empty.
    ASSERT_EQ(ParseError(message, c.Line), "") << c.Line;
    EXPECT_EQ(message.Target, c.Target) << c.Line;
    EXPECT_EQ(message.MessageType, c.Type) << c.Line;
    EXPECT_EQ(message.Parameters, c.Parameters) << c.Line;
  }
}

TEST(WNIPMessage, RejectsWhatTheGrammarDoesNotAllowAndKeepsTheRecord)
{
  // The cases hold references to these two strings, so both must outlive the table.
  const std::string syntax = "syntax: Syntax error";
  const std::string escape = "escape: Unexpected end of input after escape";
  struct TCase {
    std::string_view Line;
    const std::string& Error;
  };
  // A lone "/" reports the escape error although "<" is missing as well: the escape failure takes
  // precedence over the grammar.
  const TCase cases[] = {
      {"", syntax},
      {"SYS>", syntax},                 // no "<"
      {"<SYS", syntax},                 // no ">"
      {"<SYS?>", syntax},               // a query without a list
      {"<SYS|>", syntax},
      {"<>", syntax},                   // no key
      {"<:5>", syntax},
      {"<SLIO:>", syntax},              // a ":" without a value
      {"<SYS|A:,B>", syntax},
      {"<SYS|A,,B>", syntax},
      {"<SYS|A,>", syntax},
      {"<SLIO:1:2>", syntax},
      {"<SYS||A>", syntax},
      {"<SYS?A|B>", syntax},
      {"<SYS>x", syntax},               // text after ">"
      {"<SYS><SYS>", syntax},
      {"<SYS>\r", syntax},              // a line that kept its carriage return
      {"<X|NAME:A/", escape},
      {"/", escape},
      {std::string_view("<X|A:x/\0y>", 10), escape},  // the input ends at the NUL
  };
  for (const TCase& c : cases) {
    // Each case starts from a filled message, so a parser that cleared or partly overwrote its
    // fields before failing would be caught.
    TWNIPMessage message = Parsed("<KEEP:1|A:2>");
    EXPECT_EQ(ParseError(message, c.Line), c.Error) << c.Line;
    EXPECT_EQ(message.Target, Pair("KEEP", "1")) << c.Line;
    EXPECT_EQ(message.Parameters, std::vector<KV>{Pair("A", "2")}) << c.Line;
  }
}

TEST(WNIPMessage, ParameterLookupsFindTheFirstKeyWithAValue)
{
  // Four traps for a lookup: a repeated key, a key without a value, a key whose trailing blank
  // belongs to it, and a target that is not a parameter.
  const TWNIPMessage message = Parsed("<SLIO:3|A:1,A:2,B,MODEL :X>");
  struct TCase {
    const char* Key;
    bool Found;
    const char* Value;
  };
  // "A" finds "1", the first of its two values. "B" is present but has no value and counts as not
  // found, as does "a", because case matters. "MODEL" misses the key "MODEL " with its blank.
  for (const TCase& c : {TCase{"A", true, "1"}, TCase{"B", false, ""}, TCase{"a", false, ""},
                         TCase{"MODEL", false, ""}, TCase{"SLIO", false, ""}, TCase{"", false, ""}}) {
    // A failed lookup must empty the output string, so it starts with text that would show if left
    // untouched.
    std::string value = "stale";
    EXPECT_EQ(message.TryGetParameterValue(c.Key, value), c.Found) << c.Key;
    EXPECT_EQ(value, c.Value) << c.Key;
    // The default stands in for a key without a value too, not just for a missing one.
    EXPECT_EQ(message.GetParameterValue(c.Key, "default"), c.Found ? c.Value : "default") << c.Key;
  }
}

TEST(WNIPMessage, TokenizesEveryDelimiterAndEndsWithEOF)
{
  using enum TWNIPTokenType;
  // Only string tokens carry text. The blank before ":" stays in "a b ", because a text runs up to
  // the next delimiter.
  EXPECT_EQ(TokenizeWNIPMessage("<a b :c,?|>"),
            (std::vector<TWNIPToken>{{ttLessThan, ""},
                                     {ttString, "a b "},
                                     {ttColon, ""},
                                     {ttString, "c"},
                                     {ttComma, ""},
                                     {ttQuestionMark, ""},
                                     {ttPipe, ""},
                                     {ttGreaterThan, ""},
                                     {ttEOF, ""}}));
  // Blanks alone produce no string token.
  EXPECT_EQ(TokenizeWNIPMessage("   "), (std::vector<TWNIPToken>{{ttEOF, ""}}));
}
