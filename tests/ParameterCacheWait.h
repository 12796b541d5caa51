#pragma once

#include <chrono>
#include <string>
#include <thread>

#include "Classes/ParameterCache.h"

// The cache is fed on its own thread: waits (up to 30 s) until the connection's parameter holds a
// value with this caption.
inline bool WaitForCaption(const TParameterCache& iCache, const std::string& iConnection,
                           const std::string& iParameter, const std::string& iCaption)
{
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (;;) {
    TParameterState state;
    if (iCache.TryGetParameterState(iConnection, iParameter, state) && state.GetCurrentValueCaption() == iCaption)
      return true;
    if (std::chrono::steady_clock::now() > deadline)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}
