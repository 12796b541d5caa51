#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "Classes/SimpleThread.h"

using TTimerCallback = std::function<void()>;

// A thread that calls its callback at once, then again each time iInterval ms have passed since the
// previous call ended, until it is freed. Freeing it ends a pending wait at once; a callback in
// progress runs to its end first. A callback that raises is reported and the timer goes on.
class TSimpleTimer final : public TSimpleThread {
public:
  TSimpleTimer(int32_t iInterval, TTimerCallback iCallback, const std::string& iName);
};
