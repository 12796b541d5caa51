/*
 * Turns set requests into device lines and checks which lines come out, whether the request counts
 * as handled and which value is echoed. The configuration decides the outcome: an enabled input
 * within the count takes a level or a pulse, while salvos need no configuration.
 */
#include "Protocols/WheatNet/BladeACISetRequests.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using enum TSlioMode;
using enum TSlioDirection;
using Strings = std::vector<std::string>;

// Index i is signal i + 1 in a parameter path: index 4 is "slio/5", a pulse, and index 5 is
// "slio/6", a tally. The entries at index 10 and 4 lie just past their counts of 10 and 4.
TBladeACIConnectionConfigData BladeConfig()
{
  TBladeACIConnectionConfigData config;
  config.SLIOCount = 10;
  config.SLIOConfig[4] = {smPulse, sdInput, ""};
  config.SLIOConfig[5] = {smTally, sdInput, ""};
  config.SLIOConfig[6] = {smTally, sdOutput, ""};
  config.SLIOConfig[7] = {smDisabled, sdInput, ""};
  config.SLIOConfig[10] = {smTally, sdInput, "beyond the count"};
  config.LIOCount = 4;
  config.LIOConfig[1] = {smTally, sdInput, ""};
  config.LIOConfig[2] = {smPulse, sdInput, ""};
  config.LIOConfig[3] = {smPulse, sdOutput, ""};
  config.LIOConfig[4] = {smPulse, sdInput, "beyond the count"};
  return config;
}

}  // namespace

TEST(BladeACISetRequests, SetOrPulseConfiguredInputsAndFireSalvos)
{
  const TParameterValue trigger = TParameterValue::NewTrigger();
  struct TCase {
    const char* Parameter;
    TParameterValue Value;
    Strings Lines;  // none: not handled
    // Left null for requests that are not handled, where the echoed value is not checked.
    const char* Echo = nullptr;
  };
  // A pulse input gets level 1 and then level 0, and a trigger does the same to a tally input.
  // Numbers in a path are read as numbers, so "slio/06" addresses SLIO 6 and "lio/00/2" group 0,
  // whereas the word before them must match in case.
  const TCase cases[] = {
      {"slio/5", trigger, {"<SLIO:5|LVL:1>", "<SLIO:5|LVL:0>"}, "(Trigger)"},
      {"slio/5", false, {"<SLIO:5|LVL:1>", "<SLIO:5|LVL:0>"}, "false"},  // a pulse pulses whatever the value
      {"slio/6", true, {"<SLIO:6|LVL:1>"}, "true"},
      {"slio/6", false, {"<SLIO:6|LVL:0>"}, "false"},
      {"slio/6", "true", {"<SLIO:6|LVL:1>"}, "true"},
      {"slio/6", int64_t{0}, {"<SLIO:6|LVL:0>"}, "0"},
      {"slio/6", trigger, {"<SLIO:6|LVL:1>", "<SLIO:6|LVL:0>"}, "(Trigger)"},
      {"slio/7", true, {}},  // an output
      {"slio/8", true, {}},  // disabled
      {"slio/11", true, {}},  // beyond the count
      {"slio/0", true, {}},
      {"slio/193", true, {}},
      {"slio/99999999999", true, {}},
      {"slio/06", true, {"<SLIO:6|LVL:1>"}, "true"},
      {"SLIO/6", true, {}},
      {"slio/6/x", true, {}},
      {"lio/0/2", true, {"<LIO:0.2|LVL:1>"}, "true"},
      {"lio/0/2", false, {"<LIO:0.2|LVL:0>"}, "false"},
      {"lio/0/3", true, {"<LIO:0.3|LVL:1>", "<LIO:0.3|LVL:0>"}, "true"},
      {"lio/0/4", trigger, {}},  // an output
      {"lio/0/5", trigger, {}},  // beyond the count
      {"lio/1/2", true, {}},
      {"lio/00/2", true, {"<LIO:0.2|LVL:1>"}, "true"},
      {"lio/2", true, {}},
      {"salvo/1", trigger, {"<SALVO:1|FIRE:1>"}, "(Trigger)"},
      {"salvo/256", true, {"<SALVO:256|FIRE:1>"}, "(Trigger)"},
      {"salvo/0", trigger, {}},
      {"salvo/257", trigger, {}},
      {"system/temperature", "20", {}},
  };
  const TBladeACIConnectionConfigData config = BladeConfig();
  for (const TCase& c : cases) {
    TSetParameterInfo info;
    info.Parameter = c.Parameter;
    info.Value = c.Value;
    // Starts out as the requested value. A salvo replaces it: "salvo/256" set to true must come
    // back as a trigger.
    info.EchoValue = c.Value;
    Strings lines;
    SetBladeACIParameter(config, info, [&](const std::string& iLine) { lines.push_back(iLine); });
    const std::string label = std::string(c.Parameter) + "=" + c.Value.ToCaption();
    EXPECT_EQ(lines, c.Lines) << label;
    // A request that produced no line must stay unhandled and without an echo.
    EXPECT_EQ(info.Handled, !c.Lines.empty()) << label;
    EXPECT_EQ(info.Echo, !c.Lines.empty()) << label;
    if (c.Echo) {
      EXPECT_EQ(info.EchoValue.ToCaption(), c.Echo) << label;
    }
  }
}
