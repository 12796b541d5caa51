#pragma once

#include "Protocols/HID/BaseHIDConnection.h"
#include "Protocols/HID/IOWarriorConnectionConfigData.h"
#include "Protocols/HID/IOWarriorPins.h"

// Drives an IO-Warrior board through plain HID reports. Every pin is a Boolean parameter
// "pin/<port>/<bit>": true while its input reads low, and true when set drives it low. Each input
// report carries one byte per port; a pin's change is published unless the program drives that
// pin. A set request writes the output state of every port in one report.
class TIOWarriorConnection final : public TBaseHIDConnection {
public:
  TIOWarriorConnection(const TConnectionContext& iContext, TBaseConnectionConfigData& iConfigData);

protected:
  void HandleReport(std::span<const uint8_t> iReport) override;
  void DoSetParameter(TSetParameterInfo& ioInfo) override;

private:
  TIOWarriorConnectionConfigData& fIOWarriorConfigData;
  TIOWarriorPins fPinState;
};
