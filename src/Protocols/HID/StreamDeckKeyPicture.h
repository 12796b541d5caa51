#pragma once

#include "Classes/Tools.h"
#include "Protocols/HID/KeyImage.h"

// Draws the picture of a keypad key: the whole image filled with the background colour, and the
// key's number centred on it in Arial of 24 points (at 96 dots per inch) in the text colour. Needs
// the process's QGuiApplication for the fonts; without one it draws the background only.
void DrawKeyPicture(TKeyImage& ioImage, int iNumber, TColor iBackground, TColor iText);
