/*
 * Pins down how persistent values become JSON text and how text, files and streams become values
 * again. Documents are built with the factory functions or parsed from literals, then compared as
 * exact text or with Equals, so a change in spacing, number format or escaping shows up here.
 * Tests that touch the disk work inside their own TempFolder. Refused input is recognised by its
 * message, which says "object" when parsing a string and "value" when loading a file or stream.
 */
#include "Classes/PersistentStorageInterface.h"
#include "FailureOf.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <clocale>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>

using namespace std::string_literals;

namespace {

void WriteBytes(const std::filesystem::path& iPath, const std::string& iBytes)
{
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file, so the caller can load it straight away. Binary mode and the string's own length keep
  // zero bytes and line ends as given.
  std::ofstream(iPath, std::ios::binary) << iBytes;
}

std::string ReadBytes(const std::filesystem::path& iPath)
{
  std::ifstream file(iPath, std::ios::binary);
  // Stream buffer iterators hand over raw characters, whereas formatted reading would skip the
  // blanks and line ends these tests compare.
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The same text as UTF-16 little-endian with a byte-order mark (ASCII input only).
std::string Utf16LE(const std::string& iAscii)
{
  // These two bytes are U+FEFF with the low byte first. Each ASCII character then follows as its
  // code and a zero byte, so "{" becomes 7B 00.
  std::string bytes = "\xFF\xFE";
  for (char c : iAscii) {
    bytes += c;
    bytes += '\0';
  }
  return bytes;
}

// Holds a nested object, a list and both empty containers, so one document covers the layout
// cases. The writer tests spell out its exact text, so a change here means changing those literals
// too.
IPersistentObjectPtr SmallDocument()
{
  auto document = NewPersistentObject();
  // CreateObject returns the new member, not the document, so both setters fill "table".
  document->CreateObject("table")->SetNumber("n", 1.5)->SetString("text", "a b");
  auto list = document->CreateArray("list");
  list->AddBoolean(true);
  list->Add(NewPersistentNull());
  list->Add(NewPersistentArray());
  list->AddObject();
  return document;
}

// Lets a table of cases state a nested expected value in one expression.
IPersistentArrayPtr Array(std::initializer_list<IPersistentStoragePtr> iItems)
{
  auto array = NewPersistentArray();
  for (const auto& item : iItems)
    array->Add(item);
  return array;
}

}  // namespace

// The writer lists members in the order they were added; readers never depend on it.
TEST(PersistentJSON, WritesCompactTextWithoutWhitespace)
{
  // The first argument of AsJSon asks for indentation, the second for escaping.
  EXPECT_EQ(SmallDocument()->AsJSon(false, true), R"({"table":{"n":1.5,"text":"a b"},"list":[true,null,[],{}]})");

  auto list = NewPersistentArray();
  list->AddNumber(20000);
  list->AddBoolean(false);
  // Large and small magnitudes switch to an exponent with a capital E, no plus sign and no padding
  // zeros: 1e20 gives 1E20 and -0.000001 gives -1E-6, while 20000 stays plain.
  list->AddNumber(1e20);
  list->AddNumber(-0.000001);
  list->AddNumber(0.25);
  EXPECT_EQ(list->AsJSon(false, true), "[20000,false,1E20,-1E-6,0.25]");
}

TEST(PersistentJSON, WritesIndentedTextWithCrLfAndABlankAfterTheColon)
{
  // Each level adds two blanks, lines end in CR LF, and nothing follows the closing brace. The
  // empty list and object inside "list" stay on one line.
  EXPECT_EQ(SmallDocument()->AsJSon(true, true),
            "{\r\n"
            "  \"table\": {\r\n"
            "    \"n\": 1.5,\r\n"
            "    \"text\": \"a b\"\r\n"
            "  },\r\n"
            "  \"list\": [\r\n"
            "    true,\r\n"
            "    null,\r\n"
            "    [],\r\n"
            "    {}\r\n"
            "  ]\r\n"
            "}");
  EXPECT_EQ(NewPersistentObject()->AsJSon(true, true), "{}");
  EXPECT_EQ(NewPersistentArray()->AsJSon(true, true), "[]");
  EXPECT_EQ(NewPersistentString("x")->AsJSon(true, true), "\"x\"");
}

TEST(PersistentJSON, WritesNumbersWithAPointUnderAnyLocale)
{
  // The copy is needed because a later setlocale call may overwrite the string this pointer refers
  // to.
  const std::string previous = std::setlocale(LC_ALL, nullptr);
  // German uses a comma as decimal separator, so number code that follows the locale would write
  // 1,5 or stop reading 2.25 at the point.
  const bool switched = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
  auto document = NewPersistentObject();
  document->SetNumber("n", 1.5);
  EXPECT_EQ(document->AsJSon(false, true), R"({"n":1.5})");
  EXPECT_EQ(ParsePersistentJSON(R"({"n":2.25})")->AsObject()->FindNumber("n", 0), 2.25);
  // Has to come before the skip, which returns from the test. Otherwise tests that run later in
  // this process would inherit the German locale.
  std::setlocale(LC_ALL, previous.c_str());
  if (!switched)
    GTEST_SKIP() << "no German locale installed; checked under the C locale only";
}

TEST(PersistentJSON, NonFiniteNumbersAreWrittenAsNull)
{
  auto list = NewPersistentArray();
  // JSON has no notation for NaN or infinity, so such a number comes back as a null value and not
  // as a number.
  list->AddNumber(std::numeric_limits<double>::quiet_NaN());
  list->AddNumber(std::numeric_limits<double>::infinity());
  list->AddNumber(-std::numeric_limits<double>::infinity());
  EXPECT_EQ(list->AsJSon(false, true), "[null,null,null]");
}

TEST(PersistentJSON, TheLargestNumbersAreWrittenSoThatTheyReadBack)
{
  // At 15 significant digits the largest double rounds up to 1.79769313486232E308, which is
  // already outside the double range. The text must nevertheless read back as a finite number
  // close to the original.
  for (double value : {std::numeric_limits<double>::max(), -std::numeric_limits<double>::max()}) {
    const std::string text = NewPersistentNumber(value)->AsJSon(false, true);
    const auto readBack = ParsePersistentJSON(text);
    // Dividing by the value makes the tolerance relative: rounding to 15 digits shifts the result
    // by a few parts in 1e15, which 1e-14 allows.
    EXPECT_NEAR(readBack->AsNumber()->GetValue() / value, 1.0, 1e-14) << text;
  }
}

TEST(PersistentJSON, EscapesStrings)
{
  const struct {
    std::string text;
    std::string escaped;    // with escaping
    std::string unescaped;  // without escaping
  } cases[] = {
      {"plain / text", R"("plain / text")", R"("plain / text")"},
      {"quote \" backslash \\", R"("quote \" backslash \\")", R"("quote \" backslash \\")"},
      {"\b\t\n\f\r", R"("\b\t\n\f\r")", "\"\b\t\n\f\r\""},
      {"nul \0 \x01 \x1f"s, R"("nul \u0000 \u0001 \u001f")", "\"nul \\u0000 \x01 \x1f\""s},
      {"\x7f", "\"\x7f\"", "\"\x7f\""},
      {"\xC3\x84", R"("\u00c4")", "\"\xC3\x84\""},                        // U+00C4
      {"\xE2\x82\xAC", R"("\u20ac")", "\"\xE2\x82\xAC\""},                // U+20AC
      {"\xF0\x9F\x8E\xB5", R"("\ud83c\udfb5")", "\"\xF0\x9F\x8E\xB5\""},  // U+1F3B5
      {"bad \xFF byte", R"("bad \ufffd byte")", "\"bad \xFF byte\""},
  };
  for (const auto& c : cases) {
    const auto value = NewPersistentString(c.text);
    EXPECT_EQ(value->AsJSon(false, true), c.escaped) << c.text;
    EXPECT_EQ(value->AsJSon(false, false), c.unescaped) << c.text;
  }
}

TEST(PersistentJSON, EscapedTextReadsBackToTheSameString)
{
  // The s suffix keeps the characters after the embedded zero, where a plain literal converted to
  // a string would end.
  const std::string text = "\xC3\x84 \xF0\x9F\x8E\xB5 \"\\ \b\t\n\f\r \0 \x01"s;
  auto document = NewPersistentObject();
  // The text serves as name and value, because member names need the same escaping as strings.
  document->SetString(text, text);
  const auto readBack = ParsePersistentJSON(document->AsJSon(true, true));
  EXPECT_TRUE(readBack->Equals(document));
}

TEST(PersistentJSON, ParsesEveryKindAtTheTop)
{
  // A document need not be an object or array, and whitespace around the value is accepted.
  const struct {
    const char* text;
    TPersistentType type;
  } cases[] = {
      {"{}", TPersistentType::ptObject}, {"[]", TPersistentType::ptArray},   {"null", TPersistentType::ptNull},
      {"true", TPersistentType::ptBoolean}, {"20000", TPersistentType::ptNumber}, {"\"x\"", TPersistentType::ptString},
      {"  \r\n\t{} ", TPersistentType::ptObject},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ParsePersistentJSON(c.text)->GetType(), c.type) << c.text;
}

TEST(PersistentJSON, ReadsNumbers)
{
  // The value is compared exactly, while the written form keeps at most 15 significant digits.
  // 18446744073709551615 does not fit a signed 64-bit integer and is still read as a double, then
  // written as 1.84467440737096E19.
  const struct {
    const char* text;
    double value;
    const char* written;
  } cases[] = {
      {"20000", 20000, "20000"},
      {"-3", -3, "-3"},
      {"1.5", 1.5, "1.5"},
      {"1e20", 1e20, "1E20"},
      {"2.5E-6", 2.5e-6, "2.5E-6"},
      {"18446744073709551615", 18446744073709551615.0, "1.84467440737096E19"},
      {"-9223372036854775808", -9223372036854775808.0, "-9.22337203685478E18"},
      {"123456789012345678901234567890", 1.2345678901234568e29, "1.23456789012346E29"},
  };
  for (const auto& c : cases) {
    const auto value = ParsePersistentJSON(c.text);
    // An assertion, since AsNumber on another kind would throw and hide which text failed.
    ASSERT_EQ(value->GetType(), TPersistentType::ptNumber) << c.text;
    EXPECT_EQ(value->AsNumber()->GetValue(), c.value) << c.text;
    EXPECT_EQ(value->AsJSon(false, true), c.written) << c.text;
  }
}

TEST(PersistentJSON, IgnoresTextAfterTheFirstCompleteValue)
{
  // Parsing stops once a value is complete, so "[1]]" yields [1] and the surplus bracket is never
  // judged.
  const struct {
    const char* text;
    const char* compact;
  } cases[] = {
      {R"({"a":1} trailing {)", R"({"a":1})"},
      {"[1]]", "[1]"},
      {"12 34", "12"},
      {"true false", "true"},
      {R"("x"y)", R"("x")"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ParsePersistentJSON(c.text)->AsJSon(false, true), c.compact) << c.text;
}

TEST(PersistentJSON, RefusesTextsThatAreNotJSON)
{
  // "1." and "1e" are refused as broken numbers and not read as 1 with ignored text behind it.
  // Trailing commas, comments, single quotes, raw control characters in strings and bytes that are
  // not UTF-8 are refused as well.
  const char* texts[] = {
      "",
      "   ",
      "{a:1}",
      "{'a':1}",
      R"({"a":1,})",
      "[1,2,]",
      "[1,2",
      R"({"a":)",
      R"({"a")",
      "tru",
      "nul",
      "True",
      "undefined",
      "NaN",
      "Infinity",
      "1.",
      "-",
      "1e",
      ".5",
      "+1",
      R"("unterminated)",
      "\"raw\ttab\"",
      R"("bad \x escape")",
      "/* comment */ {}",
      "// comment\n{}",
      "\"\xFF\"",
  };
  for (const char* text : texts)
    EXPECT_EQ(FailureOf([&] { ParsePersistentJSON(text); }), "Not a valid JSON object") << text;
}

TEST(PersistentJSON, ReadsNumbersBeyondTheDoubleRangeAndLoneSurrogatesAsRFC8259AllowsThem)
{
  constexpr double Max = std::numeric_limits<double>::max();
  const std::string replacement = "\xEF\xBF\xBD";  // U+FFFD in UTF-8
  // The same size as 1e400 but without an exponent, so the limit must also hold for long runs of
  // plain digits.
  const std::string huge = "1" + std::string(400, '0');
  const struct {
    std::string text;
    IPersistentStoragePtr value;
  } cases[] = {
      {"1e400", NewPersistentNumber(Max)},
      {"-1.5E+999", NewPersistentNumber(-Max)},
      {huge, NewPersistentNumber(Max)},
      {"[1e-400, 2e308]", Array({NewPersistentNumber(0), NewPersistentNumber(Max)})},
      {R"("\ud800")", NewPersistentString(replacement)},
      {R"("a\udc00\ud800b")", NewPersistentString("a" + replacement + replacement + "b")},
      {R"("\ud800\u0041")", NewPersistentString(replacement + "A")},
      {R"("\ud83c\udfb5\uDBFF")", NewPersistentString("\xF0\x9F\x8E\xB5" + replacement)},
      // Escaped backslashes and numbers inside strings are text.
      {R"(["\\ud800", "1e400", "\ud800"])",
       Array({NewPersistentString("\\ud800"), NewPersistentString("1e400"), NewPersistentString(replacement)})},
      {R"({"\udfff": 1e999, "n": -1e999})", NewPersistentObject()->SetNumber(replacement, Max)->SetNumber("n", -Max)},
  };
  for (const auto& c : cases) {
    // The stream path must give the same result as the string path for each text.
    EXPECT_TRUE(ParsePersistentJSON(c.text)->Equals(c.value)) << c.text;
    std::istringstream stream(c.text);
    EXPECT_TRUE(LoadPersistentFromStream(stream)->Equals(c.value)) << c.text;
  }
  // Text the mending cannot save is still refused.
  for (const char* text : {R"(["\ud800", 1e400)", R"({"a": 1e400,})", "1e400e1"})
    EXPECT_EQ(FailureOf([&] { ParsePersistentJSON(text); }), "Not a valid JSON object") << text;
}

TEST(PersistentJSON, DuplicateNamesKeepTheLastValue)
{
  const auto object = ParsePersistentJSON(R"({"a":1,"b":2,"a":"last"})")->AsObject();
  // The second "a" replaces the first, even though its kind changes from number to string, and
  // adds no third member.
  EXPECT_EQ(object->GetCount(), 2);
  EXPECT_EQ(object->FindString("a", ""), "last");
}

TEST(PersistentJSON, NestingIsLimited)
{
  const auto nested = [](int iDepth) { return std::string(iDepth, '[') + std::string(iDepth, ']'); };
  // 512 levels are the deepest accepted nesting, and one more is refused.
  EXPECT_EQ(ParsePersistentJSON(nested(512))->GetType(), TPersistentType::ptArray);
  EXPECT_EQ(FailureOf([&] { ParsePersistentJSON(nested(513)); }), "Not a valid JSON object");
  // This text is unclosed and so invalid anyway. What counts is that the usual failure arrives
  // before recursion could exhaust the stack.
  EXPECT_EQ(FailureOf([&] { ParsePersistentJSON(std::string(1000000, '[')); }), "Not a valid JSON object");
  // Objects need their own check, since their nesting runs through member values instead of list
  // items.
  std::string objects;
  for (int i = 0; i < 100000; ++i)
    objects += R"({"a":)";
  EXPECT_EQ(FailureOf([&] { ParsePersistentJSON(objects); }), "Not a valid JSON object");
}

TEST(PersistentJSON, ParsedAndWrittenTextRoundTrips)
{
  const auto document = ParsePersistentJSON(
      R"({"Settings":{"Port":2008,"Ratio":0.25,"Host":"127.0.0.1","Enabled":true,"Extra":null},)"
      R"("Connections":[{"ID":"a","Type":"LWRP","Names":["x","\u00c4\ud83c\udfb5"]},{"ID":"b"}],"Empty":{},"None":[]})");
  // Layout and escaping may change the text but never the document, so all four combinations must
  // read back as equal.
  for (bool indent : {false, true})
    for (bool escape : {false, true})
      EXPECT_TRUE(ParsePersistentJSON(document->AsJSon(indent, escape))->Equals(document)) << indent << escape;
  EXPECT_EQ(document->AsObject()->FindObjectOrEmpty("Settings")->FindInteger("Port", 0), 2008);
}

TEST(PersistentJSON, SaveWritesIndentedAsciiAndLoadReadsItBack)
{
  TempFolder folder;
  const auto path = (folder.Path() / "config.json").string();
  auto document = SmallDocument();
  document->SetString("name", "\xC3\x84");
  document->SetNumber("count", 20000);
  document->Save(path);

  const std::string bytes = ReadBytes(path);
  EXPECT_EQ(bytes, document->AsJSon(true, true));
  EXPECT_NE(bytes.find("\"\\u00c4\""), std::string::npos);
  EXPECT_NE(bytes.find("\"count\": 20000"), std::string::npos);
  // The cast matters where char is signed: a byte such as 0xC3 would be negative there and slip
  // under 0x80.
  for (char c : bytes)
    EXPECT_TRUE(static_cast<unsigned char>(c) < 0x80);

  const auto loaded = LoadPersistentFromFile(path);
  EXPECT_TRUE(loaded->Equals(document));
  EXPECT_EQ(loaded->AsObject()->FindString("name", ""), "\xC3\x84");
}

TEST(PersistentJSON, SaveCanWriteAFileForTheUserOnly)
{
  TempFolder folder;
  const auto path = (folder.Path() / "config.json").string();
  NewPersistentObject()->Save(path, /*iOwnerOnly=*/true);
  struct stat info {};
  // Without a successful stat, the mode below would just be the zero it was initialised with.
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  // The mask drops the file type bits. 0600 leaves reading and writing to the owner and nothing to
  // group or others.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(PersistentJSON, SaveIntoAMissingFolderFailsNamingTheFile)
{
  TempFolder folder;
  const auto path = (folder.Path() / "missing" / "config.json").string();
  EXPECT_NE(FailureOf([&] { NewPersistentObject()->Save(path); }).find(path), std::string::npos);
}

TEST(PersistentJSON, FilesAreDecodedByTheirBytes)
{
  TempFolder folder;
  const std::string ascii = R"({"name":"plain","list":[1,2.5,true,null]})";
  // A mark of FF FE selects UTF-16, and EF BB BF is skipped as a UTF-8 mark. Without a mark, C3 84
  // is valid UTF-8 and gives U+00C4, whereas C4 FC cannot be UTF-8 and is read as Latin-1. In the
  // surrogate case "<" is the byte 3C, so 3C D8 B5 DF forms the pair D83C DFB5.
  const struct {
    const char* label;
    std::string bytes;
    std::string expected;  // the same document as escaped JSON text
  } cases[] = {
      {"ASCII", ascii, ascii},
      {"UTF-16 LE", Utf16LE(ascii), ascii},
      {"UTF-16 LE surrogate pair", "\xFF\xFE{\0\"\0n\0\"\0:\0\"\0<\xD8\xB5\xDF\"\0}\0"s, R"({"n":"\ud83c\udfb5"})"},
      {"UTF-16 LE lone surrogate", "\xFF\xFE{\0\"\0n\0\"\0:\0\"\0\x00\xD8\"\0}\0"s, R"({"n":"\ufffd"})"},
      {"UTF-8", "{\"n\":\"\xC3\x84\xE2\x82\xAC\"}"s, R"({"n":"\u00c4\u20ac"})"},
      {"Latin-1", "{\"n\":\"\xC4\xFC\"}"s, R"({"n":"\u00c4\u00fc"})"},
      {"UTF-8 byte-order mark", "\xEF\xBB\xBF{}"s, "{}"},
  };
  for (const auto& c : cases) {
    const auto path = folder.Path() / "file.json";
    // Opening the file for writing truncates it, so reusing one name leaves no bytes from the
    // previous case.
    WriteBytes(path, c.bytes);
    EXPECT_TRUE(LoadPersistentFromFile(path.string())->Equals(ParsePersistentJSON(c.expected))) << c.label;
  }
}

TEST(PersistentJSON, LoadingFailsOnEmptyOrBrokenContent)
{
  TempFolder folder;
  const auto path = folder.Path() / "file.json";
  // The second entry is a byte-order mark with no text after it, and the last is a UTF-8 mark cut
  // short.
  for (const std::string bytes : {"", "\xFF\xFE", "{\"a\":", "{a:1}", "\xEF\xBB"}) {
    WriteBytes(path, bytes);
    EXPECT_EQ(FailureOf([&] { LoadPersistentFromFile(path.string()); }), "Not a valid JSON value") << bytes;
    std::istringstream stream(bytes);
    EXPECT_EQ(FailureOf([&] { LoadPersistentFromStream(stream); }), "Not a valid JSON value") << bytes;
  }
}

TEST(PersistentJSON, LoadingAMissingFileNamesIt)
{
  TempFolder folder;
  const auto path = (folder.Path() / "nothing.json").string();
  const auto failure = FailureOf([&] { LoadPersistentFromFile(path); });
  EXPECT_NE(failure.find(path), std::string::npos) << failure;
  // A folder can exist and still not be loadable. Only the presence of a failure is checked, not
  // its wording.
  EXPECT_NE(FailureOf([&] { LoadPersistentFromFile(folder.Path().string()); }), "");
}

TEST(PersistentJSON, StreamsAreReadFromTheirFirstByte)
{
  std::istringstream stream(R"({"a":1})");
  // Starts the load in the middle of the text, so it succeeds only if the loader goes back to the
  // beginning.
  stream.seekg(3);
  EXPECT_EQ(LoadPersistentFromStream(stream)->AsObject()->FindNumber("a", 0), 1);
  // A second load works too, although the first has already consumed the stream.
  EXPECT_EQ(LoadPersistentFromStream(stream)->AsObject()->FindNumber("a", 0), 1);
}
