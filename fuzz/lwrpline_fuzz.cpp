// Arbitrary text as one Livewire Routing Protocol line: the tokenizer never reads outside the line,
// every named value is shorter than the line, and a value escaped for sending reads back unchanged
// unless it holds a backslash (which is sent as it is).
#include "Protocols/Axia/LWRPLine.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void Check(bool iCondition)
{
  if (!iCondition)
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* iData, size_t iSize)
{
  const std::string text(reinterpret_cast<const char*>(iData), iSize);
  std::string command;
  TLWRPArguments arguments;
  TLWRPValues values;
  const bool parsed = ParseLWRPLine(text, command, arguments, values);
  Check(parsed == !command.empty());
  Check(parsed || (arguments.empty() && values.empty()));
  for (const auto& [key, value] : values)
    Check(!key.empty() && key.size() + value.size() < text.size());

  // A quoted value without backslashes comes back whole, spaces and quotes included.
  const std::string line = "X K:\"" + EscapeLWRPValue(text) + "\"";
  Check(ParseLWRPLine(line, command, arguments, values));
  Check(arguments.empty() && values.size() == 1);
  Check(text.find('\\') != std::string::npos || values["K"] == text);
  return 0;
}
