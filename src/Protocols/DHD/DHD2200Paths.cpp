#include "Protocols/DHD/DHD2200Paths.h"

#include "Classes/Format.h"

namespace {

template <size_t N>
void FillPaths(std::array<std::string, N>& oPaths, const std::string& iPrefix,
               const std::array<TParameterIDAndCaption, N>& iTable)
{
  for (size_t i = 0; i < N; ++i)
    oPaths[i] = iPrefix + std::string(iTable[i].ID);
}

TDHD2200Paths BuildPaths()
{
  TDHD2200Paths paths;
  paths.LCD = {"main/lcd/1", "main/lcd/2"};
  FillPaths(paths.MainButtons, "main/button/", DHDMainButtons);
  for (int fader = 1; fader <= DHD2200FaderCount; ++fader) {
    TDHD2200FaderPaths& faderPaths = paths.Faders[fader - 1];
    const std::string prefix = Format("fader/%d/", fader);
    faderPaths.Source = prefix + "source";
    faderPaths.On = prefix + "on";
    faderPaths.Cue = prefix + "cue";
    FillPaths(faderPaths.Buttons, prefix + "button/", DHDFaderButtons);
    FillPaths(faderPaths.LEDs, prefix + "led/", DHDFaderLEDs);
    FillPaths(faderPaths.Status, prefix + "status/", DHDFaderStatus);
  }
  return paths;
}

}  // namespace

const TDHD2200Paths& DHD2200Paths()
{
  static const TDHD2200Paths paths = BuildPaths();
  return paths;
}
