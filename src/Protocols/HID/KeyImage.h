#pragma once

#include <cstdint>
#include <span>
#include <vector>

// A picture for one key of a keypad: rows of 32-bit pixels 0xAARRGGBB, top row first (the layout of
// QImage::Format_RGB32, so that a drawn picture copies in row by row). The alpha byte is ignored.
class TKeyImage {
public:
  TKeyImage() = default;
  // A picture of the size, black.
  TKeyImage(int iWidth, int iHeight);

  int Width() const { return fWidth; }
  int Height() const { return fHeight; }
  uint32_t Pixel(int iX, int iY) const { return fPixels[Index(iX, iY)]; }
  void SetPixel(int iX, int iY, uint32_t iPixel) { fPixels[Index(iX, iY)] = iPixel; }
  std::span<uint32_t> Row(int iY) { return {fPixels.data() + Index(0, iY), static_cast<size_t>(fWidth)}; }
  std::span<const uint32_t> Row(int iY) const { return {fPixels.data() + Index(0, iY), static_cast<size_t>(fWidth)}; }

  // Turned by half a turn: the pixel at x, y moves to width - 1 - x, height - 1 - y.
  TKeyImage Rotated180() const;
  // Mirrored at the diagonal: the pixel at column x, row y moves to column y, row x.
  TKeyImage Transposed() const;
  // A picture of the size with this one drawn at 0, 0: cut where it is larger, black where smaller.
  TKeyImage Fitted(int iWidth, int iHeight) const;

private:
  size_t Index(int iX, int iY) const { return static_cast<size_t>(iY) * static_cast<size_t>(fWidth) + static_cast<size_t>(iX); }

  int fWidth = 0;
  int fHeight = 0;
  std::vector<uint32_t> fPixels;
};
