#include "Protocols/Velleman/K8055Board.h"

#include <array>
#include <memory>

#include "Protocols/HID/HID.h"

namespace K8055 {

namespace {

// The output report: command, digital outputs (bit 0 is output 1), analog outputs 1 and 2, and
// three bytes the command does not use; hidapi wants the report ID 0 in front.
constexpr uint8_t CommandSetAnalogDigital = 0x05;
constexpr size_t ReportSize = 8;
// A board sends its inputs many times a second; the kernel keeps at most this many unread reports
// per reader, and a read of the newest one ends after that many at the latest.
constexpr int MaxReportsPerRead = 64;

struct TBoard {
  explicit TBoard(int32_t iCardAddress)
    : Device(VendorID, static_cast<uint16_t>(ProductIDBase + iCardAddress), "")
  {
  }

  THIDDevice Device;
  int OpenCount = 1;
  uint8_t DigitalOutputs = 0;
  std::array<uint8_t, AnalogChannelCount> AnalogOutputs{};
  TInputs Inputs;
};

// Both under LibraryLock().
std::array<std::unique_ptr<TBoard>, MaxCardAddress + 1> gBoards;
int32_t gCurrentAddress = -1;

bool IsCardAddress(int32_t iCardAddress)
{
  return iCardAddress >= 0 && iCardAddress <= MaxCardAddress;
}

TBoard& CurrentBoard()
{
  if (gCurrentAddress < 0)
    throw EK8055Error("No K8055 board selected");
  return *gBoards[static_cast<size_t>(gCurrentAddress)];
}

// Takes every report the current board sent since the last call and keeps the newest inputs.
const TInputs& ReadInputs()
{
  TBoard& board = CurrentBoard();
  for (int count = 0; count < MaxReportsPerRead; ++count) {
    const std::vector<uint8_t> report = board.Device.Read(0);
    if (report.empty())
      break;
    if (const std::optional<TInputs> inputs = DecodeInputReport(report))
      board.Inputs = *inputs;
  }
  return board.Inputs;
}

void WriteOutputs()
{
  TBoard& board = CurrentBoard();
  const std::array<uint8_t, ReportSize> report = {
      CommandSetAnalogDigital, board.DigitalOutputs, board.AnalogOutputs[0], board.AnalogOutputs[1], 0, 0, 0, 0};
  board.Device.WriteReport(0, report);
}

void SetDigitalOutputs(uint8_t iOutputs)
{
  CurrentBoard().DigitalOutputs = iOutputs;
  WriteOutputs();
}

void SetDigitalChannelTo(int32_t iChannel, bool iOn)
{
  TBoard& board = CurrentBoard();
  if (iChannel < 1 || iChannel > DigitalOutputCount)
    return;
  const auto bit = static_cast<uint8_t>(1u << (iChannel - 1));
  SetDigitalOutputs(iOn ? board.DigitalOutputs | bit : board.DigitalOutputs & ~bit);
}

}  // namespace

std::recursive_mutex& LibraryLock()
{
  static std::recursive_mutex lock;
  return lock;
}

int32_t OpenDevice(int32_t iCardAddress)
{
  std::lock_guard guard(LibraryLock());
  if (!IsCardAddress(iCardAddress))
    return -1;
  std::unique_ptr<TBoard>& board = gBoards[static_cast<size_t>(iCardAddress)];
  if (board) {
    ++board->OpenCount;
  } else {
    try {
      board = std::make_unique<TBoard>(iCardAddress);
    } catch (const EHIDError&) {
      return -1;
    }
  }
  gCurrentAddress = iCardAddress;
  return iCardAddress;
}

void CloseDevice()
{
  std::lock_guard guard(LibraryLock());
  if (gCurrentAddress < 0)
    return;
  std::unique_ptr<TBoard>& board = gBoards[static_cast<size_t>(gCurrentAddress)];
  if (--board->OpenCount == 0)
    board.reset();
  gCurrentAddress = -1;
}

int32_t SetCurrentDevice(int32_t iCardAddress)
{
  std::lock_guard guard(LibraryLock());
  gCurrentAddress = IsCardAddress(iCardAddress) && gBoards[static_cast<size_t>(iCardAddress)] ? iCardAddress : -1;
  return gCurrentAddress;
}

int32_t ReadAllDigital()
{
  std::lock_guard guard(LibraryLock());
  return ReadInputs().Digital;
}

void ReadAllAnalog(int32_t& oValue1, int32_t& oValue2)
{
  std::lock_guard guard(LibraryLock());
  const TInputs& inputs = ReadInputs();
  oValue1 = inputs.Analog1;
  oValue2 = inputs.Analog2;
}

void SetDigitalChannel(int32_t iChannel)
{
  std::lock_guard guard(LibraryLock());
  SetDigitalChannelTo(iChannel, true);
}

void ClearDigitalChannel(int32_t iChannel)
{
  std::lock_guard guard(LibraryLock());
  SetDigitalChannelTo(iChannel, false);
}

void SetAllDigital()
{
  std::lock_guard guard(LibraryLock());
  SetDigitalOutputs(0xFF);
}

void ClearAllDigital()
{
  std::lock_guard guard(LibraryLock());
  SetDigitalOutputs(0x00);
}

void SetAnalogChannel(int32_t iChannel)
{
  OutputAnalogChannel(iChannel, MaxAnalogValue);
}

void ClearAnalogChannel(int32_t iChannel)
{
  OutputAnalogChannel(iChannel, 0);
}

void SetAllAnalog()
{
  OutputAllAnalog(MaxAnalogValue, MaxAnalogValue);
}

void ClearAllAnalog()
{
  OutputAllAnalog(0, 0);
}

void OutputAnalogChannel(int32_t iChannel, int32_t iValue)
{
  std::lock_guard guard(LibraryLock());
  TBoard& board = CurrentBoard();
  if (iChannel < 1 || iChannel > AnalogChannelCount || iValue < 0 || iValue > MaxAnalogValue)
    return;
  board.AnalogOutputs[static_cast<size_t>(iChannel - 1)] = static_cast<uint8_t>(iValue);
  WriteOutputs();
}

void OutputAllAnalog(int32_t iValue1, int32_t iValue2)
{
  std::lock_guard guard(LibraryLock());
  TBoard& board = CurrentBoard();
  if (iValue1 < 0 || iValue1 > MaxAnalogValue || iValue2 < 0 || iValue2 > MaxAnalogValue)
    return;
  board.AnalogOutputs = {static_cast<uint8_t>(iValue1), static_cast<uint8_t>(iValue2)};
  WriteOutputs();
}

std::optional<TInputs> DecodeInputReport(std::span<const uint8_t> iReport)
{
  // Byte 0 carries the digital inputs out of order: inputs 1 and 2 in bits 4 and 5, input 3 in
  // bit 0, inputs 4 and 5 in bits 6 and 7. Bytes 2 and 3 are the analog inputs.
  if (iReport.size() < 4)
    return std::nullopt;
  const uint8_t bits = iReport[0];
  return TInputs{.Digital = ((bits >> 4) & 0x03) | ((bits << 2) & 0x04) | ((bits >> 3) & 0x18),
                 .Analog1 = iReport[2],
                 .Analog2 = iReport[3]};
}

}  // namespace K8055
