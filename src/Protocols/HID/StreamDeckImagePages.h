#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

// How a Stream Deck takes one encoded key image: cut in order from its start into pages, each sent
// as one output report of the model's report size, zero-filled, with a header before the page's
// bytes. Every page but the last is full; the whole report is sent also for a short last page.

using TImageReportSink = std::function<void(std::span<const uint8_t> iReport)>;

// The first generation: header 02 01, page number, 00, last-page flag, key + 1, then zeros to byte
// 16 where the page begins. iPageLength bytes to a page (at most what a report holds after the
// header); pages are numbered from iFirstPageNumber.
void SendGen1ImagePages(uint8_t iKey, std::span<const uint8_t> iImage, size_t iReportSize, size_t iPageLength,
                        int iFirstPageNumber, const TImageReportSink& iSend);

// The second generation, reports of 1024 bytes: header 02 07, key (from 0), last-page flag, page
// length and page number (from 0) as 16-bit little-endian numbers; up to 1016 bytes from byte 8.
void SendGen2ImagePages(uint8_t iKey, std::span<const uint8_t> iImage, const TImageReportSink& iSend);
