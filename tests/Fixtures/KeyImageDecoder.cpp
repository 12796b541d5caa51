/*
 * Turns BMP and JPEG bytes into TKeyImage pixels of the form 0xFFRRGGBB, compares such pixels and
 * writes a picture out as PNG. BMP is parsed by hand, with the header checked before a pixel is
 * read. JPEG goes through Decompress, where libjpeg's fatal errors come back by longjmp and become
 * a plain false, which DecodeJPEG turns into an empty result.
 */
#include "Fixtures/KeyImageDecoder.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <vector>

#include <jpeglib.h>

#include <QImage>
#include <QString>

namespace {

// Reads iSize bytes, lowest first, by starting at the highest: 36 00 becomes 0x0036. The caller
// must have checked that iAt + iSize lies within the span.
uint32_t LE(std::span<const uint8_t> iBytes, size_t iAt, size_t iSize)
{
  uint32_t value = 0;
  for (size_t i = iSize; i-- > 0;)
    value = (value << 8) | iBytes[iAt + i];
  return value;
}

// Manager must stay the first member: libjpeg hands back a pointer to it, and Jump casts that to
// the whole TErrors.
struct TErrors {
  jpeg_error_mgr Manager;
  std::jmp_buf Return;
};

[[noreturn]] void Jump(j_common_ptr iInfo) { std::longjmp(reinterpret_cast<TErrors*>(iInfo->err)->Return, 1); }

// Decodes into oPixels (RGB, three bytes a pixel); holds no C++ object across the jump.
bool Decompress(std::span<const uint8_t> iFile, std::vector<uint8_t>& oPixels, int& oWidth, int& oHeight,
                bool& oBaseline, int& oComponents)
{
  jpeg_decompress_struct info;
  TErrors errors;
  info.err = jpeg_std_error(&errors.Manager);
  // The default error_exit ends the process; this one returns to the setjmp below.
  errors.Manager.error_exit = Jump;
  // setjmp gives 0 at first and 1 when Jump returns here, so this branch cleans up for a failure
  // in the calls below. It has to be set before the first of them can fail.
  if (setjmp(errors.Return)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, iFile.data(), static_cast<unsigned long>(iFile.size()));
  jpeg_read_header(&info, TRUE);
  oBaseline = !info.progressive_mode && info.data_precision == 8 && !info.arith_code;
  oComponents = info.num_components;
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  oWidth = static_cast<int>(info.output_width);
  oHeight = static_cast<int>(info.output_height);
  oPixels.resize(static_cast<size_t>(oWidth) * oHeight * 3);
  while (info.output_scanline < info.output_height) {
    // jpeg_read_scanlines advances output_scanline, which both places the next row and ends the
    // loop.
    JSAMPROW row = oPixels.data() + static_cast<size_t>(info.output_scanline) * oWidth * 3;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

}  // namespace

std::optional<TKeyImage> DecodeBMP(std::span<const uint8_t> iFile)
{
  // The size test comes first so that the header reads stay inside the span: 14 bytes of file
  // header and 40 of information header make 54.
  if (iFile.size() < 54 || iFile[0] != 'B' || iFile[1] != 'M' || LE(iFile, 14, 4) != 40 || LE(iFile, 28, 2) != 24 ||
      LE(iFile, 30, 4) != 0)
    return std::nullopt;
  const auto width = static_cast<int>(LE(iFile, 18, 4));
  const auto height = static_cast<int>(LE(iFile, 22, 4));
  const size_t offset = LE(iFile, 10, 4);
  // BMP rows are padded to a multiple of four bytes: a width of 5 gives 15 bytes of pixels and a
  // stride of 16.
  const size_t stride = (static_cast<size_t>(width) * 3 + 3) & ~size_t(3);
  // A top-down file has a negative height and is refused here. The range tests come before the
  // product, so it is computed for sizes up to 4096 only.
  if (width <= 0 || height <= 0 || width > 4096 || height > 4096 || offset + stride * height > iFile.size())
    return std::nullopt;
  TKeyImage image(width, height);
  for (int y = 0; y < height; ++y) {
    // The file holds the bottom row first: with a height of 3, y = 0 reads stored row 2.
    const size_t row = offset + stride * static_cast<size_t>(height - 1 - y);
    for (int x = 0; x < width; ++x) {
      const size_t at = row + static_cast<size_t>(x) * 3;
      // The bytes are blue, green, red: 10 20 30 becomes 0xFF302010.
      image.SetPixel(x, y, 0xFF000000u | iFile[at + 2] << 16 | iFile[at + 1] << 8 | iFile[at]);
    }
  }
  return image;
}

std::optional<TKeyImage> DecodeJPEG(std::span<const uint8_t> iFile, bool* oBaseline, int* oComponents)
{
  std::vector<uint8_t> pixels;
  int width = 0, height = 0, components = 0;
  bool baseline = false;
  if (!Decompress(iFile, pixels, width, height, baseline, components))
    return std::nullopt;
  // The optional results are written on success only; a failed decode leaves the caller's
  // variables as they were.
  if (oBaseline)
    *oBaseline = baseline;
  if (oComponents)
    *oComponents = components;
  TKeyImage image(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const uint8_t* p = pixels.data() + (static_cast<size_t>(y) * width + x) * 3;
      image.SetPixel(x, y, 0xFF000000u | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
    }
  return image;
}

bool SameColor(uint32_t a, uint32_t b, int iTolerance)
{
  // The top byte is not compared. 0xFF102030 and 0xFF102233 differ by 2 in green and 3 in blue, so
  // they match at a tolerance of 3 but not at 2.
  for (int shift : {0, 8, 16})
    if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > iTolerance)
      return false;
  return true;
}

bool SaveAsPNG(const TKeyImage& iImage, const std::string& iPath)
{
  // Format_RGB32 has the pixel layout of TKeyImage, so rows are copied unconverted; scanLine gives
  // each row's own start.
  QImage image(iImage.Width(), iImage.Height(), QImage::Format_RGB32);
  for (int y = 0; y < iImage.Height(); ++y)
    std::copy_n(iImage.Row(y).begin(), iImage.Width(), reinterpret_cast<uint32_t*>(image.scanLine(y)));
  return image.save(QString::fromStdString(iPath), "PNG");
}
