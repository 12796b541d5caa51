#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

// USB HID access for the connection types that drive HID devices: the attached devices, one open
// device with its reads, writes and feature reports, and the library underneath (hidapi in the
// program, through its hidraw or its libusb back end as the device needs; a fake in tests).

struct hid_device_info;

// One attached device, one entry per interface and usage, as the library lists it.
struct THIDDeviceInfo {
  std::string Path;
  uint16_t VendorID = 0;
  uint16_t ProductID = 0;
  std::string SerialNumber;
  uint16_t ReleaseNumber = 0;
  std::string ManufacturerString;
  std::string ProductString;
  uint16_t UsagePage = 0;
  uint16_t Usage = 0;
  int32_t InterfaceNumber = 0;

  static THIDDeviceInfo FromHIDAPIDeviceInfo(const hid_device_info& iInfo);
};

// A failed library call; the message names the call and gives the library's error text.
class EHIDError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// One open device as the library gives it. Reading and writing from two threads at once is allowed;
// closing happens when the handle is freed, after every other call has returned.
class IHIDDeviceHandle {
public:
  virtual ~IHIDDeviceHandle() = default;

  virtual void SetNonBlocking(bool iNonBlocking) = 0;
  // Waits up to iTimeout ms for one input report and copies it into oBuffer: its length, 0 when the
  // time passed without one, -1 on failure.
  virtual int ReadTimeout(std::span<uint8_t> oBuffer, int iTimeout) = 0;
  // The bytes written, -1 on failure; the first byte is the report ID.
  virtual int Write(std::span<const uint8_t> iData) = 0;
  virtual int SendFeatureReport(std::span<const uint8_t> iData) = 0;
  // The text of the last failure on this device.
  virtual std::string ErrorText() = 0;
};

// The library's calls that are not bound to an open device.
class IHIDLibrary {
public:
  virtual ~IHIDLibrary() = default;

  // The devices with the IDs (0 = any); oError tells why the list is empty when the library knows.
  virtual std::vector<THIDDeviceInfo> Enumerate(uint16_t iVendorID, uint16_t iProductID, std::string& oError) = 0;
  // The first device with the IDs, and with the serial number unless it is empty; null on failure,
  // with the library's error text in oError.
  virtual std::unique_ptr<IHIDDeviceHandle> Open(uint16_t iVendorID, uint16_t iProductID, const std::string& iSerial,
                                                 std::string& oError) = 0;
  virtual std::unique_ptr<IHIDDeviceHandle> OpenPath(const std::string& iPath, std::string& oError) = 0;
};

// The library every HID call goes through: hidapi unless a test put a fake in its place.
IHIDLibrary& HIDLibrary();
// Puts iLibrary in place of hidapi (null: hidapi again) and returns the one in place before. Only
// while no device is open or being listed.
IHIDLibrary* SetHIDLibrary(IHIDLibrary* iLibrary);

// The attached devices with the IDs (0 = any), in the library's order.
std::vector<THIDDeviceInfo> EnumerateHIDDevices(uint16_t iVendorID, uint16_t iProductID);
// The same; oError tells why the list is empty when the library knows.
std::vector<THIDDeviceInfo> EnumerateHIDDevices(uint16_t iVendorID, uint16_t iProductID, std::string& oError);

// One open device. The constructors open it or fail with EHIDError ("hid_open: %s",
// "hid_open_path: %s"); freeing the object closes it. Device classes of particular products derive
// from it and reach it through THIDDeviceClass.
class THIDDevice {
public:
  THIDDevice(uint16_t iVendorID, uint16_t iProductID, const std::string& iSerial);
  explicit THIDDevice(const std::string& iPath);
  virtual ~THIDDevice();
  THIDDevice(const THIDDevice&) = delete;
  THIDDevice& operator=(const THIDDevice&) = delete;

  // The size of the buffer of every read.
  int32_t BufferSize() const { return fBufferSize; }
  void SetNonBlockingRead(bool iNonBlocking);
  // One input report, or nothing when iTimeout ms passed without one; a failure raises
  // "hid_read_timeout: %s".
  std::vector<uint8_t> Read(int iTimeout);
  // One output report whose first byte is the report ID. Failures go unnoticed.
  void Write(std::span<const uint8_t> iData);
  void WriteReport(uint8_t iReportID, std::span<const uint8_t> iData);
  // One feature report whose first byte is the report ID. Failures go unnoticed.
  void SendFeatureReport(std::span<const uint8_t> iData);

protected:
  // Every write and feature report holds it for its call; a transfer of several reports that must
  // not interleave with others holds it from the first to the last.
  std::recursive_mutex& WriteLock() { return fWriteLock; }

private:
  std::unique_ptr<IHIDDeviceHandle> fDevice;
  int32_t fBufferSize = 2048;
  std::recursive_mutex fWriteLock;
};

// Stands in for a class reference to THIDDevice or a class derived from it: it constructs an object
// of that class through the constructor that opens by IDs or the one that opens by path.
struct THIDDeviceClass {
  std::unique_ptr<THIDDevice> (*CreateByIDs)(uint16_t iVendorID, uint16_t iProductID, const std::string& iSerial);
  std::unique_ptr<THIDDevice> (*CreateByPath)(const std::string& iPath);

  template <class TDevice>
  static THIDDeviceClass Of()
  {
    return {[](uint16_t iVendorID, uint16_t iProductID, const std::string& iSerial) -> std::unique_ptr<THIDDevice> {
              return std::make_unique<TDevice>(iVendorID, iProductID, iSerial);
            },
            [](const std::string& iPath) -> std::unique_ptr<THIDDevice> { return std::make_unique<TDevice>(iPath); }};
  }
};
