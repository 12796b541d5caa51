#pragma once

#include <memory>

#include "Protocols/HID/HID.h"
#include "Protocols/HID/HIDBackEnd.h"

// hidapi behind IHIDLibrary. Its back ends are shared libraries that export the same names, and
// each calls its own exported functions through the dynamic linker: with one of them linked into
// the program, the other's inner calls would reach the linked one. So none is linked; each is
// loaded at run time with local symbol scope, initialised on first use and never shut down.

// The file name the back end is loaded from.
const char* HIDAPILibraryFileName(THIDBackEnd iBackEnd);

// hidapi loaded from the shared library, which stays loaded for the rest of the process. When it
// cannot be loaded, every call fails with the loader's error text.
std::unique_ptr<IHIDLibrary> LoadHIDAPILibrary(const char* iFileName);

// The back end, loaded on first use, one for the whole process.
IHIDLibrary& HIDAPIBackEnd(THIDBackEnd iBackEnd);

// hidapi as the program uses it: both back ends, each device through the one that serves it
// (THIDBackEndRouter).
IHIDLibrary& HIDAPILibrary();
