/*
 * Maps USB IDs to a model, its key count and its device class, and speaks the report formats of
 * the two device generations. An input report goes through ReadKeyChanges to the generation's
 * TryParseKeyReport, then each key is looked up through TranslateKey and compared with the state
 * the caller keeps. An image goes from SetImage to the model's UploadImage, which turns and
 * encodes it and then writes its pages under the write lock. Key states are held by the caller, so
 * the functions here store nothing between reports.
 */
#include "Protocols/HID/StreamDeckHIDDevice.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <mutex>
#include <stdexcept>

#include "Protocols/HID/KeyImageEncoding.h"
#include "Protocols/HID/StreamDeckImagePages.h"

namespace {

constexpr uint8_t KeyReportID = 0x01;
constexpr int JPEGQuality = 90;
constexpr size_t V1ReportSize = 8191;
constexpr size_t MiniReportSize = 1024;
// Together with the 16-byte header that SendGen1ImagePages writes, this fills a report of 1024
// bytes exactly.
constexpr size_t MiniPageLength = 1008;

// A feature report of the size: the bytes given, then zeros.
template <size_t Size>
std::array<uint8_t, Size> FeatureReport(std::initializer_list<uint8_t> iBytes)
{
  // The braces zero the whole array, which gives the padding. iBytes must not be longer than Size,
  // since the copy does not check it.
  std::array<uint8_t, Size> report{};
  std::copy(iBytes.begin(), iBytes.end(), report.begin());
  return report;
}

// The type is unsigned, so only the upper end needs a limit: 250 becomes 100.
uint8_t Percent(uint8_t iPercent) { return std::min<uint8_t>(iPercent, 100); }

}  // namespace

TStreamDeckModel StreamDeckModelOf(int32_t iVendorID, int32_t iProductID)
{
  if (iVendorID != StreamDeckVendorID)
    return TStreamDeckModel::sdmUnknown;
  switch (iProductID) {
    case 0x0060:
      return TStreamDeckModel::sdmV1;
    case 0x006D:
      return TStreamDeckModel::sdmV2;
    case 0x0063:
      return TStreamDeckModel::sdmMini;
    case 0x006C:
      return TStreamDeckModel::sdmXL;
    // IDs left at 0 end here too, as does any product of the vendor that is not listed above.
    default:
      return TStreamDeckModel::sdmUnknown;
  }
}

int StreamDeckKeyCount(TStreamDeckModel iModel)
{
  switch (iModel) {
    case TStreamDeckModel::sdmV1:
    case TStreamDeckModel::sdmV2:
      return 15;
    case TStreamDeckModel::sdmMini:
      return 6;
    case TStreamDeckModel::sdmXL:
      return 32;
    case TStreamDeckModel::sdmUnknown:
      break;
  }
  return 0;
}

THIDDeviceClass StreamDeckDeviceClass(TStreamDeckModel iModel)
{
  switch (iModel) {
    case TStreamDeckModel::sdmV1:
      return THIDDeviceClass::Of<TStreamDeckV1HIDDevice>();
    case TStreamDeckModel::sdmV2:
      return THIDDeviceClass::Of<TStreamDeckV2HIDDevice>();
    case TStreamDeckModel::sdmMini:
      return THIDDeviceClass::Of<TStreamDeckMiniHIDDevice>();
    case TStreamDeckModel::sdmXL:
      return THIDDeviceClass::Of<TStreamDeckXLHIDDevice>();
    case TStreamDeckModel::sdmUnknown:
      break;
  }
  // There is no class to fall back on, so callers must rule out sdmUnknown first, for example by
  // checking the result of StreamDeckModelOf.
  throw std::logic_error("No device class for an unknown Stream Deck model");
}

// ---- TBaseStreamDeckHIDDevice ------------------------------------------------------------------

bool TBaseStreamDeckHIDDevice::SetImage(uint8_t iKey, const TKeyImage& iImage)
{
  // UploadImage relies on this check and does not repeat it. Keys count from 0, so on a model with
  // 15 keys 14 is the last one accepted.
  if (iKey >= GetKeyCount())
    return false;
  UploadImage(iKey, iImage);
  return true;
}

bool TBaseStreamDeckHIDDevice::ReadKeyChanges(std::span<const uint8_t> iReport, std::vector<bool>& ioDown,
                                              const std::function<void(int iKey, bool iDown)>& iChanged) const
{
  std::vector<bool> states;
  // A refused report leaves ioDown as it was, so the next good one is still compared with the last
  // known states.
  if (iReport.empty() || iReport[0] != KeyReportID || !TryParseKeyReport(iReport, states))
    return false;
  const int keyCount = GetKeyCount();
  // Entries added here start as up. With an empty ioDown, the first report therefore announces
  // just the keys that are already down.
  ioDown.resize(static_cast<size_t>(keyCount));
  for (int key = 0; key < keyCount; ++key) {
    const auto at = static_cast<size_t>(TranslateKey(static_cast<uint8_t>(key)));
    // An index beyond the parsed states counts as up instead of reading past the end.
    const bool down = at < states.size() && states[at];
    if (down == ioDown[static_cast<size_t>(key)])
      continue;
    // Stored before the call, so the callback already finds the new state in ioDown.
    ioDown[static_cast<size_t>(key)] = down;
    iChanged(key, down);
  }
  return true;
}

