/*
 * Turns a set request into message lines for a Blade. The path is matched against three patterns,
 * the number is checked against the configuration or the salvo range, and the lines go out through
 * the callback. A request is marked handled only after its lines were written, so an exception
 * from the callback leaves it unmarked. Requests that fit nothing return unmarked as well.
 */
#include "Protocols/WheatNet/BladeACISetRequests.h"

#include "Classes/Format.h"
#include "Classes/Tools.h"

#include <optional>
#include <span>

namespace {

// The entry of signal iNumber when it is one of the first iCount and in use as an input.
const TBladeLogicConfig* ConfiguredInput(std::span<const TBladeLogicConfig> iList, int iCount, int iNumber)
{
  // This test guards the index below; it relies on iCount not exceeding the list's size, which the
  // effective counts ensure.
  if (iNumber < 1 || iNumber > iCount)
    return nullptr;
  const TBladeLogicConfig& entry = iList[static_cast<size_t>(iNumber - 1)];
  return entry.IsInput() ? &entry : nullptr;
}

// iLevelLine(level) gives the line that sets the signal to a level.
template <class TLevelLine>
void SetLogic(const TBladeLogicConfig& iEntry, TSetParameterInfo& ioInfo, const TBladeACIWriteLine& iWriteLine,
              TLevelLine iLevelLine)
{
  // A pulse signal ignores the value, so even false pulses it. The order 1, then 0 leaves the
  // signal at rest; a trigger value does the same to a tally.
  if (iEntry.Mode == TSlioMode::smPulse || ioInfo.Value.ValueType == TParameterValueType::pvtTrigger) {
    iWriteLine(iLevelLine(1));
    iWriteLine(iLevelLine(0));
  } else {
    iWriteLine(iLevelLine(ioInfo.Value.ToBoolean() ? 1 : 0));
  }
  ioInfo.Handled = true;
  ioInfo.Echo = true;
}

}  // namespace

void SetBladeACIParameter(const TBladeACIConnectionConfigData& iConfig, TSetParameterInfo& ioInfo,
                          const TBladeACIWriteLine& iWriteLine)
{
  TRegexMatch match;
  if (ioInfo.Matches(R"(slio/(\d+))", match)) {
    // Digits that do not convert become 0, which is below the first signal and so is refused.
    const int slio = TryStrToInt(match.Group(1)).value_or(0);
    if (const auto* entry = ConfiguredInput(iConfig.SLIOConfig, iConfig.EffectiveSLIOCount(), slio))
      SetLogic(*entry, ioInfo, iWriteLine, [slio](int iLevel) { return Format("<SLIO:%d|LVL:%d>", slio, iLevel); });
  } else if (ioInfo.Matches(R"(lio/(\d+)/(\d+))", match)) {
    const std::optional<int> group = TryStrToInt(match.Group(1));
    const int lio = TryStrToInt(match.Group(2)).value_or(0);
    // The group stays optional because 0 is the valid group and cannot double as the failure
    // value. An empty one compares unequal to 0, so the capture dereferences it only when it is
    // set.
    if (const auto* entry = ConfiguredInput(iConfig.LIOConfig, iConfig.EffectiveLIOCount(), lio); entry && group == 0)
      SetLogic(*entry, ioInfo, iWriteLine,
               [group = *group, lio](int iLevel) { return Format("<LIO:%d.%d|LVL:%d>", group, lio, iLevel); });
  } else if (ioInfo.Matches(R"(salvo/(\d+))", match)) {
    const int salvo = TryStrToInt(match.Group(1)).value_or(0);
    if (salvo >= 1 && salvo <= BladeSalvoCount) {
      iWriteLine(Format("<SALVO:%d|FIRE:1>", salvo));
      ioInfo.Handled = true;
      ioInfo.Echo = true;
      // The echo is a trigger whatever value was requested, matching the salvo parameter's type.
      ioInfo.EchoValue = TParameterValue::NewTrigger();
    }
  }
}
