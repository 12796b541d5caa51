#pragma once

#include <array>
#include <cstdint>

// The codes of the RM2200D's frames, and the data of the frames the connection sends (code first).

constexpr uint8_t DHD2200CodeCue = 73;          // sent: set a fader's cue
constexpr uint8_t DHD2200CodeChannelOn = 74;    // sent: switch a fader's channel on or off
constexpr uint8_t DHD2200CodeButton = 71;       // received: a button pressed or released
constexpr uint8_t DHD2200CodeLCD = 75;          // received: a line of the main LCD
constexpr uint8_t DHD2200CodeFaderState = 201;  // both: asks for / reports a fader's LEDs and status
constexpr uint8_t DHD2200CodeSource = 203;      // both: asks for or sets / reports a fader's source

// Asks for the state of fader 1..16.
std::array<uint8_t, 2> DHD2200FaderStateRequest(int iFader);
// Asks for the source of every fader.
std::array<uint8_t, 2> DHD2200SourcesRequest();
std::array<uint8_t, 4> DHD2200SourceSet(int iFader, uint16_t iSource);
std::array<uint8_t, 3> DHD2200ChannelOnSet(int iFader, bool iOn);
std::array<uint8_t, 3> DHD2200CueSet(int iFader, bool iOn);
