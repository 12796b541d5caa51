#pragma once

#include "Protocols/HID/HID.h"
#include "Protocols/HID/HIDBackEnd.h"

// The library of the program: it opens each device through the back end that serves it
// (HIDBackEndFor, HIDBackEndOfPath) and lists the devices of both back ends, each device once,
// as the back end that serves it lists it.
class THIDBackEndRouter final : public IHIDLibrary {
public:
  THIDBackEndRouter(IHIDLibrary& iHIDRaw, IHIDLibrary& iLibusb) : fHIDRaw(iHIDRaw), fLibusb(iLibusb) {}

  // hidraw's devices first, then libusb's; when the list is empty, oError joins what each said.
  std::vector<THIDDeviceInfo> Enumerate(uint16_t iVendorID, uint16_t iProductID, std::string& oError) override;
  std::unique_ptr<IHIDDeviceHandle> Open(uint16_t iVendorID, uint16_t iProductID, const std::string& iSerial,
                                         std::string& oError) override;
  std::unique_ptr<IHIDDeviceHandle> OpenPath(const std::string& iPath, std::string& oError) override;

private:
  IHIDLibrary& BackEnd(THIDBackEnd iBackEnd) { return iBackEnd == THIDBackEnd::Libusb ? fLibusb : fHIDRaw; }

  IHIDLibrary& fHIDRaw;
  IHIDLibrary& fLibusb;
};
