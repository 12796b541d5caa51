#pragma once

#include <QIcon>

// The 16 x 16 images of the parameter lists, drawn once on first use (GUI thread only).
enum class TParameterImage : uint8_t {
  piFolder,
  piReadWrite,  // two-way arrows
  piWriteOnly,  // arrow right
  piReadOnly,   // arrow left
  piTrue,       // green square
  piFalse,      // grey square
};

const QIcon& ParameterImage(TParameterImage iImage);
