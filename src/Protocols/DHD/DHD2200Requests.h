#pragma once

#include "Protocols/DHD/DHD2200Frame.h"

#include <array>
#include <cstdint>

// The data of the frames the connection sends, code first.

// Asks for the state of fader 1..16.
std::array<uint8_t, 2> DHD2200FaderStateRequest(int iFader);
// Asks for the source of every fader.
std::array<uint8_t, 2> DHD2200SourcesRequest();
std::array<uint8_t, 4> DHD2200SourceSet(int iFader, uint16_t iSource);
std::array<uint8_t, 3> DHD2200ChannelOnSet(int iFader, bool iOn);
std::array<uint8_t, 3> DHD2200CueSet(int iFader, bool iOn);
