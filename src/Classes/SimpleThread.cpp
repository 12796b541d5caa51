#include "Classes/SimpleThread.h"

#include <unistd.h>

#include <chrono>
#include <utility>

#include "Classes/CrashReport.h"
#include "Classes/ThreadExceptionReport.h"
#include "Classes/ThreadNames.h"

void TSimpleThread::TControl::WaitForEvent(uint32_t iTimeout)
{
  std::unique_lock lock(fLock);
  const auto woken = [this] { return fSignalled || Terminated(); };
  if (iTimeout == Infinite)
    fWake.wait(lock, woken);
  else
    fWake.wait_for(lock, std::chrono::milliseconds(iTimeout), woken);
  fSignalled = false;
}

void TSimpleThread::TControl::ResetEvent()
{
  std::lock_guard lock(fLock);
  fSignalled = false;
}

void TSimpleThread::TControl::SignalEvent()
{
  {
    std::lock_guard lock(fLock);
    fSignalled = true;
  }
  fWake.notify_one();
}

TSimpleThread::TSimpleThread(bool iCreateSuspended, TThreadProc iProc, const std::string& iName)
  : TSimpleThread(iCreateSuspended, TControlledProc([proc = std::move(iProc)](TControl&) { proc(); }), iName)
{
}

TSimpleThread::TSimpleThread(bool iCreateSuspended, TControlledProc iProc, const std::string& iName)
  : fControl(std::make_shared<TControl>())
{
  fControl->fName = iName;
  fControl->fStarted = !iCreateSuspended;
  fThread = std::thread(&TSimpleThread::Run, fControl, std::move(iProc));
}

TSimpleThread::~TSimpleThread()
{
  Terminate();
  // A thread freed from inside its own procedure cannot wait for itself: it ends when the procedure
  // returns, holding only the shared control.
  if (fThread.get_id() == std::this_thread::get_id())
    fThread.detach();
  else
    fThread.join();
}

// Start and Terminate notify under the lock: once started, the procedure may free this object, and
// the lock keeps it waiting until this call is done with it.
void TSimpleThread::Start()
{
  std::lock_guard lock(fControl->fLock);
  fControl->fStarted = true;
  fControl->fWake.notify_one();
}

void TSimpleThread::Terminate()
{
  std::lock_guard lock(fControl->fLock);
  fControl->fTerminated = true;
  fControl->fWake.notify_one();
}

void TSimpleThread::SetThreadName(const std::string& iName)
{
  std::lock_guard lock(fControl->fLock);
  fControl->fName = iName;
  if (fControl->fThreadID != 0)
    NameThread(fThread.native_handle(), fControl->fThreadID, iName);
}

void TSimpleThread::Run(const std::shared_ptr<TControl>& iControl, const TControlledProc& iProc)
{
  const TCrashSignalStack signalStack;  // a stack overflow on this thread is reported too
  TControl& control = *iControl;
  bool started = false;
  {
    std::unique_lock lock(control.fLock);
    control.fThreadID = ::gettid();
    if (!control.fName.empty())
      NameThread(::pthread_self(), control.fThreadID, control.fName);
    control.fWake.wait(lock, [&control] { return control.fStarted || control.Terminated(); });
    started = control.fStarted;
  }
  if (started)
    RunReportingExceptions([&] { iProc(control); });
  std::lock_guard lock(control.fLock);
  ForgetThreadName(control.fThreadID);
  control.fThreadID = 0;
}
