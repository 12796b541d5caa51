#pragma once

#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

using TThreadProc = std::function<void()>;

// A named thread that runs one procedure and owns a wake-up event on which the procedure sleeps
// between batches of work. Freeing it terminates it, wakes it and waits until it has ended; a thread
// created suspended and never started ends without running its procedure.
class TSimpleThread {
public:
  // The time-out of a wait that only a signal or the thread's end finishes.
  static constexpr uint32_t Infinite = UINT32_MAX;

  // What the running procedure uses: the terminated flag and the wake-up event. The thread object
  // and the running thread share it, so a procedure whose thread object is freed from inside that
  // same procedure (which cannot wait for itself) still finds it valid until it returns.
  class TControl {
  public:
    bool Terminated() const { return fTerminated.load(std::memory_order_acquire); }
    // Waits until the event is signalled, the thread is terminated or iTimeout ms have passed
    // (never with Infinite), and leaves the event cleared. A signal sent while nobody waited ends
    // the next wait at once.
    void WaitForEvent(uint32_t iTimeout);
    void SignalEvent();
    void ResetEvent();

  private:
    friend class TSimpleThread;

    std::mutex fLock;
    std::condition_variable fWake;
    bool fSignalled = false;
    bool fStarted = false;
    std::atomic<bool> fTerminated = false;
    std::string fName;
    pid_t fThreadID = 0;  // while the thread runs
  };

  // A procedure that is handed its thread's control, for loops that wait on their own thread.
  using TControlledProc = std::function<void(TControl& iThread)>;

  TSimpleThread(bool iCreateSuspended, TThreadProc iProc, const std::string& iName);
  TSimpleThread(bool iCreateSuspended, TControlledProc iProc, const std::string& iName);
  virtual ~TSimpleThread();
  TSimpleThread(const TSimpleThread&) = delete;
  TSimpleThread& operator=(const TSimpleThread&) = delete;

  void Start();
  void Terminate();
  bool Terminated() const { return fControl->Terminated(); }
  // Only the thread's own procedure waits.
  void WaitForEvent(uint32_t iTimeout) { fControl->WaitForEvent(iTimeout); }
  void SignalEvent() { fControl->SignalEvent(); }
  void SetThreadName(const std::string& iName);

private:
  static void Run(const std::shared_ptr<TControl>& iControl, const TControlledProc& iProc);

  std::shared_ptr<TControl> fControl;
  std::thread fThread;
};
