/*
 * Translates a write to a parameter into packets for the console. SetParameter picks a handler by
 * the shape of the path; the handler checks and encodes the value, sends, and fills in the result
 * fields afterwards, so a request refused on the way leaves them as they came in. Echo is meant
 * for values the console will not report itself, which for levels and routing depends on the
 * configured notifications. The object keeps no state between requests.
 */
#include "Protocols/DHD/DHDECPSetRequests.h"

#include "Classes/Tools.h"
#include "Protocols/DHD/DHDECPReportHandler.h"
#include "Protocols/DHD/DHDECPRequests.h"

#include <charconv>

namespace {

// Parses with from_chars, which ignores the locale, so the decimal separator is a point on every
// system. A number beyond the range of double reports an error and gives 0.
double LevelNumber(std::string_view iText)
{
  double value = 0;
  const auto [end, error] = std::from_chars(iText.data(), iText.data() + iText.size(), value);
  return error == std::errc() ? value : 0;
}

}  // namespace

TDHDECPSetRequests::TDHDECPSetRequests(const TDHDECPConnectionConfigData& iConfig,
                                       const TDHDECPRoutingGroups& iGroups, TSendEvent iSend,
                                       TDHDECPPublishEvent iOnPublish)
  : fConfig(iConfig), fGroups(iGroups), fSend(std::move(iSend)), fOnPublish(std::move(iOnPublish))
{
}

void TDHDECPSetRequests::SetParameter(TSetParameterInfo& ioInfo) const
{
  TRegexMatch match;
  if (ioInfo.Matches(R"(logic/(\d+))", match))
    SetLogic(ioInfo, match.Group(1));
  else if (ioInfo.Matches(R"(channel/(\d+)/(.+))", match)) {
    if (const auto address = TDHDECPAddress::ForChannel(StrToInt(match.Group(1))))
      SetElement(ioInfo, *address, match.Group(2));
  } else if (ioInfo.Matches(R"(mixer/(\d+)/fader/(\d+)/(.+))", match)) {
    if (const auto address = TDHDECPAddress::ForFader(StrToInt(match.Group(1)), StrToInt(match.Group(2))))
      SetElement(ioInfo, *address, match.Group(3));
  } else if (ioInfo.Matches(R"(potentiometer/(\d+))", match))
    SetPotentiometer(ioInfo, match.Group(1));
  else if (ioInfo.Matches(R"(routing/([0-9a-fA-F]{8}))", match))
    SetRouting(ioInfo, match.Group(1));
}

void TDHDECPSetRequests::SetLogic(TSetParameterInfo& ioInfo, std::string_view iNumber) const
{
  const int logic = StrToInt(iNumber);
  if (!IsDHDECPLogic(logic))
    return;
  // A trigger is a pulse; the console's report updates the parameter.
  if (ioInfo.Value.ValueType == TParameterValueType::pvtTrigger) {
    // The order matters: with the two packets swapped, the logic would be left on instead of
    // pulsed.
    fSend(DHDECPLogicSetPacket(logic, true));
    fSend(DHDECPLogicSetPacket(logic, false));
  } else {
    fSend(DHDECPLogicSetPacket(logic, ioInfo.Value.ToBoolean()));
  }
  ioInfo.Handled = true;
}

void TDHDECPSetRequests::SetElement(TSetParameterInfo& ioInfo, TDHDECPAddress iAddress, std::string_view iWord) const
{
  if (iWord == "start") {
    const bool state = ioInfo.Value.ToBoolean();
    fSend(DHDECPFaderStartSetPacket(iAddress, state));
    ioInfo.Handled = true;
    // The console reports the start of mixer faders only.
    ioInfo.Echo = iAddress.IsChannel();
    ioInfo.EchoValue = state;
  } else if (iWord == "pfl") {
    const bool state = ioInfo.Value.ToBoolean();
    fSend(DHDECPPFLSetPacket(iAddress, state));
    ioInfo.Handled = true;
    ioInfo.Echo = true;
    ioInfo.EchoValue = state;
  } else if (iWord == "level") {
    SetLevel(ioInfo, iAddress);
  } else if (iWord == "timedlevel") {
    SetTimedLevel(ioInfo, iAddress);
  }
}

