#pragma once

#include "Classes/BaseParameterConnection.h"
#include "Protocols/WheatNet/BladeACIConnectionConfigData.h"

#include <functional>
#include <string>

using TBladeACIWriteLine = std::function<void(const std::string& iLine)>;

// Carries out one set request on a Blade: sets the level of an input logic signal that is in use
// ("slio/<n>", "lio/0/<n>"), pulses it when it is a pulse or the value is a trigger, or fires a
// salvo ("salvo/<n>"); then marks the request handled and echoed. Anything else (another path,
// a signal not in use or an output, a group other than 0, a number out of range) sends nothing.
// A value that does not convert to a Boolean raises before anything is sent.
void SetBladeACIParameter(const TBladeACIConnectionConfigData& iConfig, TSetParameterInfo& ioInfo,
                          const TBladeACIWriteLine& iWriteLine);
