#pragma once

#include "Classes/IniFile.h"

#include <span>
#include <string_view>

// A window's place on the desktop in pixels.
struct TScreenRect {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
};

// Writes "Left", "Top", "Width", "Height" of the window's restored bounds and "Maximized".
void SaveFormPlacement(TIniFile& ioIni, std::string_view iSection, const TScreenRect& iRestoredBounds,
                       bool iMaximized);

// What a window does with its saved placement.
struct TFormPlacementChange {
  bool MoveTo = false;  // when true, take Bounds
  TScreenRect Bounds;
  bool Maximize = false;
};

// When the section exists, the saved bounds (each missing value the window's current one) are
// taken only when they touch or overlap at least one monitor, edges included, so a window never
// lands on a monitor that is gone. "Maximized" (missing: iDefaultMaximized) says whether to
// maximise, section or not.
TFormPlacementChange LoadFormPlacement(const TIniFile& iIni, std::string_view iSection, const TScreenRect& iCurrent,
                                       std::span<const TScreenRect> iMonitors, bool iDefaultMaximized);
