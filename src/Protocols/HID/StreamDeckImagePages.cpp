/*
 * Splits an encoded key image into output reports and hands them one by one to the caller's sink.
 * ForEachPage does the cutting for both generations; each sender adds its own header and payload.
 * One buffer serves all pages of an image, so a sink must finish with a report before it returns.
 */
#include "Protocols/HID/StreamDeckImagePages.h"

#include <algorithm>
#include <vector>

namespace {

constexpr size_t Gen1HeaderSize = 16;
constexpr size_t Gen2ReportSize = 1024;
constexpr size_t Gen2HeaderSize = 8;

// Cuts the image into pages of up to iPageLength bytes and calls iSend(page, number from 0, last).
template <class TSendPage>
void ForEachPage(std::span<const uint8_t> iImage, size_t iPageLength, TSendPage iSendPage)
{
  // A page length of 0 would never advance the loop. It can occur when a caller halves an image of
  // one byte.
  iPageLength = std::max<size_t>(iPageLength, 1);
  // An empty image yields no page. With 1016 bytes to a page, 2500 bytes give pages of 1016, 1016
  // and 468, the third marked as last.
  for (size_t start = 0, page = 0; start < iImage.size(); start += iPageLength, ++page) {
    const std::span<const uint8_t> bytes = iImage.subspan(start, std::min(iPageLength, iImage.size() - start));
    iSendPage(bytes, page, start + bytes.size() == iImage.size());
  }
}

}  // namespace

void SendGen1ImagePages(uint8_t iKey, std::span<const uint8_t> iImage, size_t iReportSize, size_t iPageLength,
                        int iFirstPageNumber, const TImageReportSink& iSend)
{
  // Also keeps the unsigned subtraction below from wrapping round.
  if (iReportSize <= Gen1HeaderSize)
    return;
  std::vector<uint8_t> report(iReportSize);
  ForEachPage(iImage, std::min(iPageLength, iReportSize - Gen1HeaderSize),
              [&](std::span<const uint8_t> iPage, size_t iNumber, bool iLast) {
                // Clears what the previous page left behind, which matters when the last page is
                // shorter.
                std::fill(report.begin(), report.end(), 0);
                report[0] = 0x02;
                report[1] = 0x01;
                report[2] = static_cast<uint8_t>(iFirstPageNumber + static_cast<int>(iNumber));
                report[4] = iLast ? 1 : 0;
                report[5] = static_cast<uint8_t>(iKey + 1);
                std::copy(iPage.begin(), iPage.end(), report.begin() + Gen1HeaderSize);
                iSend(report);
              });
}

void SendGen2ImagePages(uint8_t iKey, std::span<const uint8_t> iImage, const TImageReportSink& iSend)
{
  std::vector<uint8_t> report(Gen2ReportSize);
  ForEachPage(iImage, Gen2ReportSize - Gen2HeaderSize, [&](std::span<const uint8_t> iPage, size_t iNumber, bool iLast) {
    std::fill(report.begin(), report.end(), 0);
    report[0] = 0x02;
    report[1] = 0x07;
    report[2] = iKey;
    report[3] = iLast ? 1 : 0;
    // Low byte first: a full page of 1016 bytes, 0x03F8, is sent as F8 03.
    report[4] = static_cast<uint8_t>(iPage.size());
    report[5] = static_cast<uint8_t>(iPage.size() >> 8);
    report[6] = static_cast<uint8_t>(iNumber);
    report[7] = static_cast<uint8_t>(iNumber >> 8);
    std::copy(iPage.begin(), iPage.end(), report.begin() + Gen2HeaderSize);
    iSend(report);
  });
}
