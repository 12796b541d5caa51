/*
 * Chooses the back end of a device, either by looking its IDs up in LibusbDevices or by the form
 * of its path. HIDBackEndFor compares the IDs as they are, while LibusbVendors takes 0 as any.
 */
#include "Protocols/HID/HIDBackEnd.h"

#include <algorithm>

namespace {

bool HoldsProduct(const THIDProductRange& iRange, uint16_t iProductID)
{
  return iProductID >= iRange.FirstProductID && iProductID <= iRange.LastProductID;
}

// Whether a device with the IDs (0 = any) can be in the range.
bool Overlaps(const THIDProductRange& iRange, uint16_t iVendorID, uint16_t iProductID)
{
  return (iVendorID == 0 || iVendorID == iRange.VendorID) && (iProductID == 0 || HoldsProduct(iRange, iProductID));
}

}  // namespace

THIDBackEnd HIDBackEndFor(uint16_t iVendorID, uint16_t iProductID)
{
  const bool libusb = std::ranges::any_of(LibusbDevices, [&](const THIDProductRange& iRange) {
    return iVendorID == iRange.VendorID && HoldsProduct(iRange, iProductID);
  });
  return libusb ? THIDBackEnd::Libusb : THIDBackEnd::HIDRaw;
}

THIDBackEnd HIDBackEndOfPath(const std::string& iPath)
{
  // A device node path is absolute and a libusb path starts with its bus number, so the first
  // character decides.
  return iPath.starts_with('/') ? THIDBackEnd::HIDRaw : THIDBackEnd::Libusb;
}

std::vector<uint16_t> LibusbVendors(uint16_t iVendorID, uint16_t iProductID)
{
  std::vector<uint16_t> vendors;
  // Two ranges share vendor 0x10CF: for the IDs 0, 0 the search leaves 0x07C0, 0x10CF.
  for (const THIDProductRange& range : LibusbDevices)
    if (Overlaps(range, iVendorID, iProductID) && std::ranges::find(vendors, range.VendorID) == vendors.end())
      vendors.push_back(range.VendorID);
  return vendors;
}
