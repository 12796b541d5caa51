#include "Protocols/HID/ui/IOWarriorConnectionConfigForm.h"

namespace {

constexpr int32_t IOWarriorVendorID = 0x07C0;

}  // namespace

TIOWarriorConnectionConfigForm::TIOWarriorConnectionConfigForm(QWidget* iParent, TEngine& iEngine,
                                                               TBaseConnectionConfigData& iConfigData, bool iIsNew)
    : TBaseHIDConnectionConfigForm(iParent, iEngine, iConfigData, iIsNew)
{
  fFilterVendorID = IOWarriorVendorID;
}
