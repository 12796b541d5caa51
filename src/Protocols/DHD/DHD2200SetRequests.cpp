#include "Protocols/DHD/DHD2200SetRequests.h"

#include "Classes/Tools.h"
#include "Protocols/DHD/DHD2200Requests.h"
#include "Protocols/DHD/DHD2200Tables.h"

void SetDHD2200Parameter(TSetParameterInfo& ioInfo, const TDHD2200SendEvent& iSend)
{
  TRegexMatch match;
  if (!ioInfo.Matches(R"(fader/(\d+)/(on|cue|source))", match))
    return;
  const int fader = StrToInt(match.Group(1));
  if (!IsDHD2200Fader(fader))
    return;
  const std::string_view element = match.Group(2);
  if (element == "source") {
    // The console's source frame reports the new source.
    iSend(DHD2200SourceSet(fader, static_cast<uint16_t>(ioInfo.Value.ToInteger())));
    ioInfo.Handled = true;
    return;
  }
  const bool on = ioInfo.Value.ToBoolean();
  const auto frame = element == "on" ? DHD2200ChannelOnSet(fader, on) : DHD2200CueSet(fader, on);
  iSend(frame);
  ioInfo.Handled = true;
  ioInfo.Echo = true;
  ioInfo.EchoValue = on;
}
