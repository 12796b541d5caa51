#pragma once

#include <cstdint>
#include <vector>

#include "Protocols/HID/KeyImage.h"

// The file forms in which keypads take their key pictures.

// A Windows BMP file: the 14-byte file header, the 40-byte information header, then the pixels
// uncompressed at 24 bits (blue, green, red), rows bottom-up, each padded to a multiple of 4 bytes.
std::vector<uint8_t> EncodeBMP(const TKeyImage& iImage);

// A baseline (not progressive) colour JPEG file of the quality (1..100), through libjpeg. Fails with
// std::runtime_error when libjpeg reports an error.
std::vector<uint8_t> EncodeJPEG(const TKeyImage& iImage, int iQuality);
