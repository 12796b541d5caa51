#include "Protocols/MQTT/ui/MQTTForms.h"

#include "Protocols/MQTT/MQTTConnectionConfigData.h"
#include "Protocols/MQTT/ui/MQTTConnectionConfigForm.h"

void RegisterMQTTForms()
{
  TBaseConnectionConfigForm::Register<TMQTTConnectionConfigData, TMQTTConnectionConfigForm>();
}
