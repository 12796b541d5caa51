// Arbitrary text as the lines a Livewire node sends, through the connection's line handler: every
// published path is a parameter the configuration declares (with every count at its largest, every
// level detector on and the front-panel status polled), with a value of its declared type. The same
// text as set-request paths and values: every line written is one line of a known command.
#include "Protocols/Axia/LWRPConnectionConfigData.h"
#include "Protocols/Axia/LWRPLine.h"
#include "Protocols/Axia/LWRPLineHandler.h"
#include "Protocols/Axia/LWRPSetRequests.h"

#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace {

void Check(bool iCondition)
{
  if (!iCondition)
    std::abort();
}

const TLWRPConnectionConfigData& Config()
{
  static const std::unique_ptr<TLWRPConnectionConfigData> config = [] {
    auto result = std::make_unique<TLWRPConnectionConfigData>();
    result->SourceCount = result->DestinationCount = result->GPICount = result->GPOCount = result->InputCount =
        LWRPMaxCount;
    result->MixpointCount = LWRPMaxMixpointCount;
    result->FPSTATEnabled = true;
    result->WriteableGPIs = true;
    for (TLWRPLevelConfig& level : result->LevelDetectConfig)
      level.Enabled = true;
    return result;
  }();
  return *config;
}

const std::map<std::string, TParameterValueType>& DeclaredTypes()
{
  static const std::map<std::string, TParameterValueType> types = [] {
    std::map<std::string, TParameterValueType> result;
    for (const TParameterInfo& info : Config().EnumerateParameters())
      result.emplace(info.ID, info.ValueDefinition.ValueType);
    return result;
  }();
  return types;
}

void CheckPublished(const std::string& iParameter, const TParameterValue& iValue)
{
  const auto declared = DeclaredTypes().find(iParameter);
  Check(declared != DeclaredTypes().end() && declared->second == iValue.ValueType);
}

void CheckWritten(const std::string& iLine)
{
  Check(!HasLWRPControlCharacter(iLine));
  std::string command;
  TLWRPArguments arguments;
  TLWRPValues values;
  Check(ParseLWRPLine(iLine, command, arguments, values));
  Check(command == "GPO" || command == "GPI" || command == "DST" || command == "SRC" || command == "MIX");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* iData, size_t iSize)
{
  const std::string_view text(reinterpret_cast<const char*>(iData), iSize);
  TLWRPLineHandler handler(Config());
  for (size_t start = 0; start <= text.size();) {
    const size_t end = std::min(text.find('\n', start), text.size());
    handler.HandleLine(text.substr(start, end - start), CheckPublished);
    start = end + 1;
  }

  const std::string value(text);
  const std::string paths[] = {value, "gpo/1/message", "destination/1/name", "source/2/gain", "mixer/1/" + value,
                               "gpi/3/pin/" + value};
  for (const std::string& path : paths) {
    TSetParameterInfo info;
    info.Parameter = path;
    info.Value = value;
    try {
      SetLWRPParameter(Config(), info, CheckWritten);
    } catch (const std::invalid_argument&) {
      // A text with a control character: the set-request thread logs it.
    }
  }
  return 0;
}
