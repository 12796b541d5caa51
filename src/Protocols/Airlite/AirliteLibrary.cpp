#include "Protocols/Airlite/AirliteLibrary.h"

#include <dlfcn.h>

#include <map>
#include <mutex>
#include <optional>

#include "Classes/SharedLibrary.h"

namespace {

std::mutex gLibrariesLock;
std::string gFileName = "libairlite.so";
std::map<std::string, std::optional<TAirliteLibrary>> gLibraries;  // by file name; none when failed

std::optional<TAirliteLibrary> Load(const std::string& iFileName)
{
  void* handle = ::dlopen(iFileName.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle)
    return std::nullopt;
  TAirliteLibrary library{};
  const bool complete = ResolveSymbol(handle, "airlite_open", library.Open) &&
                        ResolveSymbol(handle, "airlite_register_callback", library.RegisterCallback) &&
                        ResolveSymbol(handle, "airlite_unregister_callback", library.UnregisterCallback) &&
                        ResolveSymbol(handle, "airlite_close", library.Close) &&
                        ResolveSymbol(handle, "airlite_ctrl_led", library.CtrlLED) &&
                        ResolveSymbol(handle, "airlite_ctrl_led_blink", library.CtrlLEDBlink) &&
                        ResolveSymbol(handle, "airlite_remote_on", library.RemoteOn) &&
                        ResolveSymbol(handle, "airlite_remote_cue", library.RemoteCue) &&
                        ResolveSymbol(handle, "airlite_remote_non_stop", library.RemoteNonStop);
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
