#include "GUI/BuiltinForms.h"

#include "Protocols/Airlite/ui/AirliteConnectionConfigForm.h"
#include "Protocols/Axia/ui/AxiaForms.h"
#include "Protocols/Barix/ui/BarionetConnectionConfigForm.h"
#include "Protocols/DHD/ui/DHD2200Forms.h"
#include "Protocols/DHD/ui/DHDECPForms.h"
#include "Protocols/DHD/ui/DHDRESTForms.h"
#include "Protocols/EmberPlus/ui/EmberPlusForms.h"
#include "Protocols/HID/ui/IOWarriorForms.h"
#include "Protocols/HID/ui/StreamDeckHIDForms.h"
#include "Protocols/HTTP/ui/HTTPClientConnectionConfigForm.h"
#include "Protocols/MIDI/ui/MidiConnectionConfigForms.h"
#include "Protocols/MQTT/ui/MQTTForms.h"
#include "Protocols/Prodys/ui/ProdysForms.h"
#include "Protocols/Velleman/ui/K8055ConnectionConfigForm.h"
#include "Protocols/WheatNet/ui/WheatNetForms.h"
#include "Protocols/XMLOutput/ui/XMLOutputConnectionConfigForm.h"

#include <mutex>

void RegisterBuiltinForms()
{
  static std::once_flag registered;
  std::call_once(registered, [] {
    // One call per protocol whose windows live in its ui/ folder, in the order of the connection types.
    RegisterDHDECPForms();
    RegisterAirliteForms();
    RegisterEmberPlusForms();
    RegisterMidiForms();
    RegisterMQTTForms();
    RegisterXMLOutputForms();
    RegisterProdysForms();
    RegisterDHDRESTForms();
    RegisterAxiaForms();
    RegisterDHD2200Forms();
    RegisterK8055Forms();
    RegisterIOWarriorForms();
    RegisterStreamDeckHIDForms();
    RegisterWheatNetForms();
    RegisterHTTPClientForms();
    RegisterBarionetForms();
  });
}
