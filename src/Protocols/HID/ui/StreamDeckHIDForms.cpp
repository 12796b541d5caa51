#include "Protocols/HID/ui/StreamDeckHIDForms.h"

#include "Protocols/HID/StreamDeckHIDConnectionConfigData.h"
#include "Protocols/HID/ui/StreamDeckHIDConnectionConfigForm.h"

void RegisterStreamDeckHIDForms()
{
  TBaseConnectionConfigForm::Register<TStreamDeckHIDConnectionConfigData, TStreamDeckHIDConnectionConfigForm>();
}
