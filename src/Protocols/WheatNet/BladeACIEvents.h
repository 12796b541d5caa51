#pragma once

#include "Classes/ParameterValue.h"
#include "Protocols/WheatNet/WNIPParser.h"

#include <functional>
#include <string>

using TBladeACIPublish = std::function<void(const std::string& iParameter, const TParameterValue& iValue)>;

// Publishes what one message from a Blade reports, beyond what the WheatNet base takes from it:
// the temperature and Blade ID of a system reply (as the texts the Blade sends), the level of a
// software or hardware logic signal, a fired salvo. A logic signal is published whether or not it is
// configured, but only when its number is one the Blade has. A message of any other shape
// publishes nothing.
void HandleBladeACIMessage(const TWNIPMessage& iMessage, const TBladeACIPublish& iPublish);
