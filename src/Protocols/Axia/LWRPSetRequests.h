#pragma once

#include "Classes/BaseParameterConnection.h"
#include "Protocols/Axia/LWRPConnectionConfigData.h"

#include <functional>
#include <string>

using TLWRPWriteLine = std::function<void(const std::string& iLine)>;

// Carries out one set request on a Livewire node: sets or pulses a GPO pin (a GPI pin too when GPIs
// are writable) and sends a GPIO message, within the configured counts; sets a destination's
// address, name, channel count or gain and a source's address, name, gain or enabled flag; sets a
// mix point, -1000 or less switching it off. Marks a GPIO, destination or source request handled;
// none is echoed, since the node reports every change it makes. Any other path sends nothing.
//
// A text value holding a control character would end the line early and start another command: the
// request fails with std::invalid_argument before anything is sent.
void SetLWRPParameter(const TLWRPConnectionConfigData& iConfig, TSetParameterInfo& ioInfo,
                      const TLWRPWriteLine& iWriteLine);
