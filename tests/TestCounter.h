#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

// A count that threads raise and a test waits on. Waits have a generous time-out, so that a fault
// fails the test instead of hanging it.
class TestCounter {
public:
  void Add(int iAmount = 1)
  {
    // Notified under the lock: a waiter that returns may free the counter at once.
    std::lock_guard lock(fLock);
    fValue += iAmount;
    fChanged.notify_all();
  }

  int Value() const
  {
    std::lock_guard lock(fLock);
    return fValue;
  }

  bool WaitFor(int iValue, std::chrono::milliseconds iTimeout = std::chrono::seconds(30)) const
  {
    std::unique_lock lock(fLock);
    return fChanged.wait_for(lock, iTimeout, [&] { return fValue >= iValue; });
  }

private:
  mutable std::mutex fLock;
  mutable std::condition_variable fChanged;
  int fValue = 0;
};
