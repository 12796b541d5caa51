#pragma once

#include <sys/types.h>

#include <chrono>
#include <thread>

#include "Classes/ThreadNames.h"

// Waits until a named thread has run to its very end (it leaves the name table last). For threads
// that nobody joins: a thread object freed from inside its own procedure.
inline bool WaitForThreadEnd(pid_t iThreadID)
{
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (ThreadNameTable().count(iThreadID) != 0) {
    if (std::chrono::steady_clock::now() > deadline)
      return false;
    std::this_thread::yield();
  }
  return true;
}
