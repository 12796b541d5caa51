// Drives the K8055 board layer with arbitrary input reports between arbitrary calls, as the
// connection's poll and set requests do, on up to four boards behind a stand-in HID library, and
// checks that inputs stay in their ranges, that every report sent is one whole output report, and
// that nothing reaches a board that is not selected.
//
// Input: commands of one byte, most taking the next bytes: 0x0_ opens board (low two bits, or 4
// when bit 2 is set), 0x1_ selects one, 0x2_ closes the current one, 0x3_ queues a report of
// (low nibble) bytes that follow on the board of the next byte, 0x4_ reads the inputs, 0x5_ .. 0x7_
// set outputs with a channel and a value from the next two bytes.
#include "Protocols/HID/HID.h"
#include "Protocols/Velleman/K8055Board.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace {

void Check(bool iCondition)
{
  if (!iCondition)
    std::abort();
}

struct TFakeBoard {
  std::deque<std::vector<uint8_t>> Reports;
  size_t Writes = 0;
  bool Open = false;
};

std::array<TFakeBoard, 4> gBoards;

class TFakeHandle final : public IHIDDeviceHandle {
public:
  explicit TFakeHandle(TFakeBoard& iBoard) : fBoard(iBoard) { fBoard.Open = true; }
  ~TFakeHandle() override { fBoard.Open = false; }

  void SetNonBlocking(bool) override {}
  int ReadTimeout(std::span<uint8_t> oBuffer, int) override
  {
    if (fBoard.Reports.empty())
      return 0;
    const std::vector<uint8_t> report = std::move(fBoard.Reports.front());
    fBoard.Reports.pop_front();
    const size_t count = std::min(report.size(), oBuffer.size());
    std::copy_n(report.begin(), count, oBuffer.begin());
    return static_cast<int>(count);
  }
  int Write(std::span<const uint8_t> iData) override
  {
    Check(iData.size() == 9 && iData[0] == 0x00 && iData[1] == 0x05);
    ++fBoard.Writes;
    return static_cast<int>(iData.size());
  }
  int SendFeatureReport(std::span<const uint8_t>) override { return -1; }
  std::string ErrorText() override { return {}; }

private:
  TFakeBoard& fBoard;
};

class TFakeLibrary final : public IHIDLibrary {
public:
  std::vector<THIDDeviceInfo> Enumerate(uint16_t, uint16_t, std::string&) override { return {}; }
  std::unique_ptr<IHIDDeviceHandle> Open(uint16_t iVendorID, uint16_t iProductID, const std::string&,
                                         std::string& oError) override
  {
    const int address = iProductID - K8055::ProductIDBase;
    Check(iVendorID == K8055::VendorID && address >= 0 && address <= K8055::MaxCardAddress);
    Check(!gBoards[static_cast<size_t>(address)].Open);
    // Boards 0..2 are attached, board 3 is not.
    if (address == 3) {
      oError = "No such device";
      return nullptr;
    }
    return std::make_unique<TFakeHandle>(gBoards[static_cast<size_t>(address)]);
  }
  std::unique_ptr<IHIDDeviceHandle> OpenPath(const std::string&, std::string& oError) override
  {
    oError = "No such device";
    return nullptr;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* iData, size_t iSize)
{
  static TFakeLibrary library;
  SetHIDLibrary(&library);
  std::span<const uint8_t> input(iData, iSize);
  std::array<int, 4> opens{};
  int32_t current = -1;

  const auto next = [&input]() -> int32_t {
    if (input.empty())
      return 0;
    const int32_t value = static_cast<int8_t>(input[0]) * 3;  // -384..381: channels and values out of range too
    input = input.subspan(1);
    return value;
  };

  while (!input.empty()) {
    const uint8_t command = input[0];
    input = input.subspan(1);
    const int32_t address = (command & 0x04) ? 4 : (command & 0x03);
    std::array<size_t, 4> writesBefore{};
    for (size_t board = 0; board < gBoards.size(); ++board)
      writesBefore[board] = gBoards[board].Writes;
    try {
      switch (command >> 4) {
        case 0x0: {
          const int32_t result = K8055::OpenDevice(address);
          Check(result == (address <= 2 ? address : -1));
          if (result >= 0) {
            ++opens[static_cast<size_t>(address)];
            current = address;
          }
          break;
        }
        case 0x1:
          current = K8055::SetCurrentDevice(address);
          Check(current == (address <= 3 && opens[static_cast<size_t>(address)] > 0 ? address : -1));
          break;
        case 0x2:
          K8055::CloseDevice();
          if (current >= 0)
            --opens[static_cast<size_t>(current)];
          current = -1;
          break;
        case 0x3: {
          const size_t length = std::min<size_t>(command & 0x0F, input.size());
          const size_t board = input.empty() ? 0 : input[0] % 3;
          input = input.subspan(std::min<size_t>(1, input.size()));
          const size_t taken = std::min(length, input.size());
          gBoards[board].Reports.emplace_back(input.begin(), input.begin() + static_cast<ptrdiff_t>(taken));
          input = input.subspan(taken);
          break;
        }
        case 0x4: {
          const int32_t digital = K8055::ReadAllDigital();
          int32_t analog1 = -1, analog2 = -1;
          K8055::ReadAllAnalog(analog1, analog2);
          Check(digital >= 0 && digital <= 31);
          Check(analog1 >= 0 && analog1 <= 255 && analog2 >= 0 && analog2 <= 255);
          break;
        }
        case 0x5: {
          const int32_t channel = next();
          (command & 1) ? K8055::SetDigitalChannel(channel) : K8055::ClearDigitalChannel(channel);
          break;
        }
        case 0x6: {
          const int32_t channel = next();
          const int32_t value = next();
          (command & 1) ? K8055::OutputAnalogChannel(channel, value) : K8055::OutputAllAnalog(channel, value);
          break;
        }
        case 0x7:
          switch (command & 0x07) {
            case 0: K8055::SetAllDigital(); break;
            case 1: K8055::ClearAllDigital(); break;
            case 2: K8055::SetAllAnalog(); break;
            case 3: K8055::ClearAllAnalog(); break;
            case 4: K8055::SetAnalogChannel(next()); break;
            default: K8055::ClearAnalogChannel(next()); break;
          }
          break;
        default:
          break;
      }
    } catch (const K8055::EK8055Error&) {
      Check(current < 0);
    }
    // Only the current board is ever written to.
    for (size_t board = 0; board < gBoards.size(); ++board)
      Check(gBoards[board].Writes == writesBefore[board] || static_cast<int32_t>(board) == current);
    for (size_t board = 0; board < gBoards.size(); ++board)
      Check(gBoards[board].Open == (opens[board] > 0));
  }

  // Leave no board open for the next input.
  for (int32_t address = 0; address < 4; ++address)
    while (opens[static_cast<size_t>(address)]-- > 0) {
      K8055::SetCurrentDevice(address);
      K8055::CloseDevice();
    }
  for (TFakeBoard& board : gBoards)
    board.Reports.clear();
  return 0;
}
