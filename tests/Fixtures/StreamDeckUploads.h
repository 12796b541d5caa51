#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "Fixtures/FakeHIDDevice.h"
#include "Protocols/HID/KeyImage.h"

// Reads the key pictures back out of the output reports a fake Stream Deck of a product was sent.

struct TKeyUpload {
  int Key = -1;  // from 0
  TBytes File;   // the BMP or JPEG file the pages carried
  size_t Reports = 0;
};

// The uploads in the order their last pages were sent; reports of an upload that never ended are
// left out.
std::vector<TKeyUpload> KeyUploads(uint16_t iProductID, const std::vector<TBytes>& iReports);
// The picture of an upload as the connection drew it: decoded and turned back into the orientation
// the keypad turned it from. Nothing when the file cannot be read.
std::optional<TKeyImage> PresentedPicture(uint16_t iProductID, const TKeyUpload& iUpload);
