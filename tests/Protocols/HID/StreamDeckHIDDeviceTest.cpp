/*
 * Checks the keypad device classes against a fake HID device: which model the USB IDs give, how
 * key reports are read, and which bytes brightness, reset and key images send. Tests that need a
 * device build a TDeckBed, act through its Device and then compare the result, or what its Fake
 * recorded as output reports (Writes) or feature reports. The paging functions are also tested
 * alone, with a collecting sink in place of a device. The fake keeps what it was sent, so table
 * cases get a bed of their own and one case's reports do not count in the next.
 */
#include "Protocols/HID/StreamDeckHIDDevice.h"

#include "Fixtures/FakeHIDDevice.h"
#include "Fixtures/KeyImageDecoder.h"
#include "Fixtures/StreamDeckUploads.h"
#include "Protocols/HID/StreamDeckImagePages.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using TStates = std::vector<bool>;

constexpr uint16_t V1 = 0x0060, V2 = 0x006D, Mini = 0x0063, XL = 0x006C;

// One fake keypad of a product, opened as its model's device class.
struct TDeckBed {
  // The order of the members matters: Fake is made from Library in the initializer list, and
  // Device, declared last, is destroyed first, while the fake library still exists.
  FakeHIDLibrary Library;
  std::shared_ptr<FakeHIDDevice> Fake;
  std::unique_ptr<TBaseStreamDeckHIDDevice> Device;

  // Adds the fake before the device is created, under the same path that CreateByPath is then
  // given.
  explicit TDeckBed(uint16_t iProductID) : Fake(Library.AddDevice(HIDDeviceInfo("/dev/hidraw4", StreamDeckVendorID, iProductID)))
  {
    std::unique_ptr<THIDDevice> device =
        StreamDeckDeviceClass(StreamDeckModelOf(StreamDeckVendorID, iProductID)).CreateByPath("/dev/hidraw4");
    Device.reset(dynamic_cast<TBaseStreamDeckHIDDevice*>(device.release()));
  }
};

// Gives iHead followed by zeros up to iSize bytes. iHead must not be longer than iSize, because
// std::copy does not check the room in the target.
TBytes Bytes(std::initializer_list<uint8_t> iHead, size_t iSize)
{
  TBytes bytes(iSize);
  std::copy(iHead.begin(), iHead.end(), bytes.begin());
  return bytes;
}

// Test data in which a misplaced page shows up. The values run from 1 to 251, so no data byte
// looks like the zero padding, and the period 251 does not divide the page lengths used: the
// second Mini page starts at 1008, where 1008 % 251 + 1 = 5, not at 1 again.
TBytes Numbered(size_t iSize)
{
  TBytes bytes(iSize);
  for (size_t i = 0; i < iSize; ++i)
    bytes[i] = static_cast<uint8_t>(i % 251 + 1);
  return bytes;
}

}  // namespace

TEST(StreamDeckHIDDeviceTest, TheUSBIDsGiveTheModelItsKeysAndItsImageSize)
{
  struct TCase {
    int32_t VendorID, ProductID;
    TStreamDeckModel Model;
    int Keys, ImageSize;
  };
  // The last three cases are an unlisted product, a foreign vendor with a known product, and
  // 0x10FD9, which would become the valid 0x0FD9 if the ID were cut to 16 bits. The IDs must
  // therefore be compared at their full width.
  for (const TCase& c : {TCase{0x0FD9, 0x0060, TStreamDeckModel::sdmV1, 15, 72},
                         TCase{0x0FD9, 0x006D, TStreamDeckModel::sdmV2, 15, 72},
                         TCase{0x0FD9, 0x0063, TStreamDeckModel::sdmMini, 6, 80},
                         TCase{0x0FD9, 0x006C, TStreamDeckModel::sdmXL, 32, 96},
                         TCase{0x0FD9, 0x0080, TStreamDeckModel::sdmUnknown, 0, 0},
                         TCase{0x07C0, 0x0060, TStreamDeckModel::sdmUnknown, 0, 0},
                         TCase{0x10FD9, 0x0060, TStreamDeckModel::sdmUnknown, 0, 0}}) {
    const TStreamDeckModel model = StreamDeckModelOf(c.VendorID, c.ProductID);
    EXPECT_EQ(model, c.Model) << c.ProductID;
    EXPECT_EQ(StreamDeckKeyCount(model), c.Keys) << c.ProductID;
    if (model == TStreamDeckModel::sdmUnknown) {
      // An unknown model has no device class to open, so the case ends here, before a bed is
      // built.
      EXPECT_THROW(StreamDeckDeviceClass(model), std::logic_error);
      continue;
    }
    TDeckBed bed(static_cast<uint16_t>(c.ProductID));
    ASSERT_TRUE(bed.Device) << c.ProductID;
    EXPECT_EQ(bed.Device->GetKeyCount(), c.Keys);
    EXPECT_EQ(bed.Device->GetImageSize(), c.ImageSize);
    const TKeyImage image = bed.Device->PrepareImage();
    EXPECT_EQ(image.Width(), c.ImageSize);
    EXPECT_EQ(image.Height(), c.ImageSize);
  }
}

