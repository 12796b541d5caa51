#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "Classes/BaseParameterConnection.h"
#include "Classes/SimpleThread.h"
#include "Protocols/HID/HID.h"

// Which USB HID device a connection opens: by its platform path when one is set, else the first
// device with the vendor and product IDs (their low 16 bits) and, unless it is empty, the serial.
class TBaseHIDConnectionConfigData : public TBaseParameterConnectionConfigData {
public:
  static constexpr std::string_view ClassCategoryAttribute = "USB";

  std::string Path;
  int32_t VendorID = 0;
  int32_t ProductID = 0;
  std::string Serial;
  // Kept in the configuration; nothing uses it.
  bool BestMatch = false;

  IPersistentObjectPtr GetConfig() const override;
  void SetConfig(const IPersistentObjectPtr& iConfig) override;

protected:
  using TBaseParameterConnectionConfigData::TBaseParameterConnectionConfigData;
};

// A connection to one USB HID device: the device is opened when the connection starts, and the
// thread "HID ReadThread " + ID hands every input report to HandleReport. A failing read (the device
// unplugged) is logged as "Read error: <text>" and retried after a wait for as long as the connection
// runs; the device is not reopened. The link state stays as the connection base starts it.
class TBaseHIDConnection : public TBaseParameterConnection {
public:
  // How long one read waits for a report, and how long the loop waits after a failed read.
  struct TReadTimings {
    int ReadTimeout = 1000;
    uint32_t ReadErrorWait = 5000;
  };

  TBaseHIDConnection(const TConnectionContext& iContext, TBaseConnectionConfigData& iConfigData);
  ~TBaseHIDConnection() override;

  TBaseHIDConnectionConfigData& ConfigData() const { return fBaseHIDConfigData; }
  // Before Start only.
  void SetReadTimings(const TReadTimings& iTimings) { fReadTimings = iTimings; }

protected:
  // The class of the device object the connection opens.
  virtual THIDDeviceClass GetDeviceClass() const { return THIDDeviceClass::Of<THIDDevice>(); }
  // One non-empty input report, on the read thread; the next is read once it returns. What it
  // raises is logged at error level and reading goes on.
  virtual void HandleReport(std::span<const uint8_t> iReport) {}

  // Opens the device (or fails with EHIDError) and starts the read thread.
  void DoStart() override;
  // Ends the read thread, then closes the device. A type that stops more of its own calls this last.
  void DoStop() override;

  // The open device, while the connection runs.
  THIDDevice& Device() const { return *fDevice; }
  // Logs the report's bytes in hexadecimal at debug level, whatever "DebugLog" says, and returns
  // that text.
  std::string LogReportDump(std::span<const uint8_t> iReport);

private:
  void ReadLoop(TSimpleThread::TControl& iThread);

  TBaseHIDConnectionConfigData& fBaseHIDConfigData;
  TReadTimings fReadTimings;
  std::unique_ptr<THIDDevice> fDevice;
  std::unique_ptr<TSimpleThread> fReadThread;  // last: ended before the device closes
};
