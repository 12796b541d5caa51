#pragma once

#include <cstdint>
#include <string>

// The console maker's library, which speaks UDP to the console's controller software. It is an
// outside component, loaded at run time from "libairlite.so" through the dynamic linker's search
// path (LD_LIBRARY_PATH, the ldconfig folders); the configuration names no file, so no configuration
// can make the program load another library.

// What the library hands the callback: the event's code and its data, whose layout the code gives.
struct TAirliteEvent {
  uint32_t Code;
  const void* Data;  // at offset 8
};

using TAirliteCallback = void (*)(const TAirliteEvent* iEvent, void* iUserData);

// The library's entry points that the connections call.
struct TAirliteLibrary {
  uint32_t (*Open)(const char* iHost, uint16_t iReceivePort, uint16_t iSendPort);  // 0 on failure
  void (*RegisterCallback)(uint32_t iHandle, TAirliteCallback iCallback, void* iUserData);
  void (*UnregisterCallback)(uint32_t iHandle);
  void (*Close)(uint32_t iHandle);
  void (*CtrlLED)(uint32_t iHandle, int32_t iButton, int32_t iColour);
  void (*CtrlLEDBlink)(uint32_t iHandle, int32_t iButton, int32_t iFirstColour, int32_t iSecondColour, int32_t iRate);
  void (*RemoteOn)(uint32_t iHandle, int32_t iChannel, int32_t iOn);
  void (*RemoteCue)(uint32_t iHandle, int32_t iChannel, int32_t iOn);
  void (*RemoteNonStop)(uint32_t iHandle, int32_t iOn);
};

// The library with every entry point resolved, or none when it cannot be loaded or lacks one of
// them. Each file is loaded once per process, on first use, and never unloaded.
const TAirliteLibrary* LoadAirliteLibrary();

// The file the connections load ("libairlite.so" unless changed). Tests point it at a fake library
// before any connection is created.
void SetAirliteLibraryFileName(std::string iFileName);
