#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Which of hidapi's two Linux back ends serves a USB HID device. hidraw is the kernel's HID core;
// it makes no device node for boards it leaves to drivers of their own, and those are reached
// through the USB subsystem instead (libusb, which detaches that driver while it holds the board).

enum class THIDBackEnd { HIDRaw, Libusb };

// The products of one vendor from the first to the last product ID.
struct THIDProductRange {
  uint16_t VendorID;
  uint16_t FirstProductID;
  uint16_t LastProductID;
};

// The devices the HID core ignores, served by libusb; every other device is served by hidraw.
inline constexpr std::array<THIDProductRange, 3> LibusbDevices = {{
    {0x07C0, 0x1500, 0x15FF},  // Code Mercenaries IO-Warrior (the kernel's iowarrior driver)
    {0x10CF, 0x5500, 0x5503},  // Velleman K8055 (VM110), card addresses 0..3 (comedi's vmk80xx)
    {0x10CF, 0x8061, 0x8068},  // Velleman K8061 (comedi's vmk80xx)
}};

THIDBackEnd HIDBackEndFor(uint16_t iVendorID, uint16_t iProductID);

// The back end that listed a device path: hidraw gives its device node ("/dev/hidraw3"), libusb
// bus, ports, configuration and interface ("1-2.4:1.0").
THIDBackEnd HIDBackEndOfPath(const std::string& iPath);

// The vendors, each once, that have devices with the IDs (0 = any) served by libusb.
std::vector<uint16_t> LibusbVendors(uint16_t iVendorID, uint16_t iProductID);
