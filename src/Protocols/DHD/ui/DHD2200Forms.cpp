#include "Protocols/DHD/ui/DHD2200Forms.h"

#include "Protocols/DHD/DHD2200ConnectionConfigData.h"
#include "Protocols/DHD/ui/DHD2200ConnectionConfigForm.h"

void RegisterDHD2200Forms()
{
  TBaseConnectionConfigForm::Register<TDHD2200ConnectionConfigData, TDHD2200ConnectionConfigForm>();
}
