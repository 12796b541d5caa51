/*
 * Creates black key pictures and derives turned, mirrored or resized copies, leaving the source as
 * it was.
 */
#include "Protocols/HID/KeyImage.h"

#include <algorithm>

// A negative size counts as 0, giving an empty picture.
TKeyImage::TKeyImage(int iWidth, int iHeight)
  : fWidth(std::max(iWidth, 0)), fHeight(std::max(iHeight, 0)), fPixels(static_cast<size_t>(fWidth) * fHeight, 0xFF000000u)
{
}

TKeyImage TKeyImage::Rotated180() const
{
  TKeyImage result = *this;
  // Reversing the whole buffer reverses both the rows and the pixels within each.
  std::reverse(result.fPixels.begin(), result.fPixels.end());
  return result;
}

TKeyImage TKeyImage::Transposed() const
{
  TKeyImage result(fHeight, fWidth);
  for (int y = 0; y < fHeight; ++y)
    for (int x = 0; x < fWidth; ++x)
      result.SetPixel(y, x, Pixel(x, y));
  return result;
}

TKeyImage TKeyImage::Fitted(int iWidth, int iHeight) const
{
  if (iWidth == fWidth && iHeight == fHeight)
    return *this;
  TKeyImage result(iWidth, iHeight);
  // Uses the result's own size, where a negative argument is already 0.
  const int width = std::min(fWidth, result.fWidth);
  for (int y = 0; y < std::min(fHeight, result.fHeight); ++y)
    std::copy_n(Row(y).begin(), width, result.Row(y).begin());
  return result;
}
