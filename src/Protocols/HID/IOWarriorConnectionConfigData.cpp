/*
 * Derives the pin parameters from the configured product ID, through the pin table of
 * TIOWarriorPins.
 */
#include "Protocols/HID/IOWarriorConnectionConfigData.h"

#include "Classes/Format.h"
#include "Protocols/HID/IOWarriorPins.h"

int TIOWarriorConnectionConfigData::GetPinCount() const
{
  return TIOWarriorPins::GetPinCount(ProductID);
}

void TIOWarriorConnectionConfigData::DoEnumerateParameters(const TParameterCallback& iCallback) const
{
  TBaseHIDConnectionConfigData::DoEnumerateParameters(iCallback);
  const int pinCount = GetPinCount();
  // Pin 49 of product 0x1503 becomes "pin/6/1"; an unknown product has 0 pins and adds nothing to
  // the base class's parameters.
  for (int pin = 0; pin < pinCount; ++pin)
    iCallback(TParameterInfo(Format("pin/%d/%d", pin / 8, pin % 8), Format("Port %d Pin %d", pin / 8, pin % 8), "",
                             TParameterValueDefinition::NewBoolean(),
                             {TParameterFlag::tsCanRead, TParameterFlag::tsCanWrite}));
}
