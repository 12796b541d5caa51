/*
 * Loads hidapi's shared libraries at run time and offers each as an IHIDLibrary. LoadHIDAPILibrary
 * resolves the functions into a table; a THIDAPILibrary calls through it and gives a copy to each
 * device it opens. If loading fails, an object that reports the reason takes its place, so callers
 * never meet a null library. HIDAPIBackEnd keeps one object per back end, and HIDAPILibrary puts a
 * router in front of both.
 */
#include "Protocols/HID/HIDAPILibrary.h"

#include <dlfcn.h>
#include <hidapi/hidapi.h>

#include <mutex>
#include <string_view>

#include "Classes/SharedLibrary.h"
#include "Classes/TextEncoding.h"
#include "Protocols/HID/HIDBackEndRouter.h"

namespace {

// The calls into one back end.
struct THIDAPIFunctions {
  // The types come from the hidapi header, so the pointers follow its signatures. Both back ends
  // export the same names, and a table for each keeps their calls apart.
  decltype(&::hid_init) Init;
  decltype(&::hid_enumerate) Enumerate;
  decltype(&::hid_free_enumeration) FreeEnumeration;
  decltype(&::hid_open) Open;
  decltype(&::hid_open_path) OpenPath;
  decltype(&::hid_close) Close;
  decltype(&::hid_read_timeout) ReadTimeout;
  decltype(&::hid_write) Write;
  decltype(&::hid_send_feature_report) SendFeatureReport;
  decltype(&::hid_set_nonblocking) SetNonBlocking;
  decltype(&::hid_error) Error;
};

bool Resolve(void* iHandle, THIDAPIFunctions& oFunctions)
{
  // The chain stops at the first missing symbol, so no later lookup comes between that failure and
  // the caller reading its error. The table is then incomplete and must not be used.
  return ResolveSymbol(iHandle, "hid_init", oFunctions.Init) &&
         ResolveSymbol(iHandle, "hid_enumerate", oFunctions.Enumerate) &&
         ResolveSymbol(iHandle, "hid_free_enumeration", oFunctions.FreeEnumeration) &&
         ResolveSymbol(iHandle, "hid_open", oFunctions.Open) &&
         ResolveSymbol(iHandle, "hid_open_path", oFunctions.OpenPath) &&
         ResolveSymbol(iHandle, "hid_close", oFunctions.Close) &&
         ResolveSymbol(iHandle, "hid_read_timeout", oFunctions.ReadTimeout) &&
         ResolveSymbol(iHandle, "hid_write", oFunctions.Write) &&
         ResolveSymbol(iHandle, "hid_send_feature_report", oFunctions.SendFeatureReport) &&
         ResolveSymbol(iHandle, "hid_set_nonblocking", oFunctions.SetNonBlocking) &&
         ResolveSymbol(iHandle, "hid_error", oFunctions.Error);
}

// Device strings come from the device: what is no Unicode character becomes U+FFFD.
std::string WideToUtf8(const wchar_t* iText)
{
  std::string result;
  if (iText)
    for (; *iText; ++iText) {
      // The cast to an unsigned type makes a negative wchar_t a large number, which the range test
      // then rejects. Surrogates fail as well: 0xD83D becomes U+FFFD, while 0x1F600 passes.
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
  // Each code point becomes one wchar_t, which is wide enough on this platform. The loop ends only
  // because DecodeUtf8 moves the position on, so it has to do that for malformed bytes too.
  while (position < iText.size())
    result.push_back(DecodeUtf8(iText, position, codePoint) ? static_cast<wchar_t>(codePoint) : L'\uFFFD');
  return result;
}

// The libusb back end before hidapi 0.14 keeps no error texts and gives this for every failure.
constexpr std::wstring_view NoErrorText = L"hid_error is not implemented yet";

// The library's error text, or iWithoutText when it has none.
std::string ErrorText(const wchar_t* iText, const char* iWithoutText)
{
  // The null test must come first, since the comparison reads the text. It compares contents, not
  // addresses.
  return iText && iText != NoErrorText ? WideToUtf8(iText) : iWithoutText;
}

class THIDAPIDeviceHandle final : public IHIDDeviceHandle {
public:
  // Takes ownership of iDevice, which must not be null. The table is copied, so the handle does
  // not depend on the library object that opened it.
  THIDAPIDeviceHandle(const THIDAPIFunctions& iFunctions, hid_device* iDevice) : fCall(iFunctions), fDevice(iDevice) {}
  ~THIDAPIDeviceHandle() override { fCall.Close(fDevice); }
  // A copy would close the same device a second time.
  THIDAPIDeviceHandle(const THIDAPIDeviceHandle&) = delete;
  THIDAPIDeviceHandle& operator=(const THIDAPIDeviceHandle&) = delete;

  void SetNonBlocking(bool iNonBlocking) override { fCall.SetNonBlocking(fDevice, iNonBlocking ? 1 : 0); }
  int ReadTimeout(std::span<uint8_t> oBuffer, int iTimeout) override
  {
    return fCall.ReadTimeout(fDevice, oBuffer.data(), oBuffer.size(), iTimeout);
  }
  int Write(std::span<const uint8_t> iData) override { return fCall.Write(fDevice, iData.data(), iData.size()); }
  int SendFeatureReport(std::span<const uint8_t> iData) override
  {
    return fCall.SendFeatureReport(fDevice, iData.data(), iData.size());
  }
  // The leading :: selects the free function; without it the name would mean this method, which
  // takes no arguments.
  std::string ErrorText() override { return ::ErrorText(fCall.Error(fDevice), "the device failed or is gone"); }

private:
  const THIDAPIFunctions fCall;
  hid_device* fDevice;
};

// The library keeps the error of its calls without a device in one process-wide place, so those
// calls and the reading of their error run under one lock.
class THIDAPILibrary final : public IHIDLibrary {
public:
  explicit THIDAPILibrary(const THIDAPIFunctions& iFunctions) : fCall(iFunctions) {}

  std::vector<THIDDeviceInfo> Enumerate(uint16_t iVendorID, uint16_t iProductID, std::string& oError) override
  {
    std::lock_guard guard(fLock);
    std::vector<THIDDeviceInfo> result;
    if (!Initialize(oError))
      return result;
    // The list is freed however the copying ends.
    const std::unique_ptr<hid_device_info, decltype(fCall.FreeEnumeration)> devices(
        fCall.Enumerate(iVendorID, iProductID), fCall.FreeEnumeration);
    if (!devices)
      oError = GlobalError("");  // without a text, nothing failed: no device has the IDs
    // Every entry is copied while the list exists, because the strings it points to are freed with
    // it on return.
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
    // The wide text lives in a local variable so that its pointer stays valid during the call. An
    // empty serial is passed as null, which hidapi takes as any serial number; an empty string
    // would be compared instead.
    const std::wstring serial = Utf8ToWide(iSerial);
    return Opened(fCall.Open(iVendorID, iProductID, iSerial.empty() ? nullptr : serial.c_str()), oError);
  }

  std::unique_ptr<IHIDDeviceHandle> OpenPath(const std::string& iPath, std::string& oError) override
  {
    std::lock_guard guard(fLock);
    if (!Initialize(oError))
      return nullptr;
    return Opened(fCall.OpenPath(iPath.c_str()), oError);
  }

private:
  bool Initialize(std::string& oError)
  {
    // Runs before each listing and opening, so a failed initialization is tried again at the next
    // call and not remembered.
    if (fCall.Init() == 0)
      return true;
    oError = GlobalError("hid_init failed");
    return false;
  }

  // Turns the result of either open call into an owned handle. Call it with fLock held, as the
  // error it reads on failure could otherwise belong to another thread's call.
  std::unique_ptr<IHIDDeviceHandle> Opened(hid_device* iDevice, std::string& oError)
  {
    if (!iDevice) {
      oError = GlobalError("no such device, or no access to it");
      return nullptr;
    }
    return std::make_unique<THIDAPIDeviceHandle>(fCall, iDevice);
  }

  // A null device asks for the process-wide error, so the caller must hold fLock since the call
  // that failed.
  std::string GlobalError(const char* iWithoutText) { return ErrorText(fCall.Error(nullptr), iWithoutText); }

  const THIDAPIFunctions fCall;
  std::mutex fLock;
};

// A back end that could not be loaded: every call fails with the reason.
class TUnloadedHIDAPILibrary final : public IHIDLibrary {
public:
  explicit TUnloadedHIDAPILibrary(std::string iReason) : fReason(std::move(iReason)) {}

  std::vector<THIDDeviceInfo> Enumerate(uint16_t, uint16_t, std::string& oError) override
  {
    oError = fReason;
    return {};
  }
  std::unique_ptr<IHIDDeviceHandle> Open(uint16_t, uint16_t, const std::string&, std::string& oError) override
  {
    oError = fReason;
    return nullptr;
  }
  std::unique_ptr<IHIDDeviceHandle> OpenPath(const std::string&, std::string& oError) override
  {
    oError = fReason;
    return nullptr;
  }

private:
  const std::string fReason;
};

std::string LoaderError()
{
  // dlerror forgets the error once it is read: a second call would return null and give "unknown
  // error". The text is therefore copied at once.
  const char* text = ::dlerror();
  return text ? text : "unknown error";
}

}  // namespace

THIDDeviceInfo THIDDeviceInfo::FromHIDAPIDeviceInfo(const hid_device_info& iInfo)
{
  THIDDeviceInfo info;
  // hidapi may leave strings null, and a std::string must not be built from null; WideToUtf8 makes
  // the same check for the wide ones.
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

const char* HIDAPILibraryFileName(THIDBackEnd iBackEnd)
{
  return iBackEnd == THIDBackEnd::Libusb ? "libhidapi-libusb.so.0" : "libhidapi-hidraw.so.0";
}

std::unique_ptr<IHIDLibrary> LoadHIDAPILibrary(const char* iFileName)
{
  // RTLD_NOW resolves the library's own function references here, so an unresolved one fails the
  // load and not a later call. RTLD_LOCAL keeps the equal names of the two back ends from serving
  // each other's references.
  void* handle = ::dlopen(iFileName, RTLD_NOW | RTLD_LOCAL);
  if (!handle)
    return std::make_unique<TUnloadedHIDAPILibrary>(LoaderError());
  THIDAPIFunctions functions{};
  if (!Resolve(handle, functions)) {
    // The reason is read before dlclose, which may replace it with an error of its own.
    std::string reason = LoaderError();
    ::dlclose(handle);
    return std::make_unique<TUnloadedHIDAPILibrary>(std::move(reason));
  }
  // The library stays loaded from here on, because the table points into its code.
  return std::make_unique<THIDAPILibrary>(functions);
}

IHIDLibrary& HIDAPIBackEnd(THIDBackEnd iBackEnd)
{
  if (iBackEnd == THIDBackEnd::Libusb) {
    // Loaded at the first request for this back end, once even with several threads. A failed load
    // is kept as well, so a library installed later is found only after a restart.
    static const std::unique_ptr<IHIDLibrary> libusb = LoadHIDAPILibrary(HIDAPILibraryFileName(THIDBackEnd::Libusb));
    return *libusb;
  }
  static const std::unique_ptr<IHIDLibrary> hidraw = LoadHIDAPILibrary(HIDAPILibraryFileName(THIDBackEnd::HIDRaw));
  return *hidraw;
}

IHIDLibrary& HIDAPILibrary()
{
  // The first call loads both back ends. They are complete before the router that refers to them,
  // so at program exit they are destroyed after it.
  static THIDBackEndRouter library(HIDAPIBackEnd(THIDBackEnd::HIDRaw), HIDAPIBackEnd(THIDBackEnd::Libusb));
  return library;
}