// A report needs its header plus one byte a key: 1 + 15 = 16 bytes for V1, 1 + 6 = 7 for Mini, 4 +
// 32 = 36 for XL and 4 + 15 = 19 for V2. Cases one byte below the limit are refused.
TEST(StreamDeckHIDDeviceTest, AKeyReportGivesOneStateAKeyWhereOnlyTheValueOneMeansDown)
{
  struct TCase {
    uint16_t ProductID;
    TBytes Report;
    std::optional<TStates> States;
  };
  TStates v1(15), xl(32);
  v1[0] = v1[14] = true;
  xl[31] = true;
  const TCase cases[] = {
    {V1, {0x01, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, v1},
    // Bytes after the keys are not looked at.
    {V1, {0x01, 1, 2, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1}, v1},
    {V1, {0x01, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, std::nullopt},
    {Mini, {0x01, 0, 2, 0, 0, 0, 1}, TStates{false, false, false, false, false, true}},
    {Mini, {0x01, 0, 0, 0, 0, 0}, std::nullopt},
    // The second generation's three header bytes come first.
    {XL, [] { TBytes r(36); r[0] = 0x01; r[1] = 1; r[2] = 1; r[3] = 1; r[35] = 1; return r; }(), xl},
    {XL, TBytes(35, 1), std::nullopt},
    {V2, {0x01, 0, 0, 0, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2}, TStates(15)},
    {V2, {0x01}, std::nullopt},
  };
  for (const TCase& c : cases) {
    TDeckBed bed(c.ProductID);
    // Starts with a stale entry, to show that a good report replaces the old states and a refused
    // one leaves the vector empty.
    TStates states{true};
    EXPECT_EQ(bed.Device->TryParseKeyReport(c.Report, states), c.States.has_value()) << c.ProductID;
    EXPECT_EQ(states, c.States.value_or(TStates{})) << c.ProductID;
  }
}

// For V1 the index is row * 5 + 4 - column: key 6 is in row 1, column 1, and gives 5 + 4 - 1 = 8.
// The same formula undoes itself, since 8 gives 6 again. V2 and Mini keep the key as it is.
TEST(StreamDeckHIDDeviceTest, TheV1ReportMirrorsEachRowOfFiveKeys)
{
  struct TCase {
    uint16_t ProductID;
    std::vector<int> Indexes;  // of keys 0, 1, ...
  };
  for (const TCase& c : {TCase{V1, {4, 3, 2, 1, 0, 9, 8, 7, 6, 5, 14, 13, 12, 11, 10}},
                         TCase{V2, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}},
                         TCase{Mini, {0, 1, 2, 3, 4, 5}}}) {
    TDeckBed bed(c.ProductID);
    std::vector<int> indexes;
    for (int key = 0; key < bed.Device->GetKeyCount(); ++key)
      indexes.push_back(bed.Device->TranslateKey(static_cast<uint8_t>(key)));
    EXPECT_EQ(indexes, c.Indexes) << c.ProductID;
  }
}

TEST(StreamDeckHIDDeviceTest, BrightnessAndResetAreTheGenerationsFeatureReports)
{
  struct TCase {
    uint16_t ProductID;
    std::vector<TBytes> Reports;  // brightness 150, brightness 37, reset
  };
  // Brightness is a percentage, so 150 is expected as 100, while 37 passes unchanged. The reports
  // have a fixed length, 17 bytes here and 32 for the second generation, with zeros after the
  // values.
  const TBytes gen1[] = {Bytes({0x05, 0x55, 0xAA, 0xD1, 0x01, 100}, 17), Bytes({0x05, 0x55, 0xAA, 0xD1, 0x01, 37}, 17),
                         Bytes({0x0B, 0x63}, 17)};
  const TBytes gen2[] = {Bytes({0x03, 0x08, 100}, 32), Bytes({0x03, 0x08, 37}, 32), Bytes({0x03, 0x02}, 32)};
  for (const TCase& c : {TCase{V1, {std::begin(gen1), std::end(gen1)}}, TCase{Mini, {std::begin(gen1), std::end(gen1)}},
                         TCase{V2, {std::begin(gen2), std::end(gen2)}}, TCase{XL, {std::begin(gen2), std::end(gen2)}}}) {
    TDeckBed bed(c.ProductID);
    bed.Device->SetBrightness(150);
    bed.Device->SetBrightness(37);
    bed.Device->Reset();
    EXPECT_EQ(bed.Fake->FeatureReports(), c.Reports) << c.ProductID;
    // Both commands must go out as feature reports; an output report would land among the image
    // pages.
    EXPECT_TRUE(bed.Fake->Writes().empty());
  }
}

TEST(StreamDeckImagePagesTest, AnImageIsCutIntoFullPagesEachInAWholeReportBehindItsHeader)
{
  struct TPage {
    TBytes Header;
    size_t Length;
  };
  struct TCase {
    const char* Name;
    size_t ImageLength;
    // Binds the key, here 3, and the model's paging to one signature, so that the loop below can
    // treat both generations alike.
    std::function<void(std::span<const uint8_t>, const TImageReportSink&)> Send;
    size_t ReportSize;
    std::vector<TPage> Pages;
  };
  const auto v1 = [](std::span<const uint8_t> iImage, const TImageReportSink& iSink) {
    // The arguments after the image are the report size, the image bytes in a page, the number of
    // the first page and the sink. V1 splits the image in half and counts from 1; Mini fills 1024
    // - 16 = 1008 bytes a page and counts from 0.
    SendGen1ImagePages(3, iImage, 8191, iImage.size() / 2, 1, iSink);
  };
  const auto mini = [](std::span<const uint8_t> iImage, const TImageReportSink& iSink) {
    SendGen1ImagePages(3, iImage, 1024, 1008, 0, iSink);
  };
  const auto gen2 = [](std::span<const uint8_t> iImage, const TImageReportSink& iSink) { SendGen2ImagePages(3, iImage, iSink); };
  // In the 16-byte header, byte 2 is the page number, byte 4 is 1 on the last page and byte 5 is
  // the key plus one, so key 3 gives 4. In the 8-byte header, byte 2 is the key itself, byte 3
  // marks the last page, and bytes 4 and 6 start the page's length and number, low byte first:
  // 0xF8, 0x03 is 1016. The lengths 1016 and 1017 test the border: a full page is followed by no
  // empty one, and one byte more needs a second page.
  const TCase cases[] = {
    {"V1 even", 15606, v1, 8191,
     {{Bytes({0x02, 0x01, 1, 0, 0, 4}, 16), 7803}, {Bytes({0x02, 0x01, 2, 0, 1, 4}, 16), 7803}}},
    {"V1 odd", 15, v1, 8191,
     {{Bytes({0x02, 0x01, 1, 0, 0, 4}, 16), 7}, {Bytes({0x02, 0x01, 2, 0, 0, 4}, 16), 7},
      {Bytes({0x02, 0x01, 3, 0, 1, 4}, 16), 1}}},
    {"Mini", 2020, mini, 1024,
     {{Bytes({0x02, 0x01, 0, 0, 0, 4}, 16), 1008}, {Bytes({0x02, 0x01, 1, 0, 0, 4}, 16), 1008},
      {Bytes({0x02, 0x01, 2, 0, 1, 4}, 16), 4}}},
    {"Gen2 2040", 2040, gen2, 1024,
     {{{0x02, 0x07, 3, 0, 0xF8, 0x03, 0, 0}, 1016}, {{0x02, 0x07, 3, 0, 0xF8, 0x03, 1, 0}, 1016},
      {{0x02, 0x07, 3, 1, 0x08, 0x00, 2, 0}, 8}}},
    {"Gen2 1016", 1016, gen2, 1024, {{{0x02, 0x07, 3, 1, 0xF8, 0x03, 0, 0}, 1016}}},
    {"Gen2 1017", 1017, gen2, 1024,
     {{{0x02, 0x07, 3, 0, 0xF8, 0x03, 0, 0}, 1016}, {{0x02, 0x07, 3, 1, 0x01, 0x00, 1, 0}, 1}}},
  };
  for (const TCase& c : cases) {
    const TBytes image = Numbered(c.ImageLength);
    std::vector<TBytes> reports;
    // A span owns nothing, so each report is copied to be compared after the call.
    c.Send(image, [&](std::span<const uint8_t> iReport) { reports.emplace_back(iReport.begin(), iReport.end()); });
    ASSERT_EQ(reports.size(), c.Pages.size()) << c.Name;
    size_t start = 0;
    for (size_t n = 0; n < reports.size(); ++n) {
      const TBytes& report = reports[n];
      const TPage& page = c.Pages[n];
      // Must stop the test on a wrong size, because the iterators below are moved without a check.
      ASSERT_EQ(report.size(), c.ReportSize) << c.Name;
      EXPECT_EQ(TBytes(report.begin(), report.begin() + page.Header.size()), page.Header) << c.Name << " page " << n;
      const auto bytes = report.begin() + page.Header.size();
      EXPECT_EQ(TBytes(bytes, bytes + page.Length), TBytes(image.begin() + start, image.begin() + start + page.Length))
          << c.Name << " page " << n;
      // What is left behind the data must be zeros: 8191 - 16 - 7803 = 372 bytes in a V1 page.
      EXPECT_EQ(TBytes(bytes + page.Length, report.end()), TBytes(report.end() - bytes - page.Length)) << c.Name;
      start += page.Length;
    }
  }
}

TEST(StreamDeckHIDDeviceTest, AKeyImageGoesTurnedAndEncodedInTheModelsFormat)
{
  struct TCase {
    uint16_t ProductID;
    size_t Reports;
    size_t ReportSize;
    bool JPEG;
    bool Transposed;
  };
  // An uncompressed file has a known size: 54 + 80 * 80 * 3 = 19254 bytes for Mini, which makes 20
  // pages of up to 1008. A JPEG's size depends on the encoder, so 0 leaves the number of reports
  // unchecked.
  for (const TCase& c : {TCase{V1, 2, 8191, false, false}, TCase{Mini, 20, 1024, false, true},
                         TCase{V2, 0, 1024, true, false}, TCase{XL, 0, 1024, true, false}}) {
    TDeckBed bed(c.ProductID);
    const int size = bed.Device->GetImageSize();
    // Red above a blue band at the bottom, with a white block at the top right.
    TKeyImage image = bed.Device->PrepareImage();
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x)
        image.SetPixel(x, y, y >= size * 3 / 4 ? 0xFF0000FF : x >= size * 3 / 4 && y < size / 4 ? 0xFFFFFFFF : 0xFFFF0000);
    const TKeyImage given = image;
    // The last key, so that an index off by one or a key mirrored in its row would show.
    const uint8_t key = static_cast<uint8_t>(bed.Device->GetKeyCount() - 1);
    ASSERT_TRUE(bed.Device->SetImage(key, image));
    // SetImage must turn a copy: half a turn in place would bring the blue of the bottom corner
    // here.
    EXPECT_EQ(image.Row(0)[0], given.Row(0)[0]);

    const std::vector<TBytes> reports = bed.Fake->Writes();
    if (c.Reports != 0) {
      EXPECT_EQ(reports.size(), c.Reports) << c.ProductID;
    }
    for (const TBytes& report : reports) {
      EXPECT_EQ(report.size(), c.ReportSize);
      EXPECT_EQ(c.JPEG ? report[2] : report[5] - 1, key) << c.ProductID;
    }
    const std::vector<TKeyUpload> uploads = KeyUploads(c.ProductID, reports);
    ASSERT_EQ(uploads.size(), 1u) << c.ProductID;
    const TBytes& file = uploads[0].File;
    bool baseline = false;
    int components = 0;
    const std::optional<TKeyImage> sent = c.JPEG ? DecodeJPEG(file, &baseline, &components) : DecodeBMP(file);
    ASSERT_TRUE(sent) << c.ProductID;
    if (c.JPEG) {
      EXPECT_TRUE(baseline);
      EXPECT_EQ(components, 3);
    } else {
      // Rows of 72 * 3 = 216 and 80 * 3 = 240 bytes are multiples of four already, so the BMP has
      // no row padding to count.
      EXPECT_EQ(file.size(), 54u + size_t(size) * size * 3);
    }
    ASSERT_EQ(sent->Width(), size);
    ASSERT_EQ(sent->Height(), size);
    // Where the source's pixels went: half a turn, or (Mini) mirrored at the diagonal.
    const auto at = [&](int iX, int iY) {
      return c.Transposed ? sent->Pixel(iY, iX) : sent->Pixel(size - 1 - iX, size - 1 - iY);
    };
    // JPEG loses some colour accuracy, whereas a BMP must match exactly.
    const int tolerance = c.JPEG ? 24 : 0;
    for (const auto& [x, y] : {std::pair{2, 2}, std::pair{size - 3, 2}, std::pair{2, size - 3}, std::pair{size / 2, size / 2}})
      EXPECT_TRUE(SameColor(at(x, y), given.Pixel(x, y), tolerance))
          << c.ProductID << " at " << x << "," << y << ": " << std::hex << at(x, y);
  }
}

