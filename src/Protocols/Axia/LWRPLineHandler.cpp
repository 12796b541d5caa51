/*
 * Turns one line of node text at a time into published parameters. HandleLine parses the line into
 * member fields and picks a handler by its command; the handlers read those fields and call the
 * publish callback with a path and a value. The GPIO, mixer and level handlers also use state left
 * by earlier lines, so the order of lines affects what is published. The callback must not feed
 * another line to the same handler, since parsing would overwrite the values still being read.
 */
#include "Protocols/Axia/LWRPLineHandler.h"

#include "Classes/Format.h"
#include "Classes/Tools.h"

#include <algorithm>
#include <optional>

namespace {

// The same number at which a set request switches a mix point off, so a point the node gives no
// usable value for reads as off.
constexpr int NoMixValue = -1000;
constexpr size_t PinCount = 5;

// A number 1..iMax, or nothing.
std::optional<int> NumberInRange(std::string_view iText, int iMax)
{
  const std::optional<int> number = TryStrToInt(iText);
  if (!number || *number < 1 || *number > iMax)
    return std::nullopt;
  return number;
}

// Tenths as a float: the gain of a source or destination; 0 when the text is no integer.
TParameterValue Gain(const std::string& iTenths)
{
  // "-125" becomes -12.5. An unreadable gain is still published, as 0, while an unreadable channel
  // count is dropped by its handler.
  return TParameterValue(TryStrToInt(iTenths).value_or(0) / 10.0);
}

char UpperCase(char c)
{
  // A plain range test, so the result does not depend on the locale and any character outside a..z
  // passes unchanged.
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// "<channel>.L" or "<channel>.R" with a channel of 1..24: the channel and whether it is the right side.
bool ParseChannelSide(std::string_view iText, int& oChannel, bool& oRight)
{
  const size_t dot = iText.find('.');
  // Exactly one character may follow the dot: in "12.L" the dot is at 2 and the size is 4, so 2 +
  // 2 fits, while "12.LR" with size 5 is refused.
  if (dot == std::string_view::npos || dot == 0 || dot + 2 != iText.size() || (iText.back() != 'L' && iText.back() != 'R'))
    return false;
  const std::string_view digits = iText.substr(0, dot);
  // Refuses signs and spaces here, whatever the number conversion would accept.
  if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  const std::optional<int> channel = NumberInRange(digits, LWRPLevelChannelCount);
  if (!channel)
    return false;
  // The outputs are written only once every check has passed, so a refused text leaves the
  // caller's variables as they were.
  oChannel = *channel;
  oRight = iText.back() == 'R';
  return true;
}

}  // namespace

// The state lists have one entry more than the highest number, so that node numbers, which start
// at 1, index them directly. The mixer is a square with a spare row and column: a size of 4 gives
// 5 * 5 = 25 entries. fMixerSize has to be declared before fMixerState, because members are
// initialized in the order of their declaration.
TLWRPLineHandler::TLWRPLineHandler(const TLWRPConnectionConfigData& iConfig)
  : fInvertLogic(iConfig.InvertLogic),
    fMixerSize(std::clamp(iConfig.MixpointCount, 0, LWRPMaxMixpointCount)),
    fLastGPIState(LWRPMaxCount + 1),
    fLastGPOState(LWRPMaxCount + 1),
    fMixerState(static_cast<size_t>((fMixerSize + 1) * (fMixerSize + 1)))
{
}

// A missing key gives nullptr, which lets the handlers tell it from an empty text and publish
// nothing. The pointer refers into fValues and holds only until the next line is parsed.
const std::string* TLWRPLineHandler::Value(std::string_view iKey) const
{
  const auto value = fValues.find(iKey);
  return value != fValues.end() ? &value->second : nullptr;
}

void TLWRPLineHandler::HandleLine(std::string_view iLine, const TLWRPPublish& iPublish)
{
  if (!ParseLWRPLine(iLine, fCommand, fArguments, fValues))
    return;
  // These four commands come before the number check below because their first argument, if they
  // have one, need not be a number.
  if (fCommand == "VER")
    return HandleVersion(iPublish);
  if (fCommand == "STAT")
    return HandleStatus(iPublish);
  if (fCommand == "FPSTAT")
    return HandleFrontPanelStatus(iPublish);
  if (fCommand == "LVL")
    return HandleLevel(iPublish);

  // From here on the first argument is the element's number. The range checks that follow keep it
  // within the state lists, which the handlers index without checking again.
  const std::optional<int> number = fArguments.empty() ? std::nullopt : TryStrToInt(fArguments.front());
  if (!number)
    return;
  if (fCommand == "DST" && *number >= 1 && *number <= LWRPMaxCount)
    HandleDestination(*number, iPublish);
  else if (fCommand == "SRC" && *number >= 1 && *number <= LWRPMaxCount)
    HandleSource(*number, iPublish);
  else if (fCommand == "GPI" && *number >= 1 && *number <= LWRPMaxCount)
    HandleGPIO("gpi", fLastGPIState, *number, iPublish);
  else if (fCommand == "GPO" && *number >= 1 && *number <= LWRPMaxCount)
    HandleGPIO("gpo", fLastGPOState, *number, iPublish);
  else if (fCommand == "MIX" && *number >= 1 && *number <= fMixerSize)
    HandleMix(*number, iPublish);
}

void TLWRPLineHandler::HandleVersion(const TLWRPPublish& iPublish) const
{
  // Each key is published on its own, so a reply with only some of them leaves the other
  // parameters alone.
  for (const auto& [key, path] : {std::pair{"DEVN", "device/name"}, std::pair{"PRODUCT", "device/product"},
                                  std::pair{"MODEL", "device/model"}, std::pair{"SVER", "device/version"}})
    if (const std::string* value = Value(key))
      iPublish(path, TParameterValue(*value));
}

// A report may carry any subset of the values; only those present are published.
void TLWRPLineHandler::HandleDestination(int iNumber, const TLWRPPublish& iPublish) const
{
  const std::string base = Format("destination/%d/", iNumber);
  if (const std::string* name = Value("NAME"))
    iPublish(base + "name", TParameterValue(*name));
  if (const std::string* address = Value("ADDR"))
    iPublish(base + "address", TParameterValue(*address));
  if (const std::string* channels = Value("NCHN"))
    if (const std::optional<int> count = TryStrToInt(*channels))
      iPublish(base + "channels", TParameterValue(*count));
  if (const std::string* gain = Value("OUGN"))
    iPublish(base + "gain", Gain(*gain));
}

void TLWRPLineHandler::HandleSource(int iNumber, const TLWRPPublish& iPublish) const
{
  const std::string base = Format("source/%d/", iNumber);
  if (const std::string* name = Value("PSNM"))
    iPublish(base + "name", TParameterValue(*name));
  // Exactly "1" means enabled; any other text publishes false.
  if (const std::string* enabled = Value("RTPE"))
    iPublish(base + "enabled", TParameterValue(*enabled == "1"));
  if (const std::string* address = Value("RTPA"))
    iPublish(base + "address", TParameterValue(*address));
  if (const std::string* channels = Value("NCHN"))
    if (const std::optional<int> count = TryStrToInt(*channels))
      iPublish(base + "channels", TParameterValue(*count));
  if (const std::string* gain = Value("INGN"))
    iPublish(base + "gain", Gain(*gain));
}

void TLWRPLineHandler::HandleGPIO(const char* iPath, std::vector<std::string>& ioLastStates, int iNumber,
                                  const TLWRPPublish& iPublish) const
{
  // A line with CMD is a message report: its pins are not looked at, and it does not count as the
  // first pin report.
  if (const std::string* message = Value("CMD")) {
    iPublish(Format("%s/%d/message", iPath, iNumber), TParameterValue(*message));
    return;
  }
  if (fArguments.size() != 2 || fArguments[1].size() != PinCount)
    return;
  std::string& last = ioLastStates[static_cast<size_t>(iNumber)];
  // Works on a copy, since the first report is changed to upper case before the loop below picks
  // out the upper-case pins.
  std::string pins = fArguments[1];
  // The first report gives every pin, whatever its letter case.
  if (last.empty())
    std::transform(pins.begin(), pins.end(), pins.begin(), UpperCase);
  last = pins;
  // With "hhLhh" as first report all five pins are published; the same text later publishes pin 3
  // alone. Without inverted logic H gives true and L false, with it the other way round. Any other
  // character publishes nothing for its pin.
  for (size_t pin = 0; pin < PinCount; ++pin)
    if (pins[pin] == 'H' || pins[pin] == 'L')
      iPublish(Format("%s/%d/pin/%d", iPath, iNumber, pin + 1), TParameterValue((pins[pin] == 'L') == fInvertLogic));
}

// Treats the line as the complete state of one output: every input up to the mixer size is looked
// up by its number as key, and an input the line leaves out is taken as NoMixValue.
void TLWRPLineHandler::HandleMix(int iOutput, const TLWRPPublish& iPublish)
{
  for (int input = 1; input <= fMixerSize; ++input) {
    const std::string* text = Value(std::to_string(input));
    const int value = text ? TryStrToInt(*text).value_or(NoMixValue) : NoMixValue;
    // With a mixer size of 4, output 2 and input 3 land at 2 * 5 + 3 = 13, and the last point, 4
    // and 4, at 24 of 25 entries.
    TMixerState& state = fMixerState[static_cast<size_t>(iOutput * (fMixerSize + 1) + input)];
    // Known makes the first report go out even when its value equals the initial -1000.
    if (state.Known && state.Value == value)
      continue;
    state = {true, value};
    iPublish(Format("mixer/%d/%d", iOutput, input), TParameterValue(value));
  }
}

void TLWRPLineHandler::HandleStatus(const TLWRPPublish& iPublish) const
{
  // The two arguments are the kind of element and its number, in that order.
  if (fArguments.size() != 2)
    return;
  const std::optional<int> number = NumberInRange(fArguments[1], LWRPMaxCount);
  if (!number)
    return;
  const std::string& kind = fArguments[0];
  if (kind == "DST") {
    if (const std::string* stream = Value("STREAM"))
      iPublish(Format("destination/%d/up", *number), TParameterValue(*stream == "UP"));
    if (const std::string* address = Value("RADDR"))
      iPublish(Format("destination/%d/receiveaddress", *number), TParameterValue(*address));
  } else if (kind == "SRC") {
    if (const std::string* address = Value("ADDR"))
      iPublish(Format("source/%d/sendaddress", *number), TParameterValue(*address));
  } else if (kind == "ICH") {
    if (const std::string* sync = Value("AESSYNC"))
      iPublish(Format("input/%d/aessync", *number), TParameterValue(*sync == "OK"));
  }
}

void TLWRPLineHandler::HandleFrontPanelStatus(const TLWRPPublish& iPublish) const
{
  for (const auto& [key, path] : {std::pair{"PSU", "status/psu"}, std::pair{"POE", "status/poe"},
                                  std::pair{"NET0", "status/net0"}, std::pair{"NET1", "status/net1"}})
    if (const std::string* value = Value(key))
      iPublish(path, TParameterValue(*value == "1"));
  // A temperature that is no number is dropped rather than published as 0.
  if (const std::string* temperature = Value("TEMP"))
    if (const std::optional<double> degrees = TryStrToFloat(*temperature))
      iPublish("status/temperature", TParameterValue(*degrees));
}

// Takes three arguments: the detector type, the channel with its side, and the event. The event
// sets one flag of one side and publishes that side, then a parameter for the pair chosen by the
// state of the other side.
void TLWRPLineHandler::HandleLevel(const TLWRPPublish& iPublish)
{
  if (fArguments.size() != 3)
    return;
  TLevelDetectType type;
  if (fArguments[0] == "ICH")
    type = TLevelDetectType::ldtInput;
  else if (fArguments[0] == "OCH")
    type = TLevelDetectType::ldtOutput;
  else
    return;
  int channel = 0;
  bool right = false;
  if (!ParseChannelSide(fArguments[1], channel, right))
    return;
  const std::string& event = fArguments[2];
  // LOW and NO-LOW start and end silence, CLIP and NO-CLIP start and end clipping; any other event
  // is ignored before state is touched.
  const bool silence = event == "LOW" || event == "NO-LOW";
  if (!silence && event != "CLIP" && event != "NO-CLIP")
    return;
  const bool on = event == "LOW" || event == "CLIP";

  TLevelChannelState& state = fLevelState[static_cast<size_t>(type)][static_cast<size_t>(channel - 1)];
  TLevelSideState& side = state[right ? 1 : 0];
  const TLevelSideState& other = state[right ? 0 : 1];
  const std::string base = Format("%s/%d/%s/", type == TLevelDetectType::ldtInput ? "input" : "output", channel,
                                  silence ? "silence" : "clip");
  bool otherOn = false;
  if (silence) {
    side.Silent = on;
    side.SilenceKnown = true;
    otherOn = other.SilenceKnown && other.Silent;
  } else {
    side.Clipping = on;
    side.ClippingKnown = true;
    otherOn = other.ClippingKnown && other.Clipping;
  }
  iPublish(base + (right ? "right" : "left"), TParameterValue(on));
  // While the other side is on, this event decides "both"; while it is off, it decides "any". Left
  // on gives any = true, then right on gives both = true; left off gives both = false, then right
  // off gives any = false.
  iPublish(base + (otherOn ? "both" : "any"), TParameterValue(on));
}
