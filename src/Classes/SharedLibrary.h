#pragma once

#include <dlfcn.h>

// Looks up a function of a shared library loaded with dlopen and stores it with its own type;
// false when the library has no such name.
template <class TFunction>
bool ResolveSymbol(void* iHandle, const char* iName, TFunction& oFunction)
{
  oFunction = reinterpret_cast<TFunction>(::dlsym(iHandle, iName));
  return oFunction != nullptr;
}
