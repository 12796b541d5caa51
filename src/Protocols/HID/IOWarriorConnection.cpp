/*
 * Turns input reports into pin parameters and set requests into output reports. Both directions
 * work on the one fPinState, which decides whether a pin exists and which changes count.
 */
#include "Protocols/HID/IOWarriorConnection.h"

#include <charconv>

#include "Classes/Format.h"

namespace {

// A group of digits as a number; a number too large for the type gives -1, which no pin has.
int64_t NumberOf(std::string_view iDigits)
{
  int64_t value = -1;
  if (std::from_chars(iDigits.data(), iDigits.data() + iDigits.size(), value).ec != std::errc())
    return -1;
  return value;
}

}  // namespace

// fPinState takes its size from the product configured at construction, read through
// fIOWarriorConfigData, which is therefore declared before it.
TIOWarriorConnection::TIOWarriorConnection(const TConnectionContext& iContext, TBaseConnectionConfigData& iConfigData)
  : TBaseHIDConnection(iContext, iConfigData),
    fIOWarriorConfigData(dynamic_cast<TIOWarriorConnectionConfigData&>(iConfigData)),
    fPinState(fIOWarriorConfigData.GetPinCount())
{
}

void TIOWarriorConnection::HandleReport(std::span<const uint8_t> iReport)
{
  const std::string dump = LogReportDump(iReport);
  const bool valid = fPinState.ReadReport(iReport, [this](int iPort, int iBit, bool iLevel) {
    UpdateParameter(Format("pin/%d/%d", iPort, iBit), TParameterValue(iLevel), false);
  });
  if (!valid)
    LogFmt(TLogLevel::llWarning, "Invalid report length: %s", dump);
}

void TIOWarriorConnection::DoSetParameter(TSetParameterInfo& ioInfo)
{
  TBaseHIDConnection::DoSetParameter(ioInfo);
  TRegexMatch match;
  if (!ioInfo.Matches(R"(pin/(\d+)/(\d+))", match))
    return;
  // A pin the board lacks, such as "pin/4/0" with 32 pins, ends here: nothing is written and
  // Handled is not set.
  if (!fPinState.SetOutput(NumberOf(match.Group(1)), NumberOf(match.Group(2)), ioInfo.Value.ToBoolean()))
    return;
  // Must follow SetOutput, since the report is built from the stored flags.
  Device().WriteReport(0x00, fPinState.OutputReport());
  ioInfo.Handled = true;
  ioInfo.Echo = true;
}
