/*
 * Translates a parameter path and its value into the command lines a node understands and passes
 * them to the caller's write callback. SetLWRPParameter tries the GPO and GPI paths first, then
 * destination, source and mixer, and stops at the first pattern that matches. Values are converted
 * before the line is written, so a conversion that throws sends nothing and leaves the request
 * unmarked.
 */
#include "Protocols/Axia/LWRPSetRequests.h"

#include "Classes/FloatConvert.h"
#include "Classes/Format.h"
#include "Classes/Tools.h"
#include "Protocols/Axia/LWRPLine.h"

#include <optional>
#include <stdexcept>

namespace {

constexpr int MixOff = -1000;

// The value as a quoted LWRP text.
std::string QuotedValue(const TParameterValue& iValue)
{
  // The check runs on the raw text, before escaping and quoting.
  const std::string text = iValue.ToString();
  if (HasLWRPControlCharacter(text))
    throw std::invalid_argument("The value holds a control character");
  return "\"" + EscapeLWRPValue(text) + "\"";
}

// Tenths of the value, truncated toward zero.
int64_t Tenths(const TParameterValue& iValue)
{
  // -12.5 becomes -125, and 1.27 becomes 12 because the rest is cut off. The line handler divides
  // by 10 on the way back.
  return TruncateToInt64(iValue.ToFloat() * 10);
}

// The number of a path's group when it is 1..iCount.
std::optional<int> Numbered(const TRegexMatch& iMatch, int iGroup, int iCount)
{
  // A number outside the range and a text that does not convert both give nothing, so callers need
  // one test only.
  const std::optional<int> number = TryStrToInt(iMatch.Group(iGroup));
  if (!number || *number < 1 || *number > iCount)
    return std::nullopt;
  return number;
}

// Sets pin iPin of GPI or GPO iNumber ("xxxxx" leaves the other pins as they are); a trigger
// pulses it: active, then inactive.
void SetPin(const char* iCommand, int iNumber, int iPin, bool iInvertLogic, const TSetParameterInfo& iInfo,
            const TLWRPWriteLine& iWriteLine)
{
  // Mirrors the reading side: without inverted logic H is true, with it L is.
  const char active = iInvertLogic ? 'L' : 'H';
  const char inactive = iInvertLogic ? 'H' : 'L';
  const auto line = [&](char iLetter) {
    std::string pins = "xxxxx";
    // Pins count from 1 and the text from 0, so iPin must be 1..5. Pin 2 set high on GPO 3 gives
    // "GPO 3 xHxxx".
    pins[static_cast<size_t>(iPin - 1)] = iLetter;
    return Format("%s %d %s", iCommand, iNumber, pins);
  };
  // A trigger carries no level of its own, so both lines are sent, in this order, and the pin ends
  // inactive.
  if (iInfo.Value.ValueType == TParameterValueType::pvtTrigger) {
    iWriteLine(line(active));
    iWriteLine(line(inactive));
  } else {
    iWriteLine(line(iInfo.Value.ToBoolean() ? active : inactive));
  }
}

// What differs between GPO and GPI, so that SetGPIO can serve both. Group 1 of each pattern is the
// element's number and group 2 of the pin pattern is the pin.
struct TGPIOKind {
  const char* PinPattern;
  const char* MessagePattern;
  const char* Command;
  int Count;
  bool PinsWritable;
};

// A pin or the message of a GPO or GPI; false when the path is neither.
bool SetGPIO(const TGPIOKind& iKind, bool iInvertLogic, TSetParameterInfo& ioInfo, const TLWRPWriteLine& iWriteLine)
{
  // The result says whether the path had this shape, not whether something was sent. An
  // out-of-range number, such as gpo/9/pin/1 with 8 GPOs configured, returns true with Handled
  // unset, which ends the search for another pattern.
  TRegexMatch match;
  if (iKind.PinsWritable && ioInfo.Matches(iKind.PinPattern, match)) {
    const std::optional<int> number = Numbered(match, 1, iKind.Count);
    const std::optional<int> pin = Numbered(match, 2, 5);
    if (number && pin) {
      SetPin(iKind.Command, *number, *pin, iInvertLogic, ioInfo, iWriteLine);
      ioInfo.Handled = true;
    }
    return true;
  }
  // Messages do not depend on PinsWritable: a GPI takes one even while its pins are read-only.
  if (ioInfo.Matches(iKind.MessagePattern, match)) {
    if (const std::optional<int> number = Numbered(match, 1, iKind.Count)) {
      iWriteLine(Format("%s %d CMD:%s", iKind.Command, *number, QuotedValue(ioInfo.Value)));
      ioInfo.Handled = true;
    }
    return true;
  }
  return false;
}

// iWord is the path's last part and must match in full. An unknown word returns before Handled is
// set and sends nothing.
void SetDestination(int iNumber, std::string_view iWord, TSetParameterInfo& ioInfo, const TLWRPWriteLine& iWriteLine)
{
  if (iWord == "address")
    iWriteLine(Format("DST %d ADDR:%s", iNumber, QuotedValue(ioInfo.Value)));
  else if (iWord == "name")
    iWriteLine(Format("DST %d NAME:%s", iNumber, QuotedValue(ioInfo.Value)));
  else if (iWord == "channels")
    iWriteLine(Format("DST %d NCHN:%d", iNumber, ioInfo.Value.ToInteger()));
  else if (iWord == "gain")
    iWriteLine(Format("DST %d OUGN:%d", iNumber, Tenths(ioInfo.Value)));
  else
    return;
  ioInfo.Handled = true;
}

// Uses the same words as a destination where it can, but with the node's source keys, so an
// address goes out as RTPA and a name as PSNM.
void SetSource(int iNumber, std::string_view iWord, TSetParameterInfo& ioInfo, const TLWRPWriteLine& iWriteLine)
{
  if (iWord == "address")
    iWriteLine(Format("SRC %d RTPA:%s", iNumber, QuotedValue(ioInfo.Value)));
  else if (iWord == "name")
    iWriteLine(Format("SRC %d PSNM:%s", iNumber, QuotedValue(ioInfo.Value)));
  else if (iWord == "gain")
    iWriteLine(Format("SRC %d INGN:%d", iNumber, Tenths(ioInfo.Value)));
  else if (iWord == "enabled")
    iWriteLine(Format("SRC %d RTPE:%d", iNumber, ioInfo.Value.ToBoolean() ? 1 : 0));
  else
    return;
  ioInfo.Handled = true;
}

}  // namespace

