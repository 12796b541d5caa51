// Stream Deck key pictures: drawing one key (its number on the off colours) and encoding it as the
// 72-pixel models take it (JPEG for the second edition, BMP for the original), beside encoding an
// empty picture alone in the same run; and a whole XL page of 32 keys drawn, encoded and cut into
// pages until the last page is handed to the device (a stand-in that takes every write at once).

#include <benchmark/benchmark.h>

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "Fixtures/OffscreenGuiApplication.h"
#include "Protocols/HID/KeyImageEncoding.h"
#include "Protocols/HID/StreamDeckHIDDevice.h"
#include "Protocols/HID/StreamDeckKeyPicture.h"

namespace {

constexpr TColor Black = 0x000000, Grey = 0x808080;

class TCountingDevice final : public IHIDDeviceHandle {
public:
  explicit TCountingDevice(size_t& oWrites) : fWrites(oWrites) {}
  void SetNonBlocking(bool) override {}
  int ReadTimeout(std::span<uint8_t>, int) override { return 0; }
  int Write(std::span<const uint8_t> iData) override
  {
    ++fWrites;
    return static_cast<int>(iData.size());
  }
  int SendFeatureReport(std::span<const uint8_t> iData) override { return static_cast<int>(iData.size()); }
  std::string ErrorText() override { return {}; }

private:
  size_t& fWrites;
};

// Opens every device as a TCountingDevice that counts the reports written to it.
class TCountingLibrary final : public IHIDLibrary {
public:
  TCountingLibrary() : fPrevious(SetHIDLibrary(this)) {}
  ~TCountingLibrary() override { SetHIDLibrary(fPrevious); }
  std::vector<THIDDeviceInfo> Enumerate(uint16_t, uint16_t, std::string&) override { return {}; }
  std::unique_ptr<IHIDDeviceHandle> Open(uint16_t, uint16_t, const std::string&, std::string&) override
  {
    return std::make_unique<TCountingDevice>(Writes);
  }
  std::unique_ptr<IHIDDeviceHandle> OpenPath(const std::string&, std::string&) override
  {
    return std::make_unique<TCountingDevice>(Writes);
  }

  size_t Writes = 0;

private:
  IHIDLibrary* fPrevious;
};

std::vector<uint8_t> AsJPEG(const TKeyImage& iImage) { return EncodeJPEG(iImage, 90); }

// Encoding an empty picture alone: the baseline.
void EncodeEmptyKey(benchmark::State& state, std::vector<uint8_t> (*iEncode)(const TKeyImage&))
{
  const TKeyImage image(72, 72);
  for (auto _ : state)
    benchmark::DoNotOptimize(iEncode(image));
}
BENCHMARK_CAPTURE(EncodeEmptyKey, JPEG, AsJPEG)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(EncodeEmptyKey, BMP, EncodeBMP)->Unit(benchmark::kMicrosecond);

void DrawAndEncodeKey(benchmark::State& state, std::vector<uint8_t> (*iEncode)(const TKeyImage&))
{
  EnsureOffscreenGuiApplication();
  for (auto _ : state) {
    TKeyImage image(72, 72);
    DrawKeyPicture(image, 15, Black, Grey);
    benchmark::DoNotOptimize(iEncode(image.Rotated180()));
  }
}
BENCHMARK_CAPTURE(DrawAndEncodeKey, JPEG, AsJPEG)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(DrawAndEncodeKey, BMP, EncodeBMP)->Unit(benchmark::kMicrosecond);

void DrawAndUploadXLPage(benchmark::State& state)
{
  EnsureOffscreenGuiApplication();
  TCountingLibrary library;
  const std::unique_ptr<THIDDevice> opened = StreamDeckDeviceClass(TStreamDeckModel::sdmXL).CreateByPath("/dev/null");
  auto& device = dynamic_cast<TBaseStreamDeckHIDDevice&>(*opened);
  for (auto _ : state)
    for (int key = 1; key <= device.GetKeyCount(); ++key) {
      TKeyImage image = device.PrepareImage();
      DrawKeyPicture(image, key, Black, Grey);
      device.SetImage(static_cast<uint8_t>(key - 1), image);
    }
  state.counters["reports"] = benchmark::Counter(static_cast<double>(library.Writes) / state.iterations());
}
BENCHMARK(DrawAndUploadXLPage)->Unit(benchmark::kMillisecond);

}  // namespace
