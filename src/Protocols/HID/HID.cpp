/*
 * Wraps the HID library interface in a device class that raises exceptions. Listing and opening go
 * through HIDLibrary(), and a device then works on the handle it got there until it is destroyed.
 * Failures to open or read become EHIDError. Writes and feature reports share one lock, which
 * reads do not take, so a waiting read holds up no write.
 */
#include "Protocols/HID/HID.h"

#include <algorithm>
#include <atomic>

#include "Classes/Format.h"
#include "Protocols/HID/HIDAPILibrary.h"

namespace {

std::atomic<IHIDLibrary*> gHIDLibraryOverride = nullptr;

}  // namespace

IHIDLibrary& HIDLibrary()
{
  // Acquire pairs with the exchange in SetHIDLibrary: a thread that sees the new pointer also sees
  // the object behind it fully set up.
  IHIDLibrary* library = gHIDLibraryOverride.load(std::memory_order_acquire);
  // HIDAPILibrary() is called only without an override, so with a fake in place this call does not
  // load the real libraries.
  return library ? *library : HIDAPILibrary();
}

IHIDLibrary* SetHIDLibrary(IHIDLibrary* iLibrary)
{
  return gHIDLibraryOverride.exchange(iLibrary, std::memory_order_acq_rel);
}

std::vector<THIDDeviceInfo> EnumerateHIDDevices(uint16_t iVendorID, uint16_t iProductID)
{
  std::string error;
  return EnumerateHIDDevices(iVendorID, iProductID, error);
}

std::vector<THIDDeviceInfo> EnumerateHIDDevices(uint16_t iVendorID, uint16_t iProductID, std::string& oError)
{
  oError.clear();
  return HIDLibrary().Enumerate(iVendorID, iProductID, oError);
}

THIDDevice::THIDDevice(uint16_t iVendorID, uint16_t iProductID, const std::string& iSerial)
{
  std::string error;
  fDevice = HIDLibrary().Open(iVendorID, iProductID, iSerial, error);
  if (!fDevice)
    throw EHIDError(Format("hid_open: %s", error));
}

THIDDevice::THIDDevice(const std::string& iPath)
{
  std::string error;
  fDevice = HIDLibrary().OpenPath(iPath, error);
  if (!fDevice)
    throw EHIDError(Format("hid_open_path: %s", error));
}

THIDDevice::~THIDDevice() = default;

void THIDDevice::SetNonBlockingRead(bool iNonBlocking)
{
  fDevice->SetNonBlocking(iNonBlocking);
}

std::vector<uint8_t> THIDDevice::Read(int iTimeout)
{
  std::vector<uint8_t> buffer(static_cast<size_t>(fBufferSize));
  const int count = fDevice->ReadTimeout(buffer, iTimeout);
  // This test must precede the cast below: -1 as size_t is huge, and the smaller of the two sizes
  // would then return the whole buffer as a report.
  if (count < 0)
    throw EHIDError(Format("hid_read_timeout: %s", fDevice->ErrorText()));
  // A library that claimed more than the buffer holds gets no read beyond it.
  buffer.resize(std::min(static_cast<size_t>(count), buffer.size()));
  return buffer;
}

void THIDDevice::Write(std::span<const uint8_t> iData)
{
  // The mutex is recursive, so a derived class holding WriteLock() over several reports can still
  // call this.
  std::lock_guard guard(fWriteLock);
  fDevice->Write(iData);
}

void THIDDevice::WriteReport(uint8_t iReportID, std::span<const uint8_t> iData)
{
  // Report ID 2 with the data 10 20 goes out as 02 10 20. Write takes the lock; the buffer is
  // local and needs none.
  std::vector<uint8_t> report;
  report.reserve(iData.size() + 1);
  report.push_back(iReportID);
  report.insert(report.end(), iData.begin(), iData.end());
  Write(report);
}

void THIDDevice::SendFeatureReport(std::span<const uint8_t> iData)
{
  std::lock_guard guard(fWriteLock);
  fDevice->SendFeatureReport(iData);
}