// The notification mode covers channels or faders, not both, and lnNone covers neither. With
// lnFader, for example, a channel level gets false here and therefore an echo in SetLevel.
bool TDHDECPSetRequests::ConsoleReportsLevel(TDHDECPAddress iAddress) const
{
  return fConfig.LevelNotification ==
         (iAddress.IsChannel() ? TDHDECPLevelNotification::lnChannel : TDHDECPLevelNotification::lnFader);
}

void TDHDECPSetRequests::SetLevel(TSetParameterInfo& ioInfo, TDHDECPAddress iAddress) const
{
  // Limited before encoding so that the echo below carries the limited level, not the requested
  // one.
  const double level = KeepDHDECPLevel(ioInfo.Value.ToFloat());
  const auto encoded = EncodeDHDECPLevel(level);
  if (!encoded)
    return;  // NaN names no level
  fSend(DHDECPLevelSetPacket(iAddress, *encoded));
  ioInfo.Handled = true;
  ioInfo.Echo = !ConsoleReportsLevel(iAddress);
  ioInfo.EchoValue = level;
}

void TDHDECPSetRequests::SetTimedLevel(TSetParameterInfo& ioInfo, TDHDECPAddress iAddress) const
{
  // Level, time and an optional flag: "-12.5,500,1" gives group 1 "-12.5", group 3 "500" and group
  // 4 ",1". Group 2 holds just the decimals, and group 4 includes its comma, hence the comparison
  // with ",1" below.
  static const TRegex Pattern(R"(^(-?\d+(\.\d+)?),(\d+)(,[01])?$)");
  const std::string text = ioInfo.Value.ToString();
  TRegexMatch match;
  if (!Pattern.Match(text, match))
    return;
  // A matched text consists of digits, so LevelNumber cannot return NaN and the fallback 0 is not
  // reached.
  const auto level = EncodeDHDECPLevel(LevelNumber(match.Group(1)));
  // Converted before the send: a time too large for an int throws here, while no packet is out and
  // Handled is not yet set.
  const int time = StrToInt(match.Group(3));
  fSend(DHDECPTimedLevelSetPacket(iAddress, level.value_or(0), time, match.Group(4) == ",1"));
  ioInfo.Handled = true;
  ioInfo.Echo = true;
}

void TDHDECPSetRequests::SetPotentiometer(TSetParameterInfo& ioInfo, std::string_view iNumber) const
{
  const int potentiometer = StrToInt(iNumber);
  if (!IsDHDECPPotentiometer(potentiometer))
    return;
  const auto level = EncodeDHDECPLevel(ioInfo.Value.ToFloat());
  if (!level)
    return;  // NaN names no level
  fSend(DHDECPPotentiometerSetPacket(potentiometer, *level));
  ioInfo.Handled = true;
  ioInfo.Echo = true;
}

void TDHDECPSetRequests::SetRouting(TSetParameterInfo& ioInfo, std::string_view iOutput) const
{
  const auto output = TryHexToAudioID(iOutput);
  if (!output)
    return;
  const std::string value = ioInfo.Value.ToString();
  // A stereo or 5.1 output is routed through its members: each callback sends one crosspoint
  // packet, and the group's answer becomes Handled.
  if (const auto* group = fGroups.FindGroup(*output)) {
    ioInfo.Handled = group->SetRouting(value, [this](TDHDAudioID iMember, TDHDAudioID iInput) {
      fSend(DHDECPCrosspointSetPacket(iMember, iInput));
      if (!fConfig.CrosspointNotification)
        fOnPublish(DHDECPRoutingPath(iMember), AudioIDToHex(iInput));
    });
    // Leaves even when the group refused the value, so that a group's own AudioID is not sent as a
    // single crosspoint.
    return;
  }
  const auto input = TryHexToAudioID(value);
  if (!input)
    return;
  fSend(DHDECPCrosspointSetPacket(*output, *input));
  ioInfo.Handled = true;
  ioInfo.Echo = !fConfig.CrosspointNotification;
  // Formatted from the parsed number, so a request for "A001" is echoed as "0000a001".
  ioInfo.EchoValue = AudioIDToHex(*input);
}
