#pragma once

#include "Protocols/HID/HID.h"

// The hidapi library (hidraw back end) behind IHIDLibrary. It is initialised on first use and never
// shut down.
IHIDLibrary& HIDAPILibrary();
