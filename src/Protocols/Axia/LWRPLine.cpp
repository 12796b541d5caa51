#include "Protocols/Axia/LWRPLine.h"

#include <algorithm>

namespace {

constexpr char Quote = '"';
constexpr char Backslash = '\\';

// Every backslash-quote replaced by a quote.
std::string Unescape(std::string_view iText)
{
  std::string result;
  result.reserve(iText.size());
  for (size_t i = 0; i < iText.size(); ++i) {
    if (iText[i] == Backslash && i + 1 < iText.size() && iText[i + 1] == Quote)
      ++i;
    result += iText[i];
  }
  return result;
}

// Splits at spaces outside quotes; quotes stay in their tokens, and inside quotes backslash-quote
// becomes a quote that does not end them.
void Tokenise(std::string_view iLine, TLWRPArguments& oTokens)
{
  std::string token;
  bool insideQuotes = false;
  for (size_t i = 0; i < iLine.size(); ++i) {
    const char c = iLine[i];
    if (!insideQuotes) {
      if (c == ' ') {
        if (!token.empty())
          oTokens.push_back(std::move(token));
        token.clear();
        continue;
      }
      insideQuotes = c == Quote;
    } else if (c == Backslash && i + 1 < iLine.size() && iLine[i + 1] == Quote) {
      ++i;  // an escaped quote: the quotes go on
    } else if (c == Quote) {
      insideQuotes = false;
    }
    token += iLine[i];
  }
  if (!token.empty())
    oTokens.push_back(std::move(token));
}

}  // namespace

bool ParseLWRPLine(std::string_view iLine, std::string& oCommand, TLWRPArguments& oArguments, TLWRPValues& oValues)
{
  oCommand.clear();
  oArguments.clear();
  oValues.clear();
  TLWRPArguments tokens;
  Tokenise(iLine, tokens);
  if (tokens.empty())
    return false;
  oCommand = std::move(tokens.front());
  for (auto token = tokens.begin() + 1; token != tokens.end(); ++token) {
    const size_t colon = token->find(':');
    if (colon == std::string::npos || colon == 0 || token->front() == Quote) {
      oArguments.push_back(std::move(*token));
      continue;
    }
    const std::string_view value = std::string_view(*token).substr(colon + 1);
    // A quoted value loses its first and its last character, whatever the last one is.
    oValues.insert_or_assign(token->substr(0, colon),
                             !value.empty() && value.front() == Quote
                                 ? Unescape(value.substr(1, value.size() >= 2 ? value.size() - 2 : 0))
                                 : std::string(value));
  }
  return true;
}

std::string EscapeLWRPValue(std::string_view iValue)
{
  std::string result;
  result.reserve(iValue.size());
  for (const char c : iValue) {
    if (c == Quote)
      result += Backslash;
    result += c;
  }
  return result;
}

bool HasLWRPControlCharacter(std::string_view iText)
{
  return std::any_of(iText.begin(), iText.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}
