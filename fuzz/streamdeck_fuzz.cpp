// Reads arbitrary input reports of any length with the key-report handling of every Stream Deck
// model, as the connection's report handler does, and checks that only keys of the model change,
// each change flipping the state kept for it, and that a report taken agrees with the model's parser.
//
// Input: one byte that picks the model, then reports: a length byte (modulo 64), then that many bytes.
#include "Protocols/HID/StreamDeckHIDDevice.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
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

// A device that is always there and takes every write.
class TNullDevice final : public IHIDDeviceHandle {
public:
  void SetNonBlocking(bool) override {}
  int ReadTimeout(std::span<uint8_t>, int) override { return 0; }
  int Write(std::span<const uint8_t> iData) override { return static_cast<int>(iData.size()); }
  int SendFeatureReport(std::span<const uint8_t> iData) override { return static_cast<int>(iData.size()); }
  std::string ErrorText() override { return {}; }
};

class TNullLibrary final : public IHIDLibrary {
public:
  std::vector<THIDDeviceInfo> Enumerate(uint16_t, uint16_t, std::string&) override { return {}; }
  std::unique_ptr<IHIDDeviceHandle> Open(uint16_t, uint16_t, const std::string&, std::string&) override
  {
    return std::make_unique<TNullDevice>();
  }
  std::unique_ptr<IHIDDeviceHandle> OpenPath(const std::string&, std::string&) override
  {
    return std::make_unique<TNullDevice>();
  }
};

constexpr std::array<TStreamDeckModel, 4> Models = {TStreamDeckModel::sdmV1, TStreamDeckModel::sdmV2,
                                                    TStreamDeckModel::sdmMini, TStreamDeckModel::sdmXL};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* iData, size_t iSize)
{
  static TNullLibrary library;
  static IHIDLibrary* const previous = SetHIDLibrary(&library);
  (void)previous;

  std::span<const uint8_t> input(iData, iSize);
  if (input.empty())
    return 0;
  const TStreamDeckModel model = Models[input[0] % Models.size()];
  input = input.subspan(1);
  const std::unique_ptr<THIDDevice> opened = StreamDeckDeviceClass(model).CreateByPath("/dev/null");
  const auto& device = dynamic_cast<const TBaseStreamDeckHIDDevice&>(*opened);
  const int keyCount = device.GetKeyCount();
  Check(keyCount == StreamDeckKeyCount(model));

  std::vector<bool> down;
  while (!input.empty()) {
    const std::span<const uint8_t> report = input.subspan(1, std::min<size_t>(input[0] % 64, input.size() - 1));
    input = input.subspan(1 + report.size());

    const std::vector<bool> before = down;
    std::vector<bool> changed(static_cast<size_t>(keyCount));
    const bool taken = device.ReadKeyChanges(report, down, [&](int iKey, bool iDown) {
      Check(iKey >= 0 && iKey < keyCount);
      Check(!changed[static_cast<size_t>(iKey)]);
      changed[static_cast<size_t>(iKey)] = true;
      Check(static_cast<size_t>(iKey) >= before.size() ? iDown : before[static_cast<size_t>(iKey)] != iDown);
    });
    std::vector<bool> states;
    const bool parsed = !report.empty() && report[0] == 1 && device.TryParseKeyReport(report, states);
    Check(taken == parsed);
    if (!taken) {
      Check(down == before);
      continue;
    }
    Check(states.size() == static_cast<size_t>(keyCount) && down.size() == states.size());
    for (int key = 0; key < keyCount; ++key) {
      const int at = device.TranslateKey(static_cast<uint8_t>(key));
      Check(at >= 0 && at < keyCount);
      Check(down[static_cast<size_t>(key)] == states[static_cast<size_t>(at)]);
    }
  }
  return 0;
}
