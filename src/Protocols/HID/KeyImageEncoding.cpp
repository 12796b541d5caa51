#include "Protocols/HID/KeyImageEncoding.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include <jpeglib.h>

namespace {

void PutLE16(std::vector<uint8_t>& ioBytes, uint32_t iValue)
{
  ioBytes.push_back(static_cast<uint8_t>(iValue));
  ioBytes.push_back(static_cast<uint8_t>(iValue >> 8));
}

void PutLE32(std::vector<uint8_t>& ioBytes, uint32_t iValue)
{
  PutLE16(ioBytes, iValue & 0xFFFF);
  PutLE16(ioBytes, iValue >> 16);
}

}  // namespace

std::vector<uint8_t> EncodeBMP(const TKeyImage& iImage)
{
  constexpr uint32_t FileHeaderSize = 14, InfoHeaderSize = 40;
  const uint32_t stride = (static_cast<uint32_t>(iImage.Width()) * 3 + 3) & ~3u;
  const uint32_t pixelBytes = stride * static_cast<uint32_t>(iImage.Height());
  std::vector<uint8_t> file;
  file.reserve(FileHeaderSize + InfoHeaderSize + pixelBytes);

  file.push_back('B');
  file.push_back('M');
  PutLE32(file, FileHeaderSize + InfoHeaderSize + pixelBytes);  // file size
  PutLE32(file, 0);                                             // reserved
  PutLE32(file, FileHeaderSize + InfoHeaderSize);               // offset of the pixels

  PutLE32(file, InfoHeaderSize);
  PutLE32(file, static_cast<uint32_t>(iImage.Width()));
  PutLE32(file, static_cast<uint32_t>(iImage.Height()));  // positive: rows bottom-up
  PutLE16(file, 1);                                       // planes
  PutLE16(file, 24);                                      // bits per pixel
  PutLE32(file, 0);                                       // uncompressed (BI_RGB)
  PutLE32(file, pixelBytes);
  PutLE32(file, 0);  // pixels per metre, horizontal and vertical: not given
  PutLE32(file, 0);
  PutLE32(file, 0);  // palette colours used and important: none
  PutLE32(file, 0);

  file.resize(file.size() + pixelBytes);
  uint8_t* out = file.data() + FileHeaderSize + InfoHeaderSize;
  for (int y = iImage.Height() - 1; y >= 0; --y, out += stride) {
    uint8_t* pixelOut = out;
    for (const uint32_t pixel : iImage.Row(y)) {
      *pixelOut++ = static_cast<uint8_t>(pixel);
      *pixelOut++ = static_cast<uint8_t>(pixel >> 8);
      *pixelOut++ = static_cast<uint8_t>(pixel >> 16);
    }
  }
  return file;
}

namespace {

// libjpeg reports an error by calling error_exit, which must not return: it jumps back to the
// encoder's set-up point, past no C++ object that needs destroying.
struct TJPEGErrorManager {
  jpeg_error_mgr Manager;
  std::jmp_buf Return;
  char Message[JMSG_LENGTH_MAX];
};

[[noreturn]] void ExitOnJPEGError(j_common_ptr iInfo)
{
  auto* errors = reinterpret_cast<TJPEGErrorManager*>(iInfo->err);
  errors->Manager.format_message(iInfo, errors->Message);
  std::longjmp(errors->Return, 1);
}

// Encodes into a buffer that libjpeg allocates with malloc (*oData, *oSize); false with the reason in
// oErrors.Message when it fails. Holds no C++ object, so that a jump out of libjpeg skips no destructor.
bool CompressJPEG(const TKeyImage& iImage, int iQuality, TJPEGErrorManager& oErrors, unsigned char** oData,
                  unsigned long* oSize)
{
  jpeg_compress_struct info;
  info.err = jpeg_std_error(&oErrors.Manager);
  oErrors.Manager.error_exit = ExitOnJPEGError;
  if (setjmp(oErrors.Return)) {
    jpeg_destroy_compress(&info);
    return false;
  }
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, oData, oSize);
  info.image_width = static_cast<JDIMENSION>(iImage.Width());
  info.image_height = static_cast<JDIMENSION>(iImage.Height());
  // 0xAARRGGBB pixels lie in memory as blue, green, red, unused.
  info.input_components = 4;
  info.in_color_space = JCS_EXT_BGRX;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, iQuality, TRUE);  // baseline tables
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(
        reinterpret_cast<const JSAMPLE*>(iImage.Row(static_cast<int>(info.next_scanline)).data()));
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return true;
}

}  // namespace

std::vector<uint8_t> EncodeJPEG(const TKeyImage& iImage, int iQuality)
{
  if (iImage.Width() == 0 || iImage.Height() == 0)
    throw std::runtime_error("JPEG: empty image");
  TJPEGErrorManager errors{};
  unsigned char* data = nullptr;
  unsigned long size = 0;
  const bool encoded = CompressJPEG(iImage, iQuality, errors, &data, &size);
  std::vector<uint8_t> file;
  if (encoded && data)
    file.assign(data, data + size);
  std::free(data);
  if (!encoded)
    throw std::runtime_error(std::string("JPEG: ") + errors.Message);
  return file;
}
