/*
 * Feeds single device lines through the parser and the event handler and compares what gets
 * published, including the value type. A line of an unexpected shape must publish nothing at all
 * instead of raising an error.
 */
#include "Protocols/WheatNet/BladeACIEvents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

// What the line publishes, as "path=value (type)".
Strings Published(const std::string& iLine)
{
  TWNIPMessage message;
  message.Parse(iLine);
  Strings published;
  // The handler reports through this callback, so one line can yield several entries, as the SYS
  // case with two properties shows.
  HandleBladeACIMessage(message, [&](const std::string& iParameter, const TParameterValue& iValue) {
    published.push_back(iParameter + "=" + iValue.ToCaption() + " (" +
                        std::string(ParameterValueTypeName(iValue.ValueType)) + ")");
  });
  return published;
}

}  // namespace

// The accepted numbers are 1 to 192 for SLIOs, 1 to 48 for LIOs and 1 to 256 for salvos; the cases
// sit on both sides of these limits.
TEST(BladeACIEvents, PublishLevelsSalvosAndSystemPropertiesOfTheExpectedShapeOnly)
{
  struct TCase {
    const char* Line;
    Strings Expected;
  };
  // An event needs exactly one parameter, so "LVL:1,X:2" is dropped whole. Only "1" means true:
  // "LVL:2" publishes false. The LIO group is compared as text, which is why "00.3" fails where
  // "0.3" passes. Of the first SYS line, MODEL is not published by this handler, only TEMP and
  // BLID are.
  const TCase cases[] = {
      {"<SYS|TEMP:41.5,BLID:14,MODEL:X>", {"system/temperature=41.5 (String)", "system/bladeid=14 (String)"}},
      {"<SYS:2|TEMP:hot>", {"system/temperature=hot (String)"}},
      {"<SYS|TEMP,BLID>", {}},
      {"<sys|TEMP:40>", {}},
      // Software logic: any SLIO the Blade has, configured or not.
      {"<SLIOEVENT:7|LVL:1>", {"slio/7=true (Boolean)"}},
      {"<SLIOEVENT:7|LVL:0>", {"slio/7=false (Boolean)"}},
      {"<SLIOEVENT:8|LVL:2>", {"slio/8=false (Boolean)"}},
      {"<SLIOEVENT:192|LVL:1>", {"slio/192=true (Boolean)"}},
      {"<SLIOEVENT:193|LVL:1>", {}},
      {"<SLIOEVENT:0|LVL:1>", {}},
      {"<SLIOEVENT:-1|LVL:1>", {}},
      {"<SLIOEVENT:99999999999|LVL:1>", {}},
      {"<SLIOEVENT:x|LVL:1>", {}},
      {"<SLIOEVENT|LVL:1>", {}},
      {"<SLIOEVENT:7>", {}},
      {"<SLIOEVENT:7|LVL>", {}},
      {"<SLIOEVENT:7|lvl:1>", {}},
      {"<SLIOEVENT:7|LVL:1,LVL:1>", {}},
      {"<SLIOEVENT:7|LVL:1,X:2>", {}},
      // Hardware logic: group 0 only.
      {"<LIOEVENT:0.3|LVL:1>", {"lio/0/3=true (Boolean)"}},
      {"<LIOEVENT:0.48|LVL:0>", {"lio/0/48=false (Boolean)"}},
      {"<LIOEVENT:1.3|LVL:1>", {}},
      {"<LIOEVENT:00.3|LVL:1>", {}},
      {"<LIOEVENT:0.49|LVL:1>", {}},
      {"<LIOEVENT:0.|LVL:1>", {}},
      {"<LIOEVENT:0.+3|LVL:1>", {}},
      {"<LIOEVENT:3|LVL:1>", {}},
      {"<LIOEVENT:0.3|LVL:1,X:1>", {}},
      // Salvos: fired ones only.
      {"<SALVOEVENT:3|FIRE:1>", {"salvo/3=(Trigger) (Trigger)"}},
      {"<SALVOEVENT:256|FIRE:1>", {"salvo/256=(Trigger) (Trigger)"}},
      {"<SALVOEVENT:3|FIRE:0>", {}},
      {"<SALVOEVENT:300|FIRE:1>", {}},
      {"<SALVOEVENT:0|FIRE:1>", {}},
      {"<SALVOEVENT:3|FIRE>", {}},
      {"<SALVOEVENT:3|FIRE:1,FIRE:1>", {}},
      {"<SLIO:7|LVL:1>", {}},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(Published(c.Line), c.Expected) << c.Line;
}
