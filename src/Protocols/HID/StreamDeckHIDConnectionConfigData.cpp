/*
 * Fixes the colour pair of each key state and works out which parameters a keypad offers from the
 * configured vendor and product IDs alone, without asking a device, so that editing the IDs
 * changes the list.
 */
#include "Protocols/HID/StreamDeckHIDConnectionConfigData.h"

#include "Classes/Format.h"

namespace {

// The low byte is red, so 0x0000FF is red here, not blue.
constexpr TColor Black = 0x000000, Grey = 0x808080, Green = 0x00FF00, Red = 0x0000FF;

}  // namespace

// StateColors indexes this array by the enumerator's value, so the pairs must stay in the order
// off, on, hot.
TStreamDeckHIDConnectionConfigData::TStreamDeckHIDConnectionConfigData()
  : TBaseHIDConnectionConfigData(GetClassConfig<TStreamDeckHIDConnectionConfigData>()),
    StateColorConfig{{{Black, Grey}, {Green, Black}, {Red, Black}}}
{
}

void TStreamDeckHIDConnectionConfigData::DoEnumerateParameters(const TParameterCallback& iCallback) const
{
  TBaseHIDConnectionConfigData::DoEnumerateParameters(iCallback);
  const int keyCount = StreamDeckKeyCount(IdentifyModel());
  // IDs of no known model still get the parameters of the base class, added above.
  if (keyCount == 0)
    return;
  iCallback(TParameterInfo("brightness", "Brightness", "", TParameterValueDefinition::NewInteger(),
                           {TParameterFlag::tsCanWrite}));
  for (int key = 1; key <= keyCount; ++key) {
    iCallback(TParameterInfo(Format("key/%d/down", key), Format("Key %d Down", key), "",
                             TParameterValueDefinition::NewBoolean(), {TParameterFlag::tsCanRead}));
    iCallback(TParameterInfo(Format("key/%d/press", key), Format("Key %d Press", key), "",
                             TParameterValueDefinition::NewTrigger(), {TParameterFlag::tsCanRead}));
    for (int state = TEnum<TKeyState>::MinValue; state <= TEnum<TKeyState>::MaxValue; ++state)
      iCallback(TParameterInfo(Format("key/%d/state/%s", key, TEnum<TKeyState>::ToID(TKeyState(state))),
                               Format("Key %d Set State %s", key, TEnum<TKeyState>::ToCaption(TKeyState(state))), "",
                               TParameterValueDefinition::NewBoolean(), {TParameterFlag::tsCanWrite}));
  }
}