TKeyImage TBaseStreamDeckHIDDevice::PrepareImage() const
{
  return TKeyImage(GetImageSize(), GetImageSize());
}

bool TBaseStreamDeckHIDDevice::ParseKeyStates(std::span<const uint8_t> iReport, size_t iOffset,
                                              std::vector<bool>& oStates) const
{
  oStates.clear();
  const auto keyCount = static_cast<size_t>(GetKeyCount());
  // The offset counts from the report ID at byte 0. With offset 4, 32 keys need at least 36 bytes;
  // bytes after the last key are ignored.
  if (iReport.size() < iOffset + keyCount)
    return false;
  oStates.reserve(keyCount);
  // A byte with any value other than 1 reads as up.
  for (size_t key = 0; key < keyCount; ++key)
    oStates.push_back(iReport[iOffset + key] == 1);
  return true;
}

// ---- First generation --------------------------------------------------------------------------

bool TBaseStreamDeckGen1Device::TryParseKeyReport(std::span<const uint8_t> iReport, std::vector<bool>& oStates) const
{
  return ParseKeyStates(iReport, 1, oStates);
}

void TBaseStreamDeckGen1Device::SetBrightness(uint8_t iPercent)
{
  SendFeatureReport(FeatureReport<17>({0x05, 0x55, 0xAA, 0xD1, 0x01, Percent(iPercent)}));
}

void TBaseStreamDeckGen1Device::Reset()
{
  SendFeatureReport(FeatureReport<17>({0x0B, 0x63}));
}

// Mirrors the column and keeps the row: key 0 reads state 4, key 7 stays at 5 + 4 - 2 = 7, and key
// 14 reads state 10.
int TStreamDeckV1HIDDevice::TranslateKey(uint8_t iKey) const
{
  // The report lists each row of five keys from right to left.
  return (iKey / 5) * 5 + 4 - (iKey % 5);
}

void TStreamDeckV1HIDDevice::UploadImage(uint8_t iKey, const TKeyImage& iImage)
{
  const std::vector<uint8_t> bmp = EncodeBMP(iImage.Rotated180().Fitted(GetImageSize(), GetImageSize()));
  // Taken after the encoding, so other writers wait for the transfer alone, and held until the
  // last page is out.
  std::lock_guard guard(WriteLock());
  // Two halves, and a third page of one byte when the length is odd.
  SendGen1ImagePages(iKey, bmp, V1ReportSize, bmp.size() / 2, 1, [this](std::span<const uint8_t> iReport) { Write(iReport); });
}

void TStreamDeckMiniHIDDevice::UploadImage(uint8_t iKey, const TKeyImage& iImage)
{
  const std::vector<uint8_t> bmp = EncodeBMP(iImage.Transposed().Fitted(GetImageSize(), GetImageSize()));
  std::lock_guard guard(WriteLock());
  // Pages are numbered from 0 here, whereas the V1 upload starts at 1.
  SendGen1ImagePages(iKey, bmp, MiniReportSize, MiniPageLength, 0, [this](std::span<const uint8_t> iReport) { Write(iReport); });
}

// ---- Second generation -------------------------------------------------------------------------

bool TBaseStreamDeckGen2Device::TryParseKeyReport(std::span<const uint8_t> iReport, std::vector<bool>& oStates) const
{
  return ParseKeyStates(iReport, 4, oStates);
}

void TBaseStreamDeckGen2Device::SetBrightness(uint8_t iPercent)
{
  SendFeatureReport(FeatureReport<32>({0x03, 0x08, Percent(iPercent)}));
}

void TBaseStreamDeckGen2Device::Reset()
{
  SendFeatureReport(FeatureReport<32>({0x03, 0x02}));
}

void TBaseStreamDeckGen2Device::UploadImage(uint8_t iKey, const TKeyImage& iImage)
{
  // JPEG length varies with the picture, so the number of pages does too.
  const std::vector<uint8_t> jpeg = EncodeJPEG(iImage.Rotated180().Fitted(GetImageSize(), GetImageSize()), JPEGQuality);
  std::lock_guard guard(WriteLock());
  SendGen2ImagePages(iKey, jpeg, [this](std::span<const uint8_t> iReport) { Write(iReport); });
}
