#include "Protocols/Airlite/AirliteConnection.h"

#include "Classes/Format.h"
#include "Protocols/Airlite/AirliteLibrary.h"

#include <cstddef>
#include <cstring>
#include <mutex>
#include <set>

static_assert(offsetof(TAirliteEvent, Data) == 8, "the library hands the event's data at offset 8");

namespace {

// The event codes the consoles send.
enum : uint32_t {
  EventButtons = 34,
  EventChannelOn = 96,
  EventCue = 97,
  EventFader = 98,
  EventNonStop = 101,
  EventMicOn = 102,
  EventSilence = 105,
  EventStart = 106,
};

// A module event's data: one 32-bit state per module, 1 meaning on. The cue event carries three
// more, which the connection does not use and does not read.
constexpr size_t ModuleStateCount = 8;

// The connections that take events, by the user data the library hands back with each. A callback
// runs under the lock, so removing a connection waits for a callback in progress, and a call that
// comes after finds nothing to call.
std::mutex gEventTargetsLock;
std::set<TAirliteConnection*> gEventTargets;

void AirliteEventCallback(const TAirliteEvent* iEvent, void* iUserData)
{
  if (!iEvent)
    return;
  try {
    std::lock_guard guard(gEventTargetsLock);
    auto* connection = static_cast<TAirliteConnection*>(iUserData);
    if (gEventTargets.contains(connection))
      connection->HandleAirliteEvent(*iEvent);
  } catch (...) {
    // Nothing may unwind into the library.
  }
}

template <class T>
T Read(const void* iData)
{
  T value;
  std::memcpy(&value, iData, sizeof value);
  return value;
}

struct TLEDCall {
  int32_t FirstColour;
  int32_t SecondColour;  // -1: steady
  int32_t Rate;
};

TLEDCall LEDCallOf(TAirliteLEDStatus iStatus)
{
  constexpr int32_t off = 0, red = 1, green = 2;
  constexpr TLEDCall calls[] = {
      {off, -1, 0},   {red, -1, 0},   {green, -1, 0},                     // steady
      {red, off, 0},  {green, off, 0}, {red, green, 0},                   // slow
      {red, off, 1},  {green, off, 1}, {red, green, 1},                   // normal
      {red, off, 2},  {green, off, 2}, {red, green, 2},                   // fast
  };
  return calls[static_cast<size_t>(iStatus)];
}

}  // namespace

TAirliteConnection::TAirliteConnection(const TConnectionContext& iContext, TBaseConnectionConfigData& iConfigData)
  : TBaseParameterConnection(iContext, iConfigData),
    fAirliteConfigData(dynamic_cast<TBaseAirliteConnectionConfigData&>(iConfigData)),
    fFaderCount(fAirliteConfigData.GetFaderCount()),
    fButtonRowCount(fAirliteConfigData.GetButtonRowCount())
{
  fLibrary = LoadAirliteLibrary();
  if (!fLibrary)
    throw EConnectionError("Error loading airlite.dll");
  fAirliteHandle = fLibrary->Open(fAirliteConfigData.Host.c_str(), static_cast<uint16_t>(fAirliteConfigData.ReceivePort),
                                  static_cast<uint16_t>(fAirliteConfigData.SendPort));
  if (fAirliteHandle == 0)
    throw EConnectionError("airlite_open() error, connection failed");
  {
    std::lock_guard guard(gEventTargetsLock);
    gEventTargets.insert(this);
  }
  fLibrary->RegisterCallback(fAirliteHandle, &AirliteEventCallback, this);
}

TAirliteConnection::~TAirliteConnection()
{
  Stop();
}

void TAirliteConnection::DoStop()
{
  if (fAirliteHandle == 0)
    return;
  {
    std::lock_guard guard(gEventTargetsLock);
    gEventTargets.erase(this);
  }
  fLibrary->UnregisterCallback(fAirliteHandle);
  fLibrary->Close(fAirliteHandle);
  fAirliteHandle = 0;
}

