/*
 * Joins the pages of output reports into image files, then decodes a file and undoes the turn made
 * for the keypad. Two report layouts exist: one has an 8-byte header with the page's length in it,
 * the other a 16-byte header, where the file's length is taken from the BMP data in the first
 * page.
 */
#include "Fixtures/StreamDeckUploads.h"

#include <algorithm>

#include "Fixtures/KeyImageDecoder.h"

namespace {

bool IsSecondGeneration(uint16_t iProductID) { return iProductID == 0x006D || iProductID == 0x006C; }

}  // namespace

std::vector<TKeyUpload> KeyUploads(uint16_t iProductID, const std::vector<TBytes>& iReports)
{
  const bool gen2 = IsSecondGeneration(iProductID);
  std::vector<TKeyUpload> uploads;
  TKeyUpload current;
  size_t length = 0;  // of a BMP file, from its header
  for (const TBytes& report : iReports) {
    if (report.size() < 16)
      continue;
    // The key is taken from an upload's first page; the 16-byte layout counts keys from 1, hence
    // the subtraction.
    if (current.Reports == 0)
      current.Key = gen2 ? report[2] : report[5] - 1;
    ++current.Reports;
    bool last = false;
    if (gen2) {
      // The length is little-endian, F8 03 being 1016, and is capped at what follows the header.
      const size_t page = std::min<size_t>(report[4] | report[5] << 8, report.size() - 8);
      current.File.insert(current.File.end(), report.begin() + 8, report.begin() + 8 + static_cast<ptrdiff_t>(page));
      last = report[3] == 1;
    } else {
      if (current.Reports == 1)
        length = report[18] | report[19] << 8 | report[20] << 16;
      // The original sends its file in two halves (and an odd last byte), the Mini in 1008-byte pages.
      const size_t page = std::min({iProductID == 0x0060 ? std::max<size_t>(length / 2, 1) : size_t(1008),
                                    length - std::min(length, current.File.size()), report.size() - 16});
      // The page is capped by what the file still lacks, which cuts off the padding: 2500 bytes in
      // pages of 1008 come as 1008, 1008 and 484.
      current.File.insert(current.File.end(), report.begin() + 16, report.begin() + 16 + static_cast<ptrdiff_t>(page));
      last = report[4] == 1;
    }
    if (last) {
      uploads.push_back(std::move(current));
      current = TKeyUpload();
    }
  }
  return uploads;
}

std::optional<TKeyImage> PresentedPicture(uint16_t iProductID, const TKeyUpload& iUpload)
{
  if (IsSecondGeneration(iProductID)) {
    const std::optional<TKeyImage> sent = DecodeJPEG(iUpload.File);
    return sent ? std::optional(sent->Rotated180()) : std::nullopt;
  }
  const std::optional<TKeyImage> sent = DecodeBMP(iUpload.File);
  if (!sent)
    return std::nullopt;
  // Transposing and turning by 180 degrees each undo themselves, so applying the same step again
  // gives the upright picture.
  return iProductID == 0x0063 ? sent->Transposed() : sent->Rotated180();
}
