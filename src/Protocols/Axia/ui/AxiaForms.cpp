/*
 * Links the Livewire configuration class to the dialog that edits it.
 */
#include "Protocols/Axia/ui/AxiaForms.h"

#include "Protocols/Axia/LWRPConnectionConfigData.h"
#include "Protocols/Axia/ui/LWRPConnectionConfigForm.h"

void RegisterAxiaForms()
{
  TBaseConnectionConfigForm::Register<TLWRPConnectionConfigData, TLWRPConnectionConfigForm>();
}
