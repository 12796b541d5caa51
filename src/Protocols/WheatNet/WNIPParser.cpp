/*
 * Turns a line of text into a message record in two passes. The tokenizer splits the text at the
 * delimiters and resolves escapes; a recursive descent parser then reads the tokens through
 * TTokenReader, looking one token ahead. Errors are raised as exceptions, and Parse assigns its
 * result only at the end. The lookup methods then search the parsed parameters in order.
 */
#include "Protocols/WheatNet/WNIPParser.h"

#include <optional>

namespace {

constexpr char Escape = '/';

std::optional<TWNIPTokenType> DelimiterType(char iChar)
{
  switch (iChar) {
  case '<':
    return TWNIPTokenType::ttLessThan;
  case '>':
    return TWNIPTokenType::ttGreaterThan;
  case ',':
    return TWNIPTokenType::ttComma;
  case ':':
    return TWNIPTokenType::ttColon;
  case '?':
    return TWNIPTokenType::ttQuestionMark;
  case '|':
    return TWNIPTokenType::ttPipe;
  default:
    return std::nullopt;
  }
}

// Reads the token list front to back; the final ttEOF is never passed.
class TTokenReader {
public:
  // The list must not be empty, since Peek reads a token without a check; the tokenizer's closing
  // ttEOF ensures that.
  explicit TTokenReader(std::vector<TWNIPToken> iTokens) : fTokens(std::move(iTokens)) {}

  TWNIPTokenType Peek() const { return fTokens[fNext].TokenType; }

  TWNIPToken Expect(TWNIPTokenType iType)
  {
    if (Peek() != iType)
      throw EWNIPSyntaxError();
    // The move takes the text, but the token type stays readable in the list, so Peek still works
    // on the last token after it was expected.
    TWNIPToken token = std::move(fTokens[fNext]);
    if (fNext + 1 < fTokens.size())
      ++fNext;
    return token;
  }

private:
  std::vector<TWNIPToken> fTokens;
  size_t fNext = 0;
};

TWNIPKeyValue ReadKeyValue(TTokenReader& ioReader)
{
  TWNIPKeyValue result;
  result.Key = ioReader.Expect(TWNIPTokenType::ttString).Value;
  // A colon makes the value mandatory: "MODEL:" followed by a comma raises a syntax error. As text
  // tokens are never empty, HasValue true implies a non-empty value.
  if (ioReader.Peek() == TWNIPTokenType::ttColon) {
    ioReader.Expect(TWNIPTokenType::ttColon);
    result.HasValue = true;
    result.Value = ioReader.Expect(TWNIPTokenType::ttString).Value;
  }
  return result;
}

std::vector<TWNIPKeyValue> ReadList(TTokenReader& ioReader)
{
  // The first entry is read unconditionally, so an empty list is a syntax error, and so is a
  // trailing comma.
  std::vector<TWNIPKeyValue> list{ReadKeyValue(ioReader)};
  while (ioReader.Peek() == TWNIPTokenType::ttComma) {
    ioReader.Expect(TWNIPTokenType::ttComma);
    list.push_back(ReadKeyValue(ioReader));
  }
  return list;
}

}  // namespace

// "<SLIOEVENT:5|LVL:1>" gives ten tokens: five delimiters, the texts SLIOEVENT, 5, LVL and 1, and
// the ttEOF.
std::vector<TWNIPToken> TokenizeWNIPMessage(std::string_view iInput)
{
  // Without a NUL, find returns npos and substr keeps the whole text.
  iInput = iInput.substr(0, iInput.find('\0'));
  std::vector<TWNIPToken> tokens;
  size_t at = 0;
  while (at < iInput.size()) {
    const char c = iInput[at];
    // Blanks are dropped only where a token could start. In "< SYS >" the first goes, but the
    // second joins the text, giving the key "SYS " that does not equal "SYS".
    if (c == ' ') {
      ++at;
    } else if (const auto delimiter = DelimiterType(c)) {
      tokens.push_back({*delimiter, {}});
      ++at;
    } else {
      std::string text;
      while (at < iInput.size() && !DelimiterType(iInput[at])) {
        // The character after the escape is added without a delimiter test: "A/,B" becomes the
        // single text "A,B", and "//" becomes "/".
        if (iInput[at] == Escape) {
          if (++at == iInput.size())
            throw EWNIPParseError("Unexpected end of input after escape");
        }
        text += iInput[at++];
      }
      tokens.push_back({TWNIPTokenType::ttString, std::move(text)});
    }
  }
  tokens.push_back({TWNIPTokenType::ttEOF, {}});
  return tokens;
}

void TWNIPMessage::Parse(std::string_view iInput)
{
  TTokenReader reader(TokenizeWNIPMessage(iInput));
  // Filled apart from the record, so an exception on the way leaves the record unchanged.
  TWNIPMessage message;
  reader.Expect(TWNIPTokenType::ttLessThan);
  message.Target = ReadKeyValue(reader);
  switch (reader.Peek()) {
  case TWNIPTokenType::ttQuestionMark:
    reader.Expect(TWNIPTokenType::ttQuestionMark);
    message.MessageType = TWNIPMessageType::mtQuery;
    message.Parameters = ReadList(reader);
    break;
  case TWNIPTokenType::ttPipe:
    reader.Expect(TWNIPTokenType::ttPipe);
    message.MessageType = TWNIPMessageType::mtCommand;
    message.Parameters = ReadList(reader);
    break;
  // The bracket is only looked at here; the common Expect after the switch takes it.
  case TWNIPTokenType::ttGreaterThan:
    message.MessageType = TWNIPMessageType::mtNone;
    break;
  default:
    throw EWNIPSyntaxError();
  }
  reader.Expect(TWNIPTokenType::ttGreaterThan);
  // Refuses text after the closing bracket, such as a second message on the same line.
  reader.Expect(TWNIPTokenType::ttEOF);
  *this = std::move(message);
}

bool TWNIPMessage::TryGetParameterValue(std::string_view iKey, std::string& oValue) const
{
  oValue.clear();
  for (const TWNIPKeyValue& parameter : Parameters)
    if (parameter.Key == iKey) {
      oValue = parameter.Value;
      // The first match decides: for "A,A:1" the result is false, although the second A has a
      // value.
      return parameter.HasValue;
    }
  return false;
}

std::string TWNIPMessage::GetParameterValue(std::string_view iKey, std::string_view iDefault) const
{
  std::string value;
  return TryGetParameterValue(iKey, value) ? value : std::string(iDefault);
}
