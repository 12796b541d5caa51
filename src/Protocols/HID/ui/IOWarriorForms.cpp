#include "Protocols/HID/ui/IOWarriorForms.h"

#include "Protocols/HID/IOWarriorConnectionConfigData.h"
#include "Protocols/HID/ui/IOWarriorConnectionConfigForm.h"

void RegisterIOWarriorForms()
{
  TBaseConnectionConfigForm::Register<TIOWarriorConnectionConfigData, TIOWarriorConnectionConfigForm>();
}
