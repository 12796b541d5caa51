#include "Protocols/MIDI/MidiOutputConnection.h"

#include <charconv>
#include <optional>
#include <string>
#include <string_view>

#include "Classes/Format.h"
#include "Protocols/MIDI/SysExText.h"

namespace {

// A number of a short message: its decimal digits, at most 255.
bool ReadByte(std::string_view iDigits, uint32_t& oValue)
{
  const auto [end, error] = std::from_chars(iDigits.data(), iDigits.data() + iDigits.size(), oValue);
  return error == std::errc() && end == iDigits.data() + iDigits.size() && oValue <= 255;
}

// Why a send failed: "MIDI port closed: <reason>" once the MIDI system closed the port, else
// "Error sending to device: <call> error <number>".
EConnectionError SendError(std::string_view iCall, uint32_t iResult, const IMidiOutputPort& iPort)
{
  if (iResult == Midi::NotOpen)
    return EConnectionError("MIDI port closed: " + iPort.ClosedReason());
  std::string text = Format("Error sending to device: %s error %d", std::string(iCall), static_cast<int>(iResult));
  if (iResult == Midi::NotReady)
    text += " (the port's buffer is full)";
  return EConnectionError(text);
}

}  // namespace

TMidiOutputConnection::TMidiOutputConnection(const TConnectionContext& iContext, TBaseConnectionConfigData& iConfigData)
  : TBaseMidiConnection(iContext, iConfigData),
    fSysExQueue(std::make_unique<TSysExQueue>(true, "SysExQueue"))
{
  fSysExQueue->SetOnProcessItem(
      [this](TSysExQueue&, const std::vector<uint8_t>& iMessage, bool& oProcessed) { ProcessSysEx(iMessage, oProcessed); });
}

TMidiOutputConnection::~TMidiOutputConnection()
{
  Stop();
}

void TMidiOutputConnection::DoStart()
{
  TBaseMidiConnection::DoStart();
  TMidiError error;
  std::unique_ptr<IMidiOutputPort> port = MidiLibrary().OpenOutput(ConfigData().DeviceIndex, MidiCallback(), error);
  if (!port)
    throw OpenError("midiOutOpen", error);
  {
    std::lock_guard guard(fSysExLock);
    fPort = std::move(port);
  }
  fSysExQueue->Thread().Start();
}

void TMidiOutputConnection::DoStop()
{
  // The set-request queue has ended. Once the port is taken away the SysEx queue hands it nothing
  // more; closing it outside the lock lets a done report in progress finish.
  std::unique_ptr<IMidiOutputPort> port;
  {
    std::lock_guard guard(fSysExLock);
    port = std::move(fPort);
    fSysExPending = false;
  }
  port.reset();
  fSysExQueue.reset();
  TBaseMidiConnection::DoStop();
}

void TMidiOutputConnection::DoSetParameter(TSetParameterInfo& ioInfo)
{
  TRegexMatch match;
  if (ioInfo.Matches(R"((\d+)/(\d+))", match)) {
    uint32_t status = 0, data1 = 0;
    const int64_t data2 = ioInfo.Value.ToInteger();
    if (!ReadByte(match.Group(1), status) || !ReadByte(match.Group(2), data1) || data2 < 0 || data2 > 255)
      return;
    const uint32_t result = fPort->SendShortMessage(status | data1 << 8 | static_cast<uint32_t>(data2) << 16);
    if (result != Midi::NoError)
      throw SendError("midiOutShortMsg", result, *fPort);
    ioInfo.Handled = true;
    ioInfo.Echo = true;
    ioInfo.EchoValue = TParameterValue(static_cast<int32_t>(data2));
  } else if (ioInfo.Parameter == "sysex") {
    std::vector<uint8_t> message = SysExBytesOfText(ioInfo.Value.ToString());
    if (message.empty())
      return;
    if (message.size() > fPort->LongMessageLimit())
      throw EConnectionError(Format("System-exclusive message of %d bytes is longer than the %d bytes the MIDI port carries",
                                    message.size(), fPort->LongMessageLimit()));
    if (!fPort->ClosedReason().empty())
      throw SendError("midiOutLongMsg", Midi::NotOpen, *fPort);
    fSysExQueue->Enqueue(std::move(message));
    ioInfo.Handled = true;
    ioInfo.Echo = true;
  }
}

void TMidiOutputConnection::ProcessSysEx(const std::vector<uint8_t>& iMessage, bool& oProcessed)
{
  std::lock_guard guard(fSysExLock);
  if (fSysExPending) {
    oProcessed = false;  // offered again once the port reports the one in flight done
    return;
  }
  if (!fPort)
    return;
  fSysExPending = fPort->SendLongMessage(iMessage) == Midi::NoError;
}

void TMidiOutputConnection::HandleMidiMessage(uint32_t iMessage, uint32_t, uint32_t)
{
  if (iMessage != Midi::MOM_DONE && iMessage != Midi::MOM_CLOSE)
    return;
  std::optional<std::string> closedReason;
  {
    std::lock_guard guard(fSysExLock);
    // A closed port reports no message in flight done: the queue hands it the next, which it
    // refuses, and so the queue empties.
    fSysExPending = false;
    if (iMessage == Midi::MOM_CLOSE && fPort)  // not while the connection stops and closes it itself
      closedReason = fPort->ClosedReason();
  }
  if (closedReason)
    LogFmt(TLogLevel::llError, "MIDI port closed: %s", *closedReason);
  fSysExQueue->Thread().SignalEvent();
}
