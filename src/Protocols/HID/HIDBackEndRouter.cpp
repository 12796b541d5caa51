#include "Protocols/HID/HIDBackEndRouter.h"

std::vector<THIDDeviceInfo> THIDBackEndRouter::Enumerate(uint16_t iVendorID, uint16_t iProductID, std::string& oError)
{
  std::vector<THIDDeviceInfo> result;
  std::string errors;
  // Each back end may list devices the other one serves (libusb sees every HID interface); only
  // the serving one's entry is kept.
  const auto take = [&](THIDBackEnd iBackEnd, uint16_t iVendor) {
    std::string error;
    for (THIDDeviceInfo& device : BackEnd(iBackEnd).Enumerate(iVendor, iProductID, error))
      if (HIDBackEndFor(device.VendorID, device.ProductID) == iBackEnd)
        result.push_back(std::move(device));
    if (!error.empty() && errors.find(error) == std::string::npos)
      errors += (errors.empty() ? "" : "; ") + error;
  };
  take(THIDBackEnd::HIDRaw, iVendorID);
  // libusb is asked for its own vendors only, so that it opens no other device to read its strings.
  for (const uint16_t vendor : LibusbVendors(iVendorID, iProductID))
    take(THIDBackEnd::Libusb, vendor);
  if (result.empty())
    oError = errors;
  return result;
}

std::unique_ptr<IHIDDeviceHandle> THIDBackEndRouter::Open(uint16_t iVendorID, uint16_t iProductID,
                                                          const std::string& iSerial, std::string& oError)
{
  return BackEnd(HIDBackEndFor(iVendorID, iProductID)).Open(iVendorID, iProductID, iSerial, oError);
}

std::unique_ptr<IHIDDeviceHandle> THIDBackEndRouter::OpenPath(const std::string& iPath, std::string& oError)
{
  return BackEnd(HIDBackEndOfPath(iPath)).OpenPath(iPath, oError);
}
