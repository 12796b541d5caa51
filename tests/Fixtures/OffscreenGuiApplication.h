#pragma once

// The process's QGuiApplication on the offscreen platform, for the code that draws text into
// pictures. Both on the main thread only.

// Creates it unless an application object exists.
void EnsureOffscreenGuiApplication();
// Frees the one EnsureOffscreenGuiApplication created, if any: once nothing draws any more, so that
// the font libraries it set up are released too.
void FreeOffscreenGuiApplication();
