#pragma once

#include "Protocols/HID/ui/BaseHIDConnectionConfigForm.h"

// The IO-Warrior connection's dialog: the device settings, with a picker that lists the
// IO-Warrior devices only (one line per HID interface).
class TIOWarriorConnectionConfigForm final : public TBaseHIDConnectionConfigForm {
  Q_OBJECT

public:
  TIOWarriorConnectionConfigForm(QWidget* iParent, TEngine& iEngine, TBaseConnectionConfigData& iConfigData,
                                 bool iIsNew);
};