TEST(StreamDeckHIDDeviceTest, TheOriginalsBMPHeaderIsTheWindowsFormOf24BitsBottomUp)
{
  TDeckBed bed(V1);
  ASSERT_TRUE(bed.Device->SetImage(0, bed.Device->PrepareImage()));
  const TBytes first = bed.Fake->Writes().at(0);
  // Skips the 16 bytes of the page header; the file header of 14 bytes and the info header of 40
  // make the 54.
  const TBytes header(first.begin() + 16, first.begin() + 16 + 54);
  // Numbers are stored low byte first: 0xF6, 0x3C is 0x3CF6 = 15606, and 0xC0, 0x3C is 15552 = 72
  // * 72 * 3, the pixel bytes alone. The positive height is what says bottom-up.
  EXPECT_EQ(header, (TBytes{'B', 'M', 0xF6, 0x3C, 0, 0, 0, 0, 0, 0, 0x36, 0, 0, 0,  // 15606 bytes, pixels at 54
                            0x28, 0, 0, 0, 0x48, 0, 0, 0, 0x48, 0, 0, 0, 1, 0, 24, 0,  // 72 x 72, 24 bits
                            0, 0, 0, 0, 0xC0, 0x3C, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(StreamDeckHIDDeviceTest, AKeyBeyondTheModelsKeysIsRefusedAndNothingIsSent)
{
  // The first index past the end for three models, and the largest value the parameter can hold
  // for V2.
  for (const auto& [productID, key] : {std::pair{V1, 15}, std::pair{Mini, 6}, std::pair{XL, 32}, std::pair{V2, 255}}) {
    TDeckBed bed(productID);
    EXPECT_FALSE(bed.Device->SetImage(static_cast<uint8_t>(key), bed.Device->PrepareImage())) << productID;
    EXPECT_TRUE(bed.Fake->Writes().empty()) << productID;
  }
}

TEST(StreamDeckHIDDeviceTest, ThePagesOfTwoImagesUploadedAtOnceDoNotInterleave)
{
  // Mini needs 20 reports an image, which gives the two threads many chances to get between each
  // other's pages.
  TDeckBed bed(Mini);
  const TKeyImage image = bed.Device->PrepareImage();
  std::thread other([&] {
    for (int n = 0; n < 5; ++n)
      bed.Device->SetImage(1, image);
  });
  for (int n = 0; n < 5; ++n)
    bed.Device->SetImage(2, image);
  // Both threads must be done before the writes are read and counted: 2 threads * 5 images * 20
  // pages = 200.
  other.join();
  const std::vector<TBytes> reports = bed.Fake->Writes();
  ASSERT_EQ(reports.size(), 200u);
  for (size_t n = 0; n < reports.size(); n += 20)
    for (size_t page = 0; page < 20; ++page) {
      EXPECT_EQ(reports[n + page][2], page);
      // Which thread comes first is open, so a group of 20 is only compared with the key of its
      // own first page.
      EXPECT_EQ(reports[n + page][5], reports[n][5]);
    }
}
