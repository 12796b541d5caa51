/*
 * Puts in-memory devices in place of the program's HID library, shared between the test and the
 * code that reads them. FakeHIDLibrary installs itself through SetHIDLibrary and hands out handles
 * that share ownership of a device. The test queues reports, errors and time-outs, which Read
 * consumes one by one, while writes and feature reports are recorded. Each device's lock guards
 * its changing state, and every change a waiting method looks for is followed by a notification.
 */
#include "Fixtures/FakeHIDDevice.h"

#include <algorithm>

THIDDeviceInfo HIDDeviceInfo(std::string iPath, uint16_t iVendorID, uint16_t iProductID, std::string iSerial,
                             std::string iManufacturer, std::string iProduct)
{
  THIDDeviceInfo info;
  info.Path = std::move(iPath);
  info.VendorID = iVendorID;
  info.ProductID = iProductID;
  info.SerialNumber = std::move(iSerial);
  info.ManufacturerString = std::move(iManufacturer);
  info.ProductString = std::move(iProduct);
  return info;
}

// Holds a shared pointer, so the device outlives the library and the test's own reference as long
// as a handle is open. Destroying the handle is what closes the device.
class FakeHIDDeviceHandle final : public IHIDDeviceHandle {
public:
  explicit FakeHIDDeviceHandle(std::shared_ptr<FakeHIDDevice> iDevice) : fDevice(std::move(iDevice)) {}
  ~FakeHIDDeviceHandle() override
  {
    // The guard ends with this body, before the member fDevice is released, so the mutex still
    // exists when it is unlocked.
    std::lock_guard guard(fDevice->fLock);
    fDevice->fOpen = false;
    fDevice->fChanged.notify_all();
  }
  FakeHIDDeviceHandle(const FakeHIDDeviceHandle&) = delete;
  FakeHIDDeviceHandle& operator=(const FakeHIDDeviceHandle&) = delete;

  void SetNonBlocking(bool iNonBlocking) override
  {
    std::lock_guard guard(fDevice->fLock);
    fDevice->fNonBlocking = iNonBlocking;
  }
  // No lock is taken here because Read takes it itself.
  int ReadTimeout(std::span<uint8_t> oBuffer, int iTimeout) override { return fDevice->Read(oBuffer, iTimeout); }
  int Write(std::span<const uint8_t> iData) override { return Record(fDevice->fWrites, iData); }
  int SendFeatureReport(std::span<const uint8_t> iData) override { return Record(fDevice->fFeatureReports, iData); }
  std::string ErrorText() override
  {
    std::lock_guard guard(fDevice->fLock);
    return fDevice->fLastError;
  }

private:
  // Takes the list by reference so that output and feature reports share one path; the list is
  // touched only under the lock. The full size is returned, so a write counts as complete.
  int Record(std::vector<TBytes>& oReports, std::span<const uint8_t> iData)
  {
    std::lock_guard guard(fDevice->fLock);
    oReports.emplace_back(iData.begin(), iData.end());
    fDevice->fChanged.notify_all();
    return static_cast<int>(iData.size());
  }

  std::shared_ptr<FakeHIDDevice> fDevice;
};

// ---- FakeHIDDevice -----------------------------------------------------------------------------

void FakeHIDDevice::Queue(TRead iRead)
{
  std::lock_guard guard(fLock);
  // One queue holds all three kinds, so the reader meets reports, errors and time-outs in the
  // order the test queued them.
  fReads.push_back(std::move(iRead));
  fChanged.notify_all();
}

void FakeHIDDevice::QueueReport(TBytes iReport) { Queue({TRead::kReport, std::move(iReport), {}}); }
void FakeHIDDevice::QueueReadError(std::string iText) { Queue({TRead::kError, {}, std::move(iText)}); }
void FakeHIDDevice::QueueTimeout() { Queue({TRead::kTimeout, {}, {}}); }

template <class TPredicate>
bool FakeHIDDevice::WaitFor(Duration iTimeout, TPredicate iPredicate)
{
  std::unique_lock lock(fLock);
  // The lock is released while waiting and held again whenever the predicate runs. The result is
  // the predicate's last value, so a condition that already holds returns true at once.
  return fChanged.wait_for(lock, iTimeout, iPredicate);
}

// True once the last entry was taken off the queue; the reader may still be working on it.
bool FakeHIDDevice::WaitUntilReadsTaken(Duration iTimeout)
{
  return WaitFor(iTimeout, [this] { return fReads.empty(); });
}

bool FakeHIDDevice::WaitForWrites(size_t iCount, Duration iTimeout)
{
  // Counts all writes since the device was made, not those since this call.
  return WaitFor(iTimeout, [this, iCount] { return fWrites.size() >= iCount; });
}

bool FakeHIDDevice::WaitForReadStarts(size_t iCount, Duration iTimeout)
{
  return WaitFor(iTimeout, [this, iCount] { return fReadStarts.size() >= iCount; });
}

