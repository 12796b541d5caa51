#pragma once

#include "Protocols/DHD/DHD2200Tables.h"

#include <array>
#include <string>

// The parameter paths of the RM2200D connection type, built once: the parameter table lists them
// and the frame handler publishes them, so a report can only reach a path the table holds, and a
// flood of reports formats no text.

struct TDHD2200FaderPaths {
  std::string Source;  // "fader/%d/source"
  std::string On;
  std::string Cue;
  std::array<std::string, DHDFaderButtons.size()> Buttons;  // "fader/%d/button/%s"
  std::array<std::string, DHDFaderLEDs.size()> LEDs;        // "fader/%d/led/%s"
  std::array<std::string, DHDFaderStatus.size()> Status;    // "fader/%d/status/%s"
};

struct TDHD2200Paths {
  std::array<std::string, 2> LCD;                             // "main/lcd/1", "main/lcd/2"
  std::array<std::string, DHDMainButtons.size()> MainButtons;  // "main/button/%s"
  std::array<TDHD2200FaderPaths, DHD2200FaderCount> Faders;    // fader 1 first
};

const TDHD2200Paths& DHD2200Paths();
