#include "Protocols/DHD/DHD2200SetRequests.h"

#include "Fixtures/FakeDHD2200Console.h"
#include "Protocols/DHD/DHD2200Frame.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

struct TSetResult {
  Strings Wire;  // each frame's bytes on the wire
  TSetParameterInfo Info;
};

TSetResult Set(const std::string& iPath, const TParameterValue& iValue)
{
  TSetResult result;
  result.Info.Parameter = iPath;
  result.Info.Value = iValue;
  result.Info.EchoValue = iValue;
  SetDHD2200Parameter(result.Info, [&](std::span<const uint8_t> iData) {
    const std::vector<uint8_t> wire = BuildDHD2200Frame(iData);
    result.Wire.push_back(HexFromBytes({reinterpret_cast<const char*>(wire.data()), wire.size()}));
  });
  return result;
}

}  // namespace

TEST(DHD2200SetRequests, SendsAFrameForEachFaderRequestAndEchoesOnAndCue)
{
  const struct {
    const char* path;
    TParameterValue value;
    const char* wire;  // nullptr: nothing sent, not handled
    std::optional<bool> echo;
  } cases[] = {
      {"fader/3/source", 300, "FD 04 CB 03 01 2C", {}},
      {"fader/1/source", 0xF8FD, "FD 04 CB 01 F8 08 F8 0D", {}},
      {"fader/16/source", -1, "FD 04 CB 10 F8 0F F8 0F", {}},   // the low 16 bits
      {"fader/2/source", 70000, "FD 04 CB 02 11 70", {}},
      {"fader/2/source", "513", "FD 04 CB 02 02 01", {}},
      {"fader/2/source", 300.9, "FD 04 CB 02 01 2C", {}},
      {"fader/16/on", true, "FD 03 4A 10 01", true},
      {"fader/1/on", false, "FD 03 4A 01 00", false},
      {"fader/01/on", "true", "FD 03 4A 01 01", true},
      {"fader/4/cue", true, "FD 03 49 04 01", true},
      {"fader/4/cue", 0, "FD 03 49 04 00", false},
      {"fader/17/on", true, nullptr, {}},
      {"fader/0/cue", true, nullptr, {}},
      {"fader/17/source", 1, nullptr, {}},
      {"fader/1/led/cue", true, nullptr, {}},
      {"fader/1/button/on", true, nullptr, {}},
      {"Fader/1/on", true, nullptr, {}},
      {"fader/1/on/x", true, nullptr, {}},
      {"fader/-1/on", true, nullptr, {}},
      {"main/lcd/1", "text", nullptr, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " = " + c.value.ToCaption());
    const TSetResult result = Set(c.path, c.value);
    EXPECT_EQ(result.Wire, c.wire ? Strings{c.wire} : Strings{});
    EXPECT_EQ(result.Info.Handled, c.wire != nullptr);
    EXPECT_EQ(result.Info.Echo, c.echo.has_value());
    if (c.echo) {
      EXPECT_EQ(result.Info.EchoValue.ValueType, TParameterValueType::pvtBoolean);
      EXPECT_EQ(result.Info.EchoValue.AsBoolean(), *c.echo);
    }
  }
}

TEST(DHD2200SetRequests, AFaderNumberThatFitsNoIntegerFailsAndSendsNothing)
{
  TSetResult result;
  EXPECT_THROW(result = Set("fader/99999999999/on", true), std::runtime_error);
  EXPECT_TRUE(result.Wire.empty());
}
