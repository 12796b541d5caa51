#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// The parts of one Livewire Routing Protocol line: the command word, the positional arguments and
// the named values "KEY:value".
using TLWRPArguments = std::vector<std::string>;
using TLWRPValues = std::map<std::string, std::string, std::less<>>;

// Splits one line (without its line end) into its command, its positional arguments (in line
// order, quotes kept) and its named values (quotes removed, backslash-quote unescaped; a later key
// replaces an earlier one). Tokens are separated by spaces only; inside double quotes a space is
// part of the token. Clears the three outputs first; false when the line holds no token.
bool ParseLWRPLine(std::string_view iLine, std::string& oCommand, TLWRPArguments& oArguments, TLWRPValues& oValues);

// The value with every double quote written as backslash-quote, to be put between double quotes
// behind "KEY:". Nothing else is escaped.
std::string EscapeLWRPValue(std::string_view iValue);

// Whether the text holds a control character (CR, LF, any other below space, or DEL), which would
// end the line it is written into early and start another command.
bool HasLWRPControlCharacter(std::string_view iText);
