/*
 * Connects one board to the connection's parameters: a timer reads the inputs and publishes
 * changes, and set requests become output calls. The board functions act on a current board shared
 * by the whole process, so each use takes LibraryLock(), selects the card address and makes its
 * calls before letting go. DoStart opens the board before the timer exists, and DoStop removes the
 * timer before closing the board.
 */
#include "Protocols/Velleman/K8055Connection.h"

#include <algorithm>
#include <exception>
#include <optional>

#include "Classes/Format.h"

TK8055Connection::TK8055Connection(const TConnectionContext& iContext, TBaseConnectionConfigData& iConfigData)
  : TBaseParameterConnection(iContext, iConfigData),
    fK8055ConfigData(dynamic_cast<TK8055ConnectionConfigData&>(iConfigData))
{
}

TK8055Connection::~TK8055Connection()
{
  // Stops here rather than in the base destructor, where DoStop of this class would no longer be
  // reached.
  Stop();
}

void TK8055Connection::DoStart()
{
  TBaseParameterConnection::DoStart();
  const int32_t address = fK8055ConfigData.CardAddress;
  if (address < 0 || address > K8055::MaxCardAddress)
    throw EConnectionError(Format("Card address %d is outside 0..%d", address, K8055::MaxCardAddress));
  {
    std::lock_guard guard(K8055::LibraryLock());
    const int32_t result = K8055::OpenDevice(address);
    if (result != address)
      throw EConnectionError(Format("OpenDevice(%d): %d", address, result));
    fDeviceOpen = true;
  }
  fPollTimer = std::make_unique<TSimpleTimer>(std::max(fK8055ConfigData.PollInterval,
                                                       TK8055ConnectionConfigData::MinPollInterval),
                                              [this] { Poll(); }, "PollTimer " + ConnectionID());
}

void TK8055Connection::DoStop()
{
  // The timer goes first, outside the lock, because Poll takes the same lock and must not run on a
  // closed board.
  fPollTimer.reset();
  if (fDeviceOpen) {
    // A board that never opened is not closed: the same address may be another connection's board.
    std::lock_guard guard(K8055::LibraryLock());
    // CloseDevice acts on the current board, which another connection may have switched, so this
    // one's is selected again first.
    if (K8055::SetCurrentDevice(fK8055ConfigData.CardAddress) >= 0)
      K8055::CloseDevice();
    fDeviceOpen = false;
  }
  TBaseParameterConnection::DoStop();
}

void TK8055Connection::Poll()
{
  try {
    K8055::TInputs inputs;
    {
      std::lock_guard guard(K8055::LibraryLock());
      // The result is not needed: if the board is not open, no board is current and the read below
      // raises EK8055Error.
      K8055::SetCurrentDevice(fK8055ConfigData.CardAddress);
      inputs.Digital = K8055::ReadAllDigital();
      K8055::ReadAllAnalog(inputs.Analog1, inputs.Analog2);
    }
    PublishInputs(inputs);
    fLastPollError.clear();
  } catch (const std::exception& e) {
    // A board that went away fails every poll; the log says so once.
    if (e.what() != fLastPollError) {
      fLastPollError = e.what();
      LogFmt(TLogLevel::llError, "Poll failed: %s", fLastPollError);
    }
  }
}

void TK8055Connection::PublishInputs(const K8055::TInputs& iInputs)
{
  // Bit input - 1 belongs to the input: with Digital going from 1 to 5 (binary 101), only
  // digital/in/3 changes and is published as true.
  for (int input = 1; input <= K8055::DigitalInputCount; ++input) {
    const bool on = (iInputs.Digital >> (input - 1)) & 1;
    bool& last = fLastDigitalIn[static_cast<size_t>(input - 1)];
    if (on != last) {
      last = on;
      UpdateParameter(Format("digital/in/%d", input), TParameterValue(on), false);
    }
  }
  if (iInputs.Analog1 != fLastAnalogIn1) {
    fLastAnalogIn1 = iInputs.Analog1;
    UpdateParameter("analog/in/1", TParameterValue(fLastAnalogIn1), false);
  }
  if (iInputs.Analog2 != fLastAnalogIn2) {
    fLastAnalogIn2 = iInputs.Analog2;
    UpdateParameter("analog/in/2", TParameterValue(fLastAnalogIn2), false);
  }
}

void TK8055Connection::DoSetParameter(TSetParameterInfo& ioInfo)
{
  std::lock_guard guard(K8055::LibraryLock());
  K8055::SetCurrentDevice(fK8055ConfigData.CardAddress);
  // Handled and Echo both take the result, so a refused path or value is neither handled nor
  // echoed.
  ioInfo.Handled = ioInfo.Echo = SetOutput(ioInfo);
}

bool TK8055Connection::SetOutput(const TSetParameterInfo& iInfo)
{
  const auto analogValue = [&iInfo]() -> std::optional<int32_t> {
    // The range is checked in 64 bits before narrowing: 256 is refused, and 4294967296 cannot wrap
    // to 0.
    const int64_t value = iInfo.Value.ToInteger();
    if (value < 0 || value > K8055::MaxAnalogValue)
      return std::nullopt;
    return static_cast<int32_t>(value);
  };
  // A Boolean switches an analog output fully: true sends 255 and false 0, without going through
  // the number check.
  const bool isBoolean = iInfo.Value.ValueType == TParameterValueType::pvtBoolean;
  TRegexMatch match;

  if (iInfo.Parameter == "digital/out/all") {
    iInfo.Value.ToBoolean() ? K8055::SetAllDigital() : K8055::ClearAllDigital();
    return true;
  }
  if (iInfo.Matches(R"(digital/out/(\d))", match)) {
    // The pattern takes one digit, so '3' - '0' gives 3; 0 and 9 match too and are refused by the
    // range check.
    const int channel = match.Group(1)[0] - '0';
    if (channel < 1 || channel > K8055::DigitalOutputCount)
      return false;
    iInfo.Value.ToBoolean() ? K8055::SetDigitalChannel(channel) : K8055::ClearDigitalChannel(channel);
    return true;
  }
  if (iInfo.Parameter == "analog/out/all") {
    if (isBoolean) {
      iInfo.Value.AsBoolean() ? K8055::SetAllAnalog() : K8055::ClearAllAnalog();
      return true;
    }
    const std::optional<int32_t> value = analogValue();
    if (value)
      K8055::OutputAllAnalog(*value, *value);
    return value.has_value();
  }
  if (iInfo.Matches(R"(analog/out/(\d))", match)) {
    const int channel = match.Group(1)[0] - '0';
    if (channel < 1 || channel > K8055::AnalogChannelCount)
      return false;
    if (isBoolean) {
      iInfo.Value.AsBoolean() ? K8055::SetAnalogChannel(channel) : K8055::ClearAnalogChannel(channel);
      return true;
    }
    const std::optional<int32_t> value = analogValue();
    if (value)
      K8055::OutputAnalogChannel(channel, *value);
    return value.has_value();
  }
  return false;
}
