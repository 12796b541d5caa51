#pragma once

#include "Classes/ParameterCache.h"

#include <chrono>
#include <string>
#include <thread>

// The cache is fed on its own thread: waits until the parameter holds the value.
inline bool WaitForCaption(const TParameterCache& iCache, const std::string& iConnection, const std::string& iParameter,
                           const std::string& iCaption)
{
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    TParameterState state;
    if (iCache.TryGetParameterState(iConnection, iParameter, state) && state.GetCurrentValueCaption() == iCaption)
      return true;
    if (std::chrono::steady_clock::now() > deadline)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}
