#include "Protocols/HID/HIDAPILibrary.h"

#include <hidapi/hidapi.h>

#include <mutex>

#include "Classes/TextEncoding.h"

namespace {

// Device strings come from the device: what is no Unicode character becomes U+FFFD.
std::string WideToUtf8(const wchar_t* iText)
{
  std::string result;
  if (iText)
    for (; *iText; ++iText) {
      const auto codePoint = static_cast<char32_t>(*iText);
      const bool valid = codePoint <= 0x10FFFF && (codePoint < 0xD800 || codePoint > 0xDFFF);
      AppendUtf8(result, valid ? codePoint : U'\uFFFD');
    }
  return result;
}

std::wstring Utf8ToWide(const std::string& iText)
{
  std::wstring result;
  size_t position = 0;
  char32_t codePoint;
  while (position < iText.size())
    result.push_back(DecodeUtf8(iText, position, codePoint) ? static_cast<wchar_t>(codePoint) : L'\uFFFD');
  return result;
}

class THIDAPIDeviceHandle final : public IHIDDeviceHandle {
public:
  explicit THIDAPIDeviceHandle(hid_device* iDevice) : fDevice(iDevice) {}
  ~THIDAPIDeviceHandle() override { hid_close(fDevice); }
  THIDAPIDeviceHandle(const THIDAPIDeviceHandle&) = delete;
  THIDAPIDeviceHandle& operator=(const THIDAPIDeviceHandle&) = delete;

  void SetNonBlocking(bool iNonBlocking) override { hid_set_nonblocking(fDevice, iNonBlocking ? 1 : 0); }
  int ReadTimeout(std::span<uint8_t> oBuffer, int iTimeout) override
  {
    return hid_read_timeout(fDevice, oBuffer.data(), oBuffer.size(), iTimeout);
  }
  int Write(std::span<const uint8_t> iData) override { return hid_write(fDevice, iData.data(), iData.size()); }
  int SendFeatureReport(std::span<const uint8_t> iData) override
  {
    return hid_send_feature_report(fDevice, iData.data(), iData.size());
  }
  std::string ErrorText() override { return WideToUtf8(hid_error(fDevice)); }

private:
  hid_device* fDevice;
};

// The library keeps the error of its calls without a device in one process-wide place, so those
// calls and the reading of their error run under one lock.
class THIDAPILibrary final : public IHIDLibrary {
public:
  std::vector<THIDDeviceInfo> Enumerate(uint16_t iVendorID, uint16_t iProductID, std::string& oError) override
  {
    std::lock_guard guard(fLock);
    std::vector<THIDDeviceInfo> result;
    if (!Initialize(oError))
      return result;
    // The list is freed however the copying ends.
    const std::unique_ptr<hid_device_info, decltype(&hid_free_enumeration)> devices(
        hid_enumerate(iVendorID, iProductID), &hid_free_enumeration);
    if (!devices)
      oError = GlobalError();
    for (const hid_device_info* device = devices.get(); device; device = device->next)
      result.push_back(THIDDeviceInfo::FromHIDAPIDeviceInfo(*device));
    return result;
  }

  std::unique_ptr<IHIDDeviceHandle> Open(uint16_t iVendorID, uint16_t iProductID, const std::string& iSerial,
                                         std::string& oError) override
  {
    std::lock_guard guard(fLock);
    if (!Initialize(oError))
      return nullptr;
    const std::wstring serial = Utf8ToWide(iSerial);
    return Opened(hid_open(iVendorID, iProductID, iSerial.empty() ? nullptr : serial.c_str()), oError);
  }

  std::unique_ptr<IHIDDeviceHandle> OpenPath(const std::string& iPath, std::string& oError) override
  {
    std::lock_guard guard(fLock);
    if (!Initialize(oError))
      return nullptr;
    return Opened(hid_open_path(iPath.c_str()), oError);
  }

private:
  bool Initialize(std::string& oError)
  {
    if (hid_init() == 0)
      return true;
    oError = GlobalError();
    return false;
  }

  std::unique_ptr<IHIDDeviceHandle> Opened(hid_device* iDevice, std::string& oError)
  {
    if (!iDevice) {
      oError = GlobalError();
      return nullptr;
    }
    return std::make_unique<THIDAPIDeviceHandle>(iDevice);
  }

  static std::string GlobalError() { return WideToUtf8(hid_error(nullptr)); }

  std::mutex fLock;
};

}  // namespace

THIDDeviceInfo THIDDeviceInfo::FromHIDAPIDeviceInfo(const hid_device_info& iInfo)
{
  THIDDeviceInfo info;
  info.Path = iInfo.path ? iInfo.path : "";
  info.VendorID = iInfo.vendor_id;
  info.ProductID = iInfo.product_id;
  info.SerialNumber = WideToUtf8(iInfo.serial_number);
  info.ReleaseNumber = iInfo.release_number;
  info.ManufacturerString = WideToUtf8(iInfo.manufacturer_string);
  info.ProductString = WideToUtf8(iInfo.product_string);
  info.UsagePage = iInfo.usage_page;
  info.Usage = iInfo.usage;
  info.InterfaceNumber = iInfo.interface_number;
  return info;
}

IHIDLibrary& HIDAPILibrary()
{
  static THIDAPILibrary library;
  return library;
}
