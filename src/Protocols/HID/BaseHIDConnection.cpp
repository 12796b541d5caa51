/*
 * Runs one HID device on its own thread between start and stop. DoStart opens the device and then
 * starts the thread, whose loop waits in a timed read and passes what arrives to HandleReport. The
 * loop uses fDevice without a lock, so the pointer may change only while no thread runs: it is set
 * before the thread starts and reset after the thread has ended.
 */
#include "Protocols/HID/BaseHIDConnection.h"

#include <algorithm>
#include <climits>
#include <exception>

#include "Classes/Format.h"
#include "Classes/Tools.h"

// ---- TBaseHIDConnectionConfigData --------------------------------------------------------------

IPersistentObjectPtr TBaseHIDConnectionConfigData::GetConfig() const
{
  IPersistentObjectPtr config = TBaseParameterConnectionConfigData::GetConfig();
  config->SetNumber("VendorID", VendorID);
  config->SetNumber("ProductID", ProductID);
  config->SetString("Serial", Serial);
  config->SetString("Path", Path);
  config->SetBoolean("BestMatch", BestMatch);
  return config;
}

void TBaseHIDConnectionConfigData::SetConfig(const IPersistentObjectPtr& iConfig)
{
  TBaseParameterConnectionConfigData::SetConfig(iConfig);
  VendorID = FindInt(*iConfig, "VendorID", 0);
  ProductID = FindInt(*iConfig, "ProductID", 0);
  Serial = iConfig->FindString("Serial", "");
  Path = iConfig->FindString("Path", "");
  BestMatch = iConfig->FindBoolean("BestMatch", false);
}

// ---- TBaseHIDConnection ------------------------------------------------------------------------

TBaseHIDConnection::TBaseHIDConnection(const TConnectionContext& iContext, TBaseConnectionConfigData& iConfigData)
  : TBaseParameterConnection(iContext, iConfigData),
    fBaseHIDConfigData(dynamic_cast<TBaseHIDConnectionConfigData&>(iConfigData))
{
}

TBaseHIDConnection::~TBaseHIDConnection()
{
  // Repeats the order of DoStop for an object destroyed without a stop; after a stop both pointers
  // are null and nothing happens.
  fReadThread.reset();
  fDevice.reset();
}

void TBaseHIDConnection::DoStart()
{
  TBaseParameterConnection::DoStart();
  const THIDDeviceClass deviceClass = GetDeviceClass();
  const TBaseHIDConnectionConfigData& config = fBaseHIDConfigData;
  // A path wins over the IDs, which are then ignored. The casts keep the low 16 bits, so a
  // configured 65537 looks for ID 1.
  fDevice = !config.Path.empty()
                ? deviceClass.CreateByPath(config.Path)
                : deviceClass.CreateByIDs(static_cast<uint16_t>(config.VendorID), static_cast<uint16_t>(config.ProductID),
                                          config.Serial);
  fDevice->SetNonBlockingRead(true);
  fReadThread = std::make_unique<TSimpleThread>(
      true, [this](TSimpleThread::TControl& iThread) { ReadLoop(iThread); }, "HID ReadThread " + ConnectionID());
  // Started last, since ReadLoop uses the device at once. If opening fails, the exception leaves
  // DoStart before a thread exists.
  fReadThread->Start();
}

void TBaseHIDConnection::DoStop()
{
  // The read loop sees the termination within one read time-out; a wait after a failed read ends at once.
  fReadThread.reset();
  fDevice.reset();
  TBaseParameterConnection::DoStop();
}

void TBaseHIDConnection::ReadLoop(TSimpleThread::TControl& iThread)
{
  while (!iThread.Terminated()) {
    std::vector<uint8_t> report;
    try {
      report = fDevice->Read(fReadTimings.ReadTimeout);
    } catch (const std::exception& e) {
      LogFmt(TLogLevel::llError, "Read error: %s", e.what());
      // A stop requested during the failing read skips the wait. Otherwise the wait limits a lost
      // device to one error line per round, where an immediate retry would flood the log.
      if (!iThread.Terminated())
        iThread.WaitForEvent(fReadTimings.ReadErrorWait);
      continue;
    }
    // Empty means the time-out passed without a report. Going round again checks for termination,
    // so ReadTimeout bounds how long a stop waits for an idle device, 1000 ms by default.
    if (report.empty())
      continue;
    // A failing report handler must not end the reading of the ones after it.
    try {
      HandleReport(report);
    } catch (const std::exception& e) {
      LogFmt(TLogLevel::llError, "Error handling report: %s", e.what());
    }
  }
}

std::string TBaseHIDConnection::LogReportDump(std::span<const uint8_t> iReport)
{
  std::string dump;
  AppendHexBytes(iReport, 0, -1, dump);
  Log(TLogLevel::llDebug, dump);
  return dump;
}
