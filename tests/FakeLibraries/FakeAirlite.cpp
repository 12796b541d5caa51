// A stand-in for the D&R consoles' library: it records every call as a line of text and raises
// events on the test's demand, calling the registered callback on the caller's thread. The test
// reaches its control functions (fake_airlite_...) through the same loaded library.

#include <cstdint>
#include <mutex>
#include <string>

namespace {

struct TEvent {
  uint32_t Code;
  const void* Data;
};
using TCallback = void (*)(const TEvent* iEvent, void* iUserData);

std::mutex gLock;
std::string gCalls;
std::string gTaken;
TCallback gCallback = nullptr;
bool gRegistered = false;
void* gUserData = nullptr;
constexpr uint32_t Handle = 42;
bool gFailOpen = false;

void Record(const std::string& iCall)
{
  std::lock_guard guard(gLock);
  gCalls += iCall + "\n";
}

std::string Numbers(std::initializer_list<long long> iNumbers)
{
  std::string text;
  for (long long number : iNumbers)
    text += " " + std::to_string(number);
  return text;
}

}  // namespace

extern "C" {

uint32_t airlite_open(const char* iHost, uint16_t iReceivePort, uint16_t iSendPort)
{
  Record(std::string("open ") + iHost + Numbers({iReceivePort, iSendPort}));
  std::lock_guard guard(gLock);
  return gFailOpen ? 0 : Handle;
}

void airlite_register_callback(uint32_t iHandle, TCallback iCallback, void* iUserData)
{
  Record("register" + Numbers({iHandle}));
  std::lock_guard guard(gLock);
  gCallback = iCallback;
  gUserData = iUserData;
  gRegistered = true;
}

void airlite_unregister_callback(uint32_t iHandle)
{
  Record("unregister" + Numbers({iHandle}));
  std::lock_guard guard(gLock);
  gRegistered = false;
}

void airlite_close(uint32_t iHandle) { Record("close" + Numbers({iHandle})); }

void airlite_ctrl_led(uint32_t iHandle, int32_t iButton, int32_t iColour)
{
  Record("led" + Numbers({iHandle, iButton, iColour}));
}

void airlite_ctrl_led_blink(uint32_t iHandle, int32_t iButton, int32_t iFirst, int32_t iSecond, int32_t iRate)
{
  Record("blink" + Numbers({iHandle, iButton, iFirst, iSecond, iRate}));
}

void airlite_remote_on(uint32_t iHandle, int32_t iChannel, int32_t iOn) { Record("on" + Numbers({iHandle, iChannel, iOn})); }

void airlite_remote_cue(uint32_t iHandle, int32_t iChannel, int32_t iOn)
{
  Record("cue" + Numbers({iHandle, iChannel, iOn}));
}

#ifndef FAKE_AIRLITE_WITHOUT_NON_STOP
void airlite_remote_non_stop(uint32_t iHandle, int32_t iOn) { Record("nonstop" + Numbers({iHandle, iOn})); }
#endif

// The calls since the last take, one per line.
const char* fake_airlite_take_calls()
{
  std::lock_guard guard(gLock);
  gTaken = std::move(gCalls);
  gCalls.clear();
  return gTaken.c_str();
}

void fake_airlite_fail_open(bool iFail)
{
  std::lock_guard guard(gLock);
  gFailOpen = iFail;
}

// Calls the registered callback with an event of that code and data; with iLate also the callback
// registered last after it was unregistered, as a library that calls late would.
void fake_airlite_raise(uint32_t iCode, const void* iData, bool iLate)
{
  TCallback callback;
  void* userData;
  {
    std::lock_guard guard(gLock);
    callback = gRegistered || iLate ? gCallback : nullptr;
    userData = gUserData;
  }
  const TEvent event{iCode, iData};
  if (callback)
    callback(&event, userData);
}
}
