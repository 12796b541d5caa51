/*
 * Fills the connection type registry with the built-in types, each entry pairing a connection
 * class with the configuration class it runs on. The statements run one after another inside a
 * single call_once, so their sequence is the order in which the registry receives the types.
 */
#include "Protocols/BuiltinConnectionTypes.h"

#include <mutex>

#include "Classes/TypeRegistry.h"
#include "Protocols/Airlite/AirliteConnection.h"
#include "Protocols/Axia/LWRPConnection.h"
#include "Protocols/Barix/BarionetConnection.h"
#include "Protocols/DHD/DHD2200Connection.h"
#include "Protocols/DHD/DHDECPConnection.h"
#include "Protocols/DHD/DHDRESTConnection.h"
#include "Protocols/EmberPlus/EmberPlusConsumerConnection.h"
#include "Protocols/HTTP/HTTPClientConnection.h"
#include "Protocols/HID/IOWarriorConnection.h"
#include "Protocols/HID/StreamDeckHIDConnection.h"
#include "Protocols/MIDI/MidiInputConnection.h"
#include "Protocols/MIDI/MidiOutputConnection.h"
#include "Protocols/MQTT/MQTTConnection.h"
#include "Protocols/Prodys/IkusNetConnection.h"
#include "Protocols/Prodys/ProntoNetControlConnection.h"
#include "Protocols/Velleman/K8055Connection.h"
#include "Protocols/WheatNet/BladeACIConnection.h"
#include "Protocols/XMLOutput/XMLOutputConnection.h"

// A new type needs the header that declares its two classes included above and a statement of its
// own below, placed where it should appear in the order.
void RegisterBuiltinConnectionTypes()
{
  // Static, so that all calls share one flag. A caller that arrives while another is registering
  // waits until it has finished. If a registration throws, the flag stays unset and the exception
  // reaches the caller; the next call then starts again from the first type, including those
  // already registered.
  static std::once_flag registered;
  std::call_once(registered, [] {
    // One line per type, in this order, as each protocol module lands:
    // DHDECP, Airlite, Webstation, EmberPlusConsumer, MidiInput, MidiOutput, MQTT, XMLOutput,
    // ProntoNetControl, IkusNet, DHDREST, LWRP, DHD2200, K8055, IOWarrior, StreamDeckHID, BladeACI,
    // HTTPClient, Barionet.
    TConnectionTypeRegistry::RegisterConnectionType(
        TConnectionTypeInfo::Create<TDHDECPConnection, TDHDECPConnectionConfigData>());
    TConnectionTypeRegistry::RegisterConnectionType(
        TConnectionTypeInfo::Create<TAirliteConnection, TAirliteConnectionConfigData>());
    // TAirliteConnection is registered a second time here. Only the configuration class tells the
    // two entries apart, so a change to the connection class affects both types.
    TConnectionTypeRegistry::RegisterConnectionType(
        TConnectionTypeInfo::Create<TAirliteConnection, TWebstationConnectionConfigData>());
    TConnectionTypeRegistry::RegisterConnectionType(
        TConnectionTypeInfo::Create<TEmberPlusConsumerConnection, TEmberPlusConsumerConnectionConfigData>());
    // MIDI input and output are separate types, each with its own connection and configuration
    // class, so a change to one entry leaves the other as it is.
    TConnectionTypeRegistry::RegisterConnectionType(
        TConnectionTypeInfo::Create<TMidiInputConnection, TMidiInputConnectionConfigData>());
    TConnectionTypeRegistry::RegisterConnectionType(
        TConnectionTypeInfo::Create<TMidiOutputConnection, TMidiOutputConnectionConfigData>());
    TConnectionTypeRegistry::RegisterConnectionType(
        TConnectionTypeInfo::Create<TMQTTConnection, TMQTTConnectionConfigData>());
    TConnectionTypeRegistry::RegisterConnectionType(
        TConnectionTypeInfo::Create<TXMLOutputConnection, TXMLOutputConnectionConfigData>());
    TConnectionTypeRegistry::RegisterConnectionType(
        TConnectionTypeInfo::Create<TProntoNetControlConnection, TProntoNetControlConnectionConfigData>());
    TConnectionTypeRegistry::RegisterConnectionType(
        TConnectionTypeInfo::Create<TIkusNetConnection, TIkusNetConnectionConfigData>());
    TConnectionTypeRegistry::RegisterConnectionType(
        TConnectionTypeInfo::Create<TDHDRESTConnection, TDHDRESTConnectionConfigData>());
    TConnectionTypeRegistry::RegisterConnectionType(
        TConnectionTypeInfo::Create<TLWRPConnection, TLWRPConnectionConfigData>());
    TConnectionTypeRegistry::RegisterConnectionType(
        TConnectionTypeInfo::Create<TDHD2200Connection, TDHD2200ConnectionConfigData>());
    TConnectionTypeRegistry::RegisterConnectionType(
        TConnectionTypeInfo::Create<TK8055Connection, TK8055ConnectionConfigData>());
    TConnectionTypeRegistry::RegisterConnectionType(
        TConnectionTypeInfo::Create<TIOWarriorConnection, TIOWarriorConnectionConfigData>());
    TConnectionTypeRegistry::RegisterConnectionType(
        TConnectionTypeInfo::Create<TStreamDeckHIDConnection, TStreamDeckHIDConnectionConfigData>());
    TConnectionTypeRegistry::RegisterConnectionType(
        TConnectionTypeInfo::Create<TBladeACIConnection, TBladeACIConnectionConfigData>());
    TConnectionTypeRegistry::RegisterConnectionType(
        TConnectionTypeInfo::Create<THTTPClientConnection, THTTPClientConnectionConfigData>());
    // The pairing matters at run time: the constructor of TBarionetConnection receives its
    // configuration as the base class and casts it to TBarionetConnectionConfigData, which throws
    // std::bad_cast for an unrelated class.
    TConnectionTypeRegistry::RegisterConnectionType(
        TConnectionTypeInfo::Create<TBarionetConnection, TBarionetConnectionConfigData>());
  });
}
