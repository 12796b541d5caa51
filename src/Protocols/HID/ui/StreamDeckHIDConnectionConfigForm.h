#pragma once

#include "Protocols/HID/ui/BaseHIDConnectionConfigForm.h"

// The Stream Deck connection's dialog: the device settings, with a picker that lists every HID
// device.
class TStreamDeckHIDConnectionConfigForm final : public TBaseHIDConnectionConfigForm {
  Q_OBJECT

public:
  using TBaseHIDConnectionConfigForm::TBaseHIDConnectionConfigForm;
};
