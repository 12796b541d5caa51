#include "Classes/SimpleTimer.h"

#include <algorithm>
#include <utility>

#include "Classes/ThreadExceptionReport.h"

namespace {

TSimpleThread::TControlledProc TimerLoop(int32_t iInterval, TTimerCallback iCallback)
{
  const auto interval = static_cast<uint32_t>(std::max<int32_t>(iInterval, 0));
  return [interval, callback = std::move(iCallback)](TSimpleThread::TControl& iThread) {
    while (!iThread.Terminated()) {
      RunReportingExceptions(callback);
      iThread.WaitForEvent(interval);
    }
  };
}

}  // namespace

TSimpleTimer::TSimpleTimer(int32_t iInterval, TTimerCallback iCallback, const std::string& iName)
  : TSimpleThread(false, TimerLoop(iInterval, std::move(iCallback)), iName)
{
}
