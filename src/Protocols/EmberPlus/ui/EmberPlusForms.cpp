/*
 * Passes the configuration class and its dialog class as a pair to the base form's registration.
 */
#include "Protocols/EmberPlus/ui/EmberPlusForms.h"

#include "Protocols/EmberPlus/EmberPlusConsumerConnectionConfigData.h"
#include "Protocols/EmberPlus/ui/EmberPlusConsumerConnectionConfigForm.h"

void RegisterEmberPlusForms()
{
  TBaseConnectionConfigForm::Register<TEmberPlusConsumerConnectionConfigData, TEmberPlusConsumerConnectionConfigForm>();
}
