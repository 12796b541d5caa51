#include "Protocols/DHD/DHD2200ConnectionConfigData.h"

#include "Classes/Format.h"
#include "Protocols/DHD/DHD2200Paths.h"

void TDHD2200ConnectionConfigData::DoEnumerateParameters(const TParameterCallback& iCallback) const
{
  using enum TParameterFlag;
  const TParameterFlags readOnly{tsCanRead};
  const TParameterFlags readWrite{tsCanRead, tsCanWrite};
  const auto boolean = TParameterValueDefinition::NewBoolean();
  const TDHD2200Paths& paths = DHD2200Paths();

  for (int line = 1; line <= static_cast<int>(paths.LCD.size()); ++line)
    iCallback({paths.LCD[line - 1], Format("LCD Line %d", line), "", TParameterValueDefinition::NewString(), readOnly});
  for (size_t key = 0; key < DHDMainButtons.size(); ++key)
    iCallback({paths.MainButtons[key], Format("Main Button %s", DHDMainButtons[key].Caption), "", boolean, readOnly});

  for (int fader = 1; fader <= DHD2200FaderCount; ++fader) {
    const TDHD2200FaderPaths& faderPaths = paths.Faders[fader - 1];
    iCallback({faderPaths.Source, Format("Fader %d Source", fader), "", TParameterValueDefinition::NewInteger(),
               readWrite});
    iCallback({faderPaths.On, Format("Fader %d Channel On", fader), "", boolean, readWrite});
    iCallback({faderPaths.Cue, Format("Fader %d Cue", fader), "", boolean, readWrite});
    for (size_t i = 0; i < DHDFaderButtons.size(); ++i)
      iCallback({faderPaths.Buttons[i], Format("Fader %d Button %s", fader, DHDFaderButtons[i].Caption), "", boolean,
                 readOnly});
    for (size_t i = 0; i < DHDFaderLEDs.size(); ++i)
      iCallback({faderPaths.LEDs[i], Format("Fader %d LED %s", fader, DHDFaderLEDs[i].Caption), "", boolean, readOnly});
    for (size_t i = 0; i < DHDFaderStatus.size(); ++i)
      iCallback({faderPaths.Status[i], Format("Fader %d Status %s", fader, DHDFaderStatus[i].Caption), "", boolean,
                 readOnly});
  }
}
