// Arbitrary Blade lines through the parser and the Blade's message handling: every published path
// is one the Blade has (system properties, SLIO 1..192, LIO 0.1..48, salvos 1..256). The same texts
// as set-request paths and values: only configured inputs and salvos are written to, with
// well-formed lines.
#include "Classes/Format.h"
#include "Protocols/WheatNet/BladeACIEvents.h"
#include "Protocols/WheatNet/BladeACISetRequests.h"
#include "Protocols/WheatNet/WNIPParser.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>

namespace {

void Check(bool iCondition)
{
  if (!iCondition)
    std::abort();
}

const std::set<std::string>& PublishablePaths()
{
  static const std::set<std::string> paths = [] {
    std::set<std::string> result = {"system/temperature", "system/bladeid"};
    for (int n = 1; n <= BladeSLIOCount; ++n)
      result.insert(Format("slio/%d", n));
    for (int n = 1; n <= BladeLIOCount; ++n)
      result.insert(Format("lio/0/%d", n));
    for (int n = 1; n <= BladeSalvoCount; ++n)
      result.insert(Format("salvo/%d", n));
    return result;
  }();
  return paths;
}

const TBladeACIConnectionConfigData& Config()
{
  static const std::unique_ptr<TBladeACIConnectionConfigData> config = [] {
    auto result = std::make_unique<TBladeACIConnectionConfigData>();
    result->SLIOCount = 192;
    result->SLIOConfig[0] = {TSlioMode::smTally, TSlioDirection::sdInput, ""};
    result->SLIOConfig[1] = {TSlioMode::smPulse, TSlioDirection::sdInput, ""};
    result->SLIOConfig[2] = {TSlioMode::smTally, TSlioDirection::sdOutput, ""};
    result->LIOCount = 48;
    result->LIOConfig[0] = {TSlioMode::smTally, TSlioDirection::sdInput, ""};
    return result;
  }();
  return *config;
}

void CheckLine(const std::string& iLine)
{
  const std::set<std::string> allowed = {"<SLIO:1|LVL:0>",  "<SLIO:1|LVL:1>",  "<SLIO:2|LVL:0>",
                                         "<SLIO:2|LVL:1>",  "<LIO:0.1|LVL:0>", "<LIO:0.1|LVL:1>"};
  if (!allowed.contains(iLine)) {
    TWNIPMessage message;
    message.Parse(iLine);
    Check(message.Target.Key == "SALVO" && message.Parameters.size() == 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* iData, size_t iSize)
{
  const std::string text(reinterpret_cast<const char*>(iData), iSize);
  TWNIPMessage message;
  try {
    message.Parse(text);
    HandleBladeACIMessage(message, [](const std::string& iParameter, const TParameterValue&) {
      Check(PublishablePaths().contains(iParameter));
    });
  } catch (const EWNIPSyntaxError&) {
  } catch (const EWNIPParseError&) {
  }

  const std::string paths[] = {text, "slio/1", "slio/2", "lio/0/1", "salvo/" + text};
  for (const std::string& path : paths) {
    TSetParameterInfo info;
    info.Parameter = path;
    info.Value = text;
    try {
      SetBladeACIParameter(Config(), info, CheckLine);
    } catch (const std::runtime_error&) {
      // A value that is no Boolean: the set-request thread logs it.
    }
  }
  return 0;
}
