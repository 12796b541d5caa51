#include "Protocols/Airlite/AirliteLibrary.h"

#include <dlfcn.h>

#include <map>
#include <mutex>
#include <optional>

namespace {

std::mutex gLibrariesLock;
std::string gFileName = "libairlite.so";
std::map<std::string, std::optional<TAirliteLibrary>> gLibraries;  // by file name; none when failed

template <class TFunction>
bool Resolve(void* iHandle, const char* iName, TFunction& oFunction)
{
  oFunction = reinterpret_cast<TFunction>(::dlsym(iHandle, iName));
  return oFunction != nullptr;
}

std::optional<TAirliteLibrary> Load(const std::string& iFileName)
{
  void* handle = ::dlopen(iFileName.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle)
    return std::nullopt;
  TAirliteLibrary library{};
  const bool complete = Resolve(handle, "airlite_open", library.Open) &&
                        Resolve(handle, "airlite_register_callback", library.RegisterCallback) &&
                        Resolve(handle, "airlite_unregister_callback", library.UnregisterCallback) &&
                        Resolve(handle, "airlite_close", library.Close) &&
                        Resolve(handle, "airlite_ctrl_led", library.CtrlLED) &&
                        Resolve(handle, "airlite_ctrl_led_blink", library.CtrlLEDBlink) &&
                        Resolve(handle, "airlite_remote_on", library.RemoteOn) &&
                        Resolve(handle, "airlite_remote_cue", library.RemoteCue) &&
                        Resolve(handle, "airlite_remote_non_stop", library.RemoteNonStop);
  if (!complete) {
    ::dlclose(handle);
    return std::nullopt;
  }
  return library;  // the library stays loaded for the rest of the process
}

}  // namespace

const TAirliteLibrary* LoadAirliteLibrary()
{
  std::lock_guard guard(gLibrariesLock);
  auto entry = gLibraries.find(gFileName);
  if (entry == gLibraries.end())
    entry = gLibraries.emplace(gFileName, Load(gFileName)).first;
  return entry->second ? &*entry->second : nullptr;
}

void SetAirliteLibraryFileName(std::string iFileName)
{
  std::lock_guard guard(gLibrariesLock);
  gFileName = std::move(iFileName);
}
