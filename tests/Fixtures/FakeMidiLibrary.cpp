#include "Fixtures/FakeMidiLibrary.h"

#include <stdexcept>
#include <utility>

// ---- FakeMidiPort ------------------------------------------------------------------------------

bool FakeMidiPort::IsOpen() const
{
  std::lock_guard guard(fLock);
  return fOpen;
}

bool FakeMidiPort::WaitUntilClosed(Duration iTimeout)
{
  std::unique_lock lock(fLock);
  return fChanged.wait_for(lock, iTimeout, [&] { return !fOpen; });
}

void FakeMidiPort::Attach(TMidiCallback iCallback)
{
  {
    std::lock_guard callbackGuard(fCallbackLock);
    fCallback = std::move(iCallback);
  }
  std::lock_guard guard(fLock);
  fOpen = true;
}

void FakeMidiPort::Detach()
{
  {
    std::lock_guard callbackGuard(fCallbackLock);
    fCallback = nullptr;
  }
  {
    std::lock_guard guard(fLock);
    fOpen = false;
  }
  fChanged.notify_all();
}

bool FakeMidiPort::Call(uint32_t iMessage, uint32_t iParam1, uint32_t iParam2)
{
  std::lock_guard callbackGuard(fCallbackLock);
  if (!fCallback)
    return false;
  fCallback(iMessage, iParam1, iParam2);
  return true;
}

// ---- FakeMidiInput -----------------------------------------------------------------------------

bool FakeMidiInput::IsStarted() const
{
  std::lock_guard guard(fLock);
  return fOpen && StartResult == Midi::NoError;
}

bool FakeMidiInput::Receive(uint32_t iMessage)
{
  return IsStarted() && Call(Midi::MIM_DATA, iMessage, 0);
}

// ---- FakeMidiOutput ----------------------------------------------------------------------------

std::vector<uint32_t> FakeMidiOutput::ShortMessages() const
{
  std::lock_guard guard(fLock);
  return fShortMessages;
}

std::vector<std::vector<uint8_t>> FakeMidiOutput::LongMessages() const
{
  std::lock_guard guard(fLock);
  return fLongMessages;
}

bool FakeMidiOutput::WaitForShortMessages(size_t iCount, Duration iTimeout)
{
  std::unique_lock lock(fLock);
  return fChanged.wait_for(lock, iTimeout, [&] { return fShortMessages.size() >= iCount; });
}

bool FakeMidiOutput::WaitForLongMessages(size_t iCount, Duration iTimeout)
{
  std::unique_lock lock(fLock);
  return fChanged.wait_for(lock, iTimeout, [&] { return fLongMessages.size() >= iCount; });
}

bool FakeMidiOutput::ReportDone()
{
  return Call(Midi::MOM_DONE, 0, 0);
}

void FakeMidiOutput::RefuseShortMessages(size_t iCount, uint32_t iResult)
{
  std::lock_guard guard(fLock);
  fShortRefusals = {iCount, iResult};
}

void FakeMidiOutput::RefuseLongMessages(size_t iCount, uint32_t iResult)
{
  std::lock_guard guard(fLock);
  fLongRefusals = {iCount, iResult};
}

void FakeMidiOutput::SetLongMessageLimit(size_t iLimit)
{
  std::lock_guard guard(fLock);
  fLongMessageLimit = iLimit;
}

size_t FakeMidiOutput::LongMessageLimit() const
{
  std::lock_guard guard(fLock);
  return fLongMessageLimit;
}

bool FakeMidiOutput::CloseBySystem(const std::string& iReason)
{
  {
    std::lock_guard guard(fLock);
    fClosedReason = iReason;
  }
  return Call(Midi::MOM_CLOSE, 0, 0);
}

std::string FakeMidiOutput::ClosedReason() const
{
  std::lock_guard guard(fLock);
  return fClosedReason;
}

uint32_t FakeMidiOutput::SendResult(TRefusals& ioRefusals) const
{
  if (!fClosedReason.empty())
    return Midi::NotOpen;
  if (ioRefusals.Count == 0)
    return Midi::NoError;
  --ioRefusals.Count;
  return ioRefusals.Result;
}

uint32_t FakeMidiOutput::AddShortMessage(uint32_t iMessage)
{
  {
    std::lock_guard guard(fLock);
    if (const uint32_t result = SendResult(fShortRefusals); result != Midi::NoError)
      return result;
    fShortMessages.push_back(iMessage);
  }
  fChanged.notify_all();
  return Midi::NoError;
}