void TAirliteConnection::HandleAirliteEvent(const TAirliteEvent& iEvent)
{
  if (!iEvent.Data)
    return;
  switch (iEvent.Code) {
    case EventButtons:
      HandleButtons(Read<uint16_t>(iEvent.Data));
      break;
    case EventChannelOn:
      HandleModules(iEvent.Data, "on", fLastModuleOnStates);
      break;
    case EventCue:
      HandleModules(iEvent.Data, "cue", fLastModuleCueStates);
      break;
    case EventFader:
      HandleModules(iEvent.Data, "fader", fLastModuleFaderStates);
      break;
    case EventStart:
      HandleModules(iEvent.Data, "start", fLastModuleStartStates);
      break;
    case EventNonStop:
      UpdateParameter("status/nonstop", TParameterValue(Read<int32_t>(iEvent.Data) == 1), false);
      break;
    case EventMicOn:
      UpdateParameter("status/micon", TParameterValue(Read<int32_t>(iEvent.Data) == 1), false);
      break;
    case EventSilence:
      UpdateParameter("status/silence", TParameterValue(Read<int32_t>(iEvent.Data) == 1), false);
      break;
    default:
      break;
  }
}

void TAirliteConnection::HandleButtons(uint16_t iSwitchStates)
{
  for (int index = 0; index < AirliteButtonCount; ++index) {
    if (!AirliteButtonExists(index, fButtonRowCount))
      continue;
    const bool pressed = iSwitchStates & (1u << index);
    if (pressed != bool(fLastSwitchStates & (1u << index)))
      UpdateParameter(Format("button/%s/press", AirliteButtonID(index)), TParameterValue(pressed), false);
  }
  fLastSwitchStates = iSwitchStates;
}

// Module k of the data is channel k + 1; modules beyond the fader count are no channel.
void TAirliteConnection::HandleModules(const void* iData, const char* iKind, TModuleStates& ioLastStates)
{
  int32_t states[ModuleStateCount];
  std::memcpy(states, iData, sizeof states);
  for (size_t module = 0; module < ModuleStateCount && module < static_cast<size_t>(fFaderCount); ++module) {
    const bool on = states[module] == 1;
    if (on != ioLastStates[module]) {
      UpdateParameter(Format("channel/%d/%s", static_cast<int>(module + 1), iKind), TParameterValue(on), false);
      ioLastStates[module] = on;
    }
  }
}

void TAirliteConnection::DoSetParameter(TSetParameterInfo& ioInfo)
{
  TRegexMatch match;
  const int32_t on = ioInfo.Value.ToBoolean() ? 1 : 0;
  if (ioInfo.Matches(R"(button/(.*)/led)", match)) {
    ioInfo.Handled = ioInfo.Echo = SetLED(match.Group(1), ioInfo.Value.ToString());
  } else if (ioInfo.Matches(R"(channel/(\d)/(on|cue))", match)) {
    const int channel = match.Group(1)[0] - '0';
    if (channel < 1 || channel > fFaderCount)
      return;
    (match.Group(2) == "on" ? fLibrary->RemoteOn : fLibrary->RemoteCue)(fAirliteHandle, channel, on);
    ioInfo.Handled = true;
  } else if (ioInfo.Parameter == "status/nonstop") {
    fLibrary->RemoteNonStop(fAirliteHandle, on);
    ioInfo.Handled = true;
  }
}

// The button as the console knows it and the LED status named by its ID; anything else changes
// nothing.
bool TAirliteConnection::SetLED(std::string_view iButtonID, const std::string& iStatusID)
{
  const std::optional<int> button = FindAirliteButton(iButtonID, fButtonRowCount);
  TAirliteLEDStatus status;
  if (!button || !TEnum<TAirliteLEDStatus>::TryFromID(iStatusID, status))
    return false;
  const TLEDCall call = LEDCallOf(status);
  if (call.SecondColour < 0)
    fLibrary->CtrlLED(fAirliteHandle, *button, call.FirstColour);
  else
    fLibrary->CtrlLEDBlink(fAirliteHandle, *button, call.FirstColour, call.SecondColour, call.Rate);
  return true;
}
