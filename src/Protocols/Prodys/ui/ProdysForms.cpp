/*
 * Pairs each Prodys configuration class with its dialog; each dialog casts ConfigData() to the
 * class paired here, so a wrong pair would raise std::bad_cast on load.
 */
#include "Protocols/Prodys/ui/ProdysForms.h"

#include "Protocols/Prodys/IkusNetConnectionConfigData.h"
#include "Protocols/Prodys/ProntoNetControlConnectionConfigData.h"
#include "Protocols/Prodys/ui/IkusNetConnectionConfigForm.h"
#include "Protocols/Prodys/ui/ProntoNetControlConnectionConfigForm.h"

void RegisterProdysForms()
{
  TBaseConnectionConfigForm::Register<TProntoNetControlConnectionConfigData, TProntoNetControlConnectionConfigForm>();
  TBaseConnectionConfigForm::Register<TIkusNetConnectionConfigData, TIkusNetConnectionConfigForm>();
}
