#pragma once

#include "Classes/BaseParameterConnection.h"

#include <cstdint>
#include <functional>
#include <span>

using TDHD2200SendEvent = std::function<void(std::span<const uint8_t> iData)>;

// Carries out one set request on an RM2200D's parameters: a fader's channel on and cue are sent
// and echoed, its source is sent and left to the console's source report. A fader outside 1..16
// or any other path sends nothing and leaves the request unhandled; a fader number that does not
// fit an integer throws "'%s' is not a valid integer value" (the set-request thread logs it).
// iSend gets the frame's data, code first.
void SetDHD2200Parameter(TSetParameterInfo& ioInfo, const TDHD2200SendEvent& iSend);
