// Any text as a WheatNet-IP line: the parser either raises one of its two errors or gives a message
// whose texts are not empty, whose list matches its kind, and which reads back the same when
// written again with every character escaped.
#include "Protocols/WheatNet/WNIPParser.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void Check(bool iCondition)
{
  if (!iCondition)
    std::abort();
}

void CheckText(const std::string& iText)
{
  Check(!iText.empty());
  Check(iText.find('\0') == std::string::npos);
}

void CheckKeyValue(const TWNIPKeyValue& iKeyValue)
{
  CheckText(iKeyValue.Key);
  if (iKeyValue.HasValue)
    CheckText(iKeyValue.Value);
  else
    Check(iKeyValue.Value.empty());
}

std::string Escaped(const std::string& iText)
{
  std::string escaped;
  for (const char c : iText) {
    escaped += '/';
    escaped += c;
  }
  return escaped;
}

std::string Written(const TWNIPKeyValue& iKeyValue)
{
  return Escaped(iKeyValue.Key) + (iKeyValue.HasValue ? ":" + Escaped(iKeyValue.Value) : "");
}

std::string Written(const TWNIPMessage& iMessage)
{
  std::string line = "<" + Written(iMessage.Target);
  if (iMessage.MessageType != TWNIPMessageType::mtNone) {
    line += iMessage.MessageType == TWNIPMessageType::mtQuery ? "?" : "|";
    for (size_t i = 0; i < iMessage.Parameters.size(); ++i)
      line += (i == 0 ? "" : ",") + Written(iMessage.Parameters[i]);
  }
  return line + ">";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* iData, size_t iSize)
{
  const std::string_view line(reinterpret_cast<const char*>(iData), iSize);
  TWNIPMessage message;
  try {
    message.Parse(line);
  } catch (const EWNIPSyntaxError&) {
    return 0;
  } catch (const EWNIPParseError&) {
    return 0;
  }
  CheckKeyValue(message.Target);
  Check((message.MessageType == TWNIPMessageType::mtNone) == message.Parameters.empty());
  for (const TWNIPKeyValue& parameter : message.Parameters)
    CheckKeyValue(parameter);

  TWNIPMessage again;
  again.Parse(Written(message));
  Check(again.Target == message.Target && again.MessageType == message.MessageType &&
        again.Parameters == message.Parameters);
  return 0;
}
