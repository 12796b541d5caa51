#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// The messages of the WheatNet-IP automation control interface: one bracketed message per line,
// such as "<SYS?>", "<SYS|MODEL:BLADE,VERSION:1.2>" or "<SLIOEVENT:5|LVL:1>":
//
//   message   := "<" key-value [ ( "?" | "|" ) list ] ">" end
//   list      := key-value { "," key-value }
//   key-value := string [ ":" string ]
//
// Blanks before a token are skipped, blanks inside and after a text belong to it; "/" takes the
// character after it into the text whatever it is.

enum class TWNIPTokenType { ttString, ttLessThan, ttGreaterThan, ttComma, ttColon, ttQuestionMark, ttPipe, ttEOF };

struct TWNIPToken {
  TWNIPTokenType TokenType = TWNIPTokenType::ttEOF;
  std::string Value;  // the text of a ttString token, empty otherwise

  bool operator==(const TWNIPToken&) const = default;
};

// A key with an optional value: HasValue is false when no ":" followed the key (Value is empty then).
struct TWNIPKeyValue {
  std::string Key;
  bool HasValue = false;
  std::string Value;

  bool operator==(const TWNIPKeyValue&) const = default;
};

// The list was introduced by "?" or by "|", or there is none.
enum class TWNIPMessageType { mtQuery, mtCommand, mtNone };

// A token that is not the one the grammar requires.
class EWNIPSyntaxError : public std::runtime_error {
public:
  EWNIPSyntaxError() : std::runtime_error("Syntax error") {}
};

// A "/" with nothing after it.
class EWNIPParseError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Every token of the text up to its end or its first NUL character, ending with one ttEOF.
// Raises EWNIPParseError "Unexpected end of input after escape".
std::vector<TWNIPToken> TokenizeWNIPMessage(std::string_view iInput);

// One parsed message.
struct TWNIPMessage {
  TWNIPKeyValue Target;
  TWNIPMessageType MessageType = TWNIPMessageType::mtNone;
  std::vector<TWNIPKeyValue> Parameters;  // in the order of the text, duplicates kept

  // Replaces the whole record by the message iInput holds (one line without its line end); raises
  // EWNIPSyntaxError or EWNIPParseError and then leaves the record as it was.
  void Parse(std::string_view iInput);

  // The value of the first parameter with exactly this key (letter case counts; the target is not
  // searched): true when it has one. oValue is empty otherwise.
  bool TryGetParameterValue(std::string_view iKey, std::string& oValue) const;
  // The value TryGetParameterValue finds, else iDefault (also for a key given without a value).
  std::string GetParameterValue(std::string_view iKey, std::string_view iDefault) const;
};
