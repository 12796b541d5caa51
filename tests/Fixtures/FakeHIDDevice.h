#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Protocols/HID/HID.h"
#include "Protocols/HID/HIDBackEndRouter.h"

using TBytes = std::vector<uint8_t>;

// The entry of an attached device as the library lists it.
THIDDeviceInfo HIDDeviceInfo(std::string iPath, uint16_t iVendorID, uint16_t iProductID, std::string iSerial = "",
                             std::string iManufacturer = "", std::string iProduct = "");

// A scriptable stand-in for one attached USB HID device. The test queues what reads deliver
// (reports, failures, time-outs) and looks at what was written; the code under test reaches it
// through FakeHIDLibrary. Thread-safe: the code's threads read and write while the test waits.
//
//   FakeHIDLibrary library;                               // in place of hidapi while it lives
//   auto device = library.AddDevice(HIDDeviceInfo("/dev/hidraw3", 0x07C0, 0x1500));
//   ... start the connection ...
//   device->QueueReport({0xFE, 0xFF, 0xFF, 0xFF});       // the next read delivers it
//   device->QueueReadError("Device unplugged");          // the next read fails with that text
//   EXPECT_TRUE(device->WaitForWrites(1));
//   EXPECT_EQ(device->Writes()[0], (TBytes{0x00, 0xFF, 0xFB, 0xFF, 0xFF}));
//
// A read with nothing queued times out after its time-out or MaxReadWait, whichever is shorter, so
// that a reader never waits long to see that it should stop.
class FakeHIDDevice {
public:
  using Duration = std::chrono::milliseconds;
  static constexpr Duration DefaultTimeout{20000};
  static constexpr Duration MaxReadWait{50};
  using TimePoint = std::chrono::steady_clock::time_point;

  explicit FakeHIDDevice(THIDDeviceInfo iInfo) : fInfo(std::move(iInfo)) {}

  const THIDDeviceInfo& Info() const { return fInfo; }

  void QueueReport(TBytes iReport);
  void QueueReadError(std::string iText);
  // The next read times out at once.
  void QueueTimeout();
  // Whether every queued read was taken within the time-out.
  bool WaitUntilReadsTaken(Duration iTimeout = DefaultTimeout);

  // Output reports and feature reports, each with its report ID first, in order.
  std::vector<TBytes> Writes() const;
  std::vector<TBytes> FeatureReports() const;
  // Whether at least iCount output reports were written within the time-out.
  bool WaitForWrites(size_t iCount, Duration iTimeout = DefaultTimeout);
  // When each read began, in order.
  std::vector<TimePoint> ReadStarts() const;
  // Whether at least iCount reads began within the time-out.
  bool WaitForReadStarts(size_t iCount, Duration iTimeout = DefaultTimeout);

  bool IsOpen() const;
  int OpenCount() const;
  bool NonBlocking() const;

private:
  friend class FakeHIDDeviceHandle;
  friend class FakeHIDLibrary;

  struct TRead {
    enum TKind { kReport, kError, kTimeout } Kind;
    TBytes Report;
    std::string Error;
  };

  void Queue(TRead iRead);
  int Read(std::span<uint8_t> oBuffer, int iTimeout);
  template <class TPredicate>
  bool WaitFor(Duration iTimeout, TPredicate iPredicate);

  const THIDDeviceInfo fInfo;
  mutable std::mutex fLock;
  std::condition_variable fChanged;
  std::deque<TRead> fReads;
  std::vector<TimePoint> fReadStarts;
  std::vector<TBytes> fWrites;
  std::vector<TBytes> fFeatureReports;
  std::string fLastError;
  bool fOpen = false;
  int fOpenCount = 0;
  bool fNonBlocking = false;
};

// Puts itself in place of hidapi while it lives and lists, opens and closes its fake devices as the
// library would: by IDs (first device, the serial checked unless empty) or by path.
class FakeHIDLibrary final : public IHIDLibrary {
public:
  FakeHIDLibrary();
  ~FakeHIDLibrary() override;
  FakeHIDLibrary(const FakeHIDLibrary&) = delete;
  FakeHIDLibrary& operator=(const FakeHIDLibrary&) = delete;

  std::shared_ptr<FakeHIDDevice> AddDevice(THIDDeviceInfo iInfo);
  // The error text of an enumeration that finds nothing.
  void SetEnumerationError(std::string iText) { fEnumerationError = std::move(iText); }

  std::vector<THIDDeviceInfo> Enumerate(uint16_t iVendorID, uint16_t iProductID, std::string& oError) override;
  std::unique_ptr<IHIDDeviceHandle> Open(uint16_t iVendorID, uint16_t iProductID, const std::string& iSerial,
                                         std::string& oError) override;
  std::unique_ptr<IHIDDeviceHandle> OpenPath(const std::string& iPath, std::string& oError) override;

private:
  std::unique_ptr<IHIDDeviceHandle> Opened(const std::shared_ptr<FakeHIDDevice>& iDevice);

  std::vector<std::shared_ptr<FakeHIDDevice>> fDevices;
  std::string fEnumerationError = "No HID devices found in the system.";
  IHIDLibrary* fPrevious;
};

// Fake devices behind both of hidapi's back ends, in place of hidapi while it lives: the program's
// router sends each call to the back end that serves the device, as it does with the real ones.
//
//   FakeHIDBackEnds backEnds;
//   backEnds.HIDRaw.AddDevice(HIDDeviceInfo("/dev/hidraw1", 0x0FD9, 0x0060));  // Stream Deck
//   backEnds.Libusb.AddDevice(HIDDeviceInfo("1-2:1.0", 0x07C0, 0x1500));       // IO-Warrior
struct FakeHIDBackEnds {
  FakeHIDBackEnds();
  ~FakeHIDBackEnds();
  FakeHIDBackEnds(const FakeHIDBackEnds&) = delete;
  FakeHIDBackEnds& operator=(const FakeHIDBackEnds&) = delete;

  FakeHIDLibrary HIDRaw;
  FakeHIDLibrary Libusb;
  THIDBackEndRouter Router{HIDRaw, Libusb};

private:
  IHIDLibrary* fPrevious;
};
