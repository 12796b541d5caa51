/*
 * Ties the Blade ACI configuration class to its dialog through the form base's registration.
 */
#include "Protocols/WheatNet/ui/WheatNetForms.h"

#include "Protocols/WheatNet/BladeACIConnectionConfigData.h"
#include "Protocols/WheatNet/ui/BladeACIConnectionConfigForm.h"

void RegisterWheatNetForms()
{
  TBaseConnectionConfigForm::Register<TBladeACIConnectionConfigData, TBladeACIConnectionConfigForm>();
}