uint32_t FakeMidiOutput::AddLongMessage(std::vector<uint8_t> iMessage)
{
  {
    std::lock_guard guard(fLock);
    if (iMessage.size() > fLongMessageLimit)
      return Midi::InvalidParam;
    if (const uint32_t result = SendResult(fLongRefusals); result != Midi::NoError)
      return result;
    fLongMessages.push_back(std::move(iMessage));
  }
  fChanged.notify_all();
  return Midi::NoError;
}

// ---- the open ports ----------------------------------------------------------------------------

namespace {

class TFakeInputPort final : public IMidiInputPort {
public:
  explicit TFakeInputPort(FakeMidiInput& iPort) : fPort(iPort) {}
  ~TFakeInputPort() override { fPort.Detach(); }
  uint32_t Start() override { return fPort.StartResult; }

private:
  FakeMidiInput& fPort;
};

class TFakeOutputPort final : public IMidiOutputPort {
public:
  explicit TFakeOutputPort(FakeMidiOutput& iPort) : fPort(iPort) {}
  ~TFakeOutputPort() override { fPort.Detach(); }

  uint32_t SendShortMessage(uint32_t iMessage) override { return fPort.AddShortMessage(iMessage); }
  uint32_t SendLongMessage(std::vector<uint8_t> iMessage) override
  {
    if (iMessage.empty())
      throw std::logic_error("an empty system-exclusive message");
    return fPort.AddLongMessage(std::move(iMessage));
  }
  size_t LongMessageLimit() const override { return fPort.LongMessageLimit(); }
  std::string ClosedReason() const override { return fPort.ClosedReason(); }

private:
  FakeMidiOutput& fPort;
};

}  // namespace

// ---- FakeMidiLibrary ---------------------------------------------------------------------------

FakeMidiLibrary::FakeMidiLibrary(std::vector<std::string> iInputNames, std::vector<std::string> iOutputNames)
  : fInputNames(std::move(iInputNames)), fOutputNames(std::move(iOutputNames))
{
  for (size_t i = 0; i < fInputNames.size(); ++i)
    fInputs.push_back(std::make_unique<FakeMidiInput>());
  for (size_t i = 0; i < fOutputNames.size(); ++i)
    fOutputs.push_back(std::make_unique<FakeMidiOutput>());
  fPrevious = SetMidiLibrary(this);
}

FakeMidiLibrary::~FakeMidiLibrary()
{
  SetMidiLibrary(fPrevious);
}

TMidiPortList FakeMidiLibrary::PortList(const std::vector<std::string>& iNames) const
{
  return {iNames, iNames.empty() ? Problem : std::string()};
}

TMidiPortList FakeMidiLibrary::InputPorts()
{
  return PortList(fInputNames);
}

TMidiPortList FakeMidiLibrary::OutputPorts()
{
  return PortList(fOutputNames);
}

namespace {

// The port with that number, attached to the callback, as the open port object TOpen; null with the
// number of the failure otherwise.
template <class TOpen, class TPort>
std::unique_ptr<TOpen> OpenPort(std::vector<std::unique_ptr<TPort>>& ioPorts, const TMidiError& iFailure, int32_t iIndex,
                                TMidiCallback iCallback, TMidiError& oError)
{
  oError = iFailure;
  if (oError.Code != Midi::NoError)
    return nullptr;
  if (iIndex < 0 || static_cast<size_t>(iIndex) >= ioPorts.size()) {
    oError = {Midi::BadDeviceID, {}};
    return nullptr;
  }
  TPort& port = *ioPorts[static_cast<size_t>(iIndex)];
  port.Attach(std::move(iCallback));
  return std::make_unique<TOpen>(port);
}

}  // namespace

std::unique_ptr<IMidiInputPort> FakeMidiLibrary::OpenInput(int32_t iIndex, TMidiCallback iCallback, TMidiError& oError)
{
  return OpenPort<TFakeInputPort>(fInputs, OpenFailure, iIndex, std::move(iCallback), oError);
}

std::unique_ptr<IMidiOutputPort> FakeMidiLibrary::OpenOutput(int32_t iIndex, TMidiCallback iCallback, TMidiError& oError)
{
  return OpenPort<TFakeOutputPort>(fOutputs, OpenFailure, iIndex, std::move(iCallback), oError);
}