void SetLWRPParameter(const TLWRPConnectionConfigData& iConfig, TSetParameterInfo& ioInfo,
                      const TLWRPWriteLine& iWriteLine)
{
  // Without writable GPIs a GPI pin's path matches nothing.
  const TGPIOKind gpo{R"(gpo/(\d+)/pin/(\d+))", R"(gpo/(\d+)/message)", "GPO", iConfig.GPOCount, true};
  // The fields are filled by position: the two patterns, the command, the count and whether pins
  // may be set.
  const TGPIOKind gpi{R"(gpi/(\d+)/pin/(\d+))", R"(gpi/(\d+)/message)", "GPI", iConfig.GPICount,
                      iConfig.WriteableGPIs};
  if (SetGPIO(gpo, iConfig.InvertLogic, ioInfo, iWriteLine) || SetGPIO(gpi, iConfig.InvertLogic, ioInfo, iWriteLine))
    return;
  TRegexMatch match;
  if (ioInfo.Matches(R"(destination/(\d+)/(\S+))", match)) {
    // The number is passed on without comparing it with the configured count.
    if (const std::optional<int> number = TryStrToInt(match.Group(1)))
      SetDestination(*number, match.Group(2), ioInfo, iWriteLine);
  } else if (ioInfo.Matches(R"(source/(\d+)/(\S+))", match)) {
    if (const std::optional<int> number = TryStrToInt(match.Group(1)))
      SetSource(*number, match.Group(2), ioInfo, iWriteLine);
  } else if (ioInfo.Matches(R"(mixer/(\d+)/(\d+))", match)) {
    const std::optional<int> output = TryStrToInt(match.Group(1));
    const std::optional<int> input = TryStrToInt(match.Group(2));
    if (!output || !input)
      return;
    const int64_t value = ioInfo.Value.ToInteger();
    // Switching off sends the point without a value: -1000 for output 2 and input 3 gives "MIX 2
    // 3", while -100 gives "MIX 2 3:-100".
    iWriteLine(value <= MixOff ? Format("MIX %d %d", *output, *input)
                               : Format("MIX %d %d:%d", *output, *input, value));
  }
}
