#include "Protocols/DHD/ui/DHDECPForms.h"

#include "Protocols/DHD/DHDECPConnectionConfigData.h"
#include "Protocols/DHD/ui/DHDECPConnectionConfigForm.h"
#include "Protocols/DHD/ui/DHDECPConnectionStatusForm.h"

void RegisterDHDECPForms()
{
  TBaseConnectionStatusForm::Register<TDHDECPConnectionConfigData, TDHDECPConnectionStatusForm>();
  TBaseConnectionConfigForm::Register<TDHDECPConnectionConfigData, TDHDECPConnectionConfigForm>();
}
