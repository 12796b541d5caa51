#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "Protocols/HID/KeyImage.h"

// Reads back the key pictures a keypad is sent, so that tests look at them as pictures.

// The pixels of a BMP file of 24 bits per pixel, uncompressed, rows bottom-up, with a 40-byte
// information header; nothing for any other file.
std::optional<TKeyImage> DecodeBMP(std::span<const uint8_t> iFile);
// The pixels of a JPEG file, through libjpeg; nothing when it cannot be read. oBaseline tells whether
// the file is baseline (SOF0), oComponents how many colour components it holds.
std::optional<TKeyImage> DecodeJPEG(std::span<const uint8_t> iFile, bool* oBaseline = nullptr, int* oComponents = nullptr);

// Whether two pixels differ by at most iTolerance in each of red, green and blue.
bool SameColor(uint32_t a, uint32_t b, int iTolerance);
// The picture as a PNG file at the path (for a person to look at); false when it cannot be written.
bool SaveAsPNG(const TKeyImage& iImage, const std::string& iPath);
