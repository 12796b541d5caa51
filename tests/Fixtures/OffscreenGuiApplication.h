#pragma once

// Creates the process's QGuiApplication on the offscreen platform unless one exists, for the code
// that draws text into pictures. Call on the main thread; the application lives until the process ends.
void EnsureOffscreenGuiApplication();