int FakeHIDDevice::Read(std::span<uint8_t> oBuffer, int iTimeout)
{
  std::unique_lock lock(fLock);
  // Noted before the wait, so WaitForReadStarts can tell that a reader has entered a read although
  // nothing is queued yet.
  fReadStarts.push_back(std::chrono::steady_clock::now());
  fChanged.notify_all();
  // A negative time-out becomes zero and a long one is cut to MaxReadWait, so no read blocks
  // indefinitely.
  const Duration wait = std::min(Duration(std::max(iTimeout, 0)), MaxReadWait);
  if (!fChanged.wait_for(lock, wait, [this] { return !fReads.empty(); }))
    return 0;
  TRead read = std::move(fReads.front());
  // The entry is gone before it is evaluated, so even an error is delivered once. The notification
  // wakes WaitUntilReadsTaken.
  fReads.pop_front();
  fChanged.notify_all();
  switch (read.Kind) {
    case TRead::kReport: {
      // A report longer than the buffer is cut and its rest lost: 64 bytes read into 8 return 8.
      const size_t count = std::min(read.Report.size(), oBuffer.size());
      std::copy_n(read.Report.begin(), count, oBuffer.begin());
      return static_cast<int>(count);
    }
    case TRead::kError:
      // Kept for ErrorText, which the caller asks after seeing -1.
      fLastError = read.Error;
      return -1;
    // Returns 0 without waiting, so a test can play a time-out without spending the time.
    case TRead::kTimeout:
      break;
  }
  return 0;
}

std::vector<TBytes> FakeHIDDevice::Writes() const
{
  // A copy made under the lock, since another thread may append while the test looks at the
  // result.
  std::lock_guard guard(fLock);
  return fWrites;
}

std::vector<TBytes> FakeHIDDevice::FeatureReports() const
{
  std::lock_guard guard(fLock);
  return fFeatureReports;
}

std::vector<FakeHIDDevice::TimePoint> FakeHIDDevice::ReadStarts() const
{
  std::lock_guard guard(fLock);
  return fReadStarts;
}

bool FakeHIDDevice::IsOpen() const
{
  std::lock_guard guard(fLock);
  return fOpen;
}

int FakeHIDDevice::OpenCount() const
{
  std::lock_guard guard(fLock);
  return fOpenCount;
}

bool FakeHIDDevice::NonBlocking() const
{
  std::lock_guard guard(fLock);
  return fNonBlocking;
}

// ---- FakeHIDLibrary ----------------------------------------------------------------------------

FakeHIDLibrary::FakeHIDLibrary() : fPrevious(SetHIDLibrary(this)) {}

// Puts back the library that was active before, so nested replacements have to end in reverse
// order.
FakeHIDLibrary::~FakeHIDLibrary() { SetHIDLibrary(fPrevious); }

std::shared_ptr<FakeHIDDevice> FakeHIDLibrary::AddDevice(THIDDeviceInfo iInfo)
{
  // The library and the test hold the same device, so what the test queues later reaches handles
  // that are already open.
  return fDevices.emplace_back(std::make_shared<FakeHIDDevice>(std::move(iInfo)));
}

std::vector<THIDDeviceInfo> FakeHIDLibrary::Enumerate(uint16_t iVendorID, uint16_t iProductID, std::string& oError)
{
  std::vector<THIDDeviceInfo> result;
  // An ID of 0 matches every device, as in hidapi's enumeration.
  for (const auto& device : fDevices)
    if ((iVendorID == 0 || device->Info().VendorID == iVendorID) &&
        (iProductID == 0 || device->Info().ProductID == iProductID))
      result.push_back(device->Info());
  // oError is written only when nothing matched; otherwise the caller's text stays as it was.
  if (result.empty())
    oError = fEnumerationError;
  return result;
}

std::unique_ptr<IHIDDeviceHandle> FakeHIDLibrary::Open(uint16_t iVendorID, uint16_t iProductID,
                                                       const std::string& iSerial, std::string& oError)
{
  // Here both IDs must match exactly. Without a serial number the first such device in the order
  // of AddDevice wins.
  for (const auto& device : fDevices)
    if (device->Info().VendorID == iVendorID && device->Info().ProductID == iProductID &&
        (iSerial.empty() || device->Info().SerialNumber == iSerial))
      return Opened(device);
  oError = "No such device";
  return nullptr;
}

std::unique_ptr<IHIDDeviceHandle> FakeHIDLibrary::OpenPath(const std::string& iPath, std::string& oError)
{
  for (const auto& device : fDevices)
    if (device->Info().Path == iPath)
      return Opened(device);
  oError = "No such file or directory";
  return nullptr;
}

std::unique_ptr<IHIDDeviceHandle> FakeHIDLibrary::Opened(const std::shared_ptr<FakeHIDDevice>& iDevice)
{
  // The handle's constructor does not lock, so it can be made while the lock is held. fOpenCount
  // only grows, which lets a test see reopening.
  std::lock_guard guard(iDevice->fLock);
  iDevice->fOpen = true;
  ++iDevice->fOpenCount;
  return std::make_unique<FakeHIDDeviceHandle>(iDevice);
}

FakeHIDBackEnds::FakeHIDBackEnds() : fPrevious(SetHIDLibrary(&Router)) {}

// Like FakeHIDLibrary, gives back the library that was active when this object was made.
FakeHIDBackEnds::~FakeHIDBackEnds() { SetHIDLibrary(fPrevious); }
