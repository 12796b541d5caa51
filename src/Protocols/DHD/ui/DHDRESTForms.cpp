#include "Protocols/DHD/ui/DHDRESTForms.h"

#include "Protocols/DHD/DHDRESTConnectionConfigData.h"
#include "Protocols/DHD/ui/DHDRESTConnectionConfigForm.h"

void RegisterDHDRESTForms()
{
  TBaseConnectionConfigForm::Register<TDHDRESTConnectionConfigData, TDHDRESTConnectionConfigForm>();
}
