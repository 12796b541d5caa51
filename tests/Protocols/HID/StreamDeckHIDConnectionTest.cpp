/*
 * Runs the Stream Deck connection against a fake keypad and checks its parameters, the pictures it
 * draws, the brightness and reset reports it sends and the key changes it publishes. A bed starts
 * the connection for one model; a test then sends requests or queues input reports, and decodes
 * the recorded writes back into pictures to judge colours and text. Set requests are carried out
 * asynchronously but in order, so Settle sends one more as a marker and waits for its echo before
 * results are read.
 */
#include "Protocols/HID/StreamDeckHIDConnection.h"

#include "Classes/FakeConnection.h"
#include "Classes/Tools.h"
#include "Fixtures/FakeHIDDevice.h"
#include "Fixtures/KeyImageDecoder.h"
#include "Fixtures/OffscreenGuiApplication.h"
#include "Fixtures/StreamDeckUploads.h"
#include "Protocols/BuiltinConnectionTypes.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

// V1 and Mini take feature reports of 17 bytes and give colours back exactly; V2 and XL take 32
// bytes and need a colour tolerance.
constexpr uint16_t V1 = 0x0060, V2 = 0x006D, Mini = 0x0063, XL = 0x006C;
// Alpha is in the highest byte, followed by red, green and blue.
constexpr uint32_t Black = 0xFF000000, Grey = 0xFF808080, Green = 0xFF00FF00, Red = 0xFFFF0000;

std::string Dump(const TBytes& iBytes)
{
  std::string dump;
  AppendHexBytes(iBytes, 0, -1, dump);
  return dump;
}

// What a key picture shows: its background, and where the pixels of another colour (the text) lie.
struct TPictureLook {
  uint32_t Background = 0;
  int Inked = 0;      // pixels far from the background
  int TextColored = 0;  // of them, those near the text colour
  double CentreX = 0, CentreY = 0;  // of the inked pixels' bounding box
};

// Judges a picture without knowing its font: a pixel unlike the background is ink, the box around
// the ink gives the position, and the share of ink near iText tells whether the text has the
// expected colour.
TPictureLook Look(const TKeyImage& iPicture, uint32_t iText, int iTolerance)
{
  TPictureLook look;
  // Sampled beside the corner, so this holds as long as the text keeps away from it.
  look.Background = iPicture.Pixel(1, 1);
  // The box starts inside out, so the first inked pixel sets all four edges. With no ink it stays
  // that way: a width of 72 would give (72 - 1) / 2.0 = 35.5, almost the middle. A centred result
  // therefore means something only together with a check of Inked.
  int left = iPicture.Width(), right = -1, top = iPicture.Height(), bottom = -1;
  for (int y = 0; y < iPicture.Height(); ++y)
    for (int x = 0; x < iPicture.Width(); ++x) {
      const uint32_t pixel = iPicture.Pixel(x, y);
      // The margin of 60 keeps small deviations of the background, such as encoding leaves behind,
      // from counting as ink.
      if (SameColor(pixel, look.Background, 60))
        continue;
      ++look.Inked;
      look.TextColored += SameColor(pixel, iText, iTolerance) ? 1 : 0;
      left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
    }
  // Dividing by 2.0 keeps the half pixel: edges 10 and 15 give 12.5.
  look.CentreX = (left + right) / 2.0;
  look.CentreY = (top + bottom) / 2.0;
  return look;
}

// A running connection to a fake keypad of one product.
struct TStreamDeckBed {
  // Library and ProductID have to stand before Device, whose initialiser uses the library, and
  // Connection after all it works with.
  FakeHIDLibrary Library;
  uint16_t ProductID;
  std::shared_ptr<FakeHIDDevice> Device;
  TConnectionTestBed Bed;
  TStreamDeckHIDConnectionConfigData Config;
  std::unique_ptr<TStreamDeckHIDConnection> Connection;
  int fMarkers = 0;

  explicit TStreamDeckBed(uint16_t iProductID)
    : ProductID(iProductID), Device(Library.AddDevice(HIDDeviceInfo("/dev/hidraw7", StreamDeckVendorID, iProductID)))
  {
    // Qt needs a GUI application to draw text, and the connection draws its keys as soon as it
    // starts.
    EnsureOffscreenGuiApplication();
    Config.ID = "deck-1";
    Config.VendorID = StreamDeckVendorID;
    Config.ProductID = iProductID;
    Connection = std::make_unique<TStreamDeckHIDConnection>(Bed.Context(), Config);
    // The keys are drawn by the time this returns, so a test can read the uploads at once.
    Connection->Start();
  }
  // Also runs when a test has stopped the connection itself, so Stop has to bear a second call.
  ~TStreamDeckBed() { Connection->Stop(); }

  int KeyCount() const { return StreamDeckKeyCount(StreamDeckModelOf(StreamDeckVendorID, ProductID)); }
  // Decodes all writes since the start, so the first picture of each key precedes those drawn on
  // request.
  std::vector<TKeyUpload> Uploads() const { return KeyUploads(ProductID, Device->Writes()); }
  // The picture key N (from 1) showed last.
  TKeyImage Picture(int iKey) const
  {
    // Searched from the end, because a key drawn again has several uploads. Uploads count keys
    // from 0 and parameters from 1, so key 3 is upload key 2.
    const std::vector<TKeyUpload> uploads = Uploads();
    for (auto upload = uploads.rbegin(); upload != uploads.rend(); ++upload)
      if (upload->Key == iKey - 1) {
        std::optional<TKeyImage> picture = PresentedPicture(ProductID, *upload);
        // ASSERT macros work only in functions returning void, so a failure is recorded here and
        // an empty picture returned.
        EXPECT_TRUE(picture) << "key " << iKey;
        return picture.value_or(TKeyImage());
      }
    ADD_FAILURE() << "key " << iKey << " was never drawn";
    return TKeyImage();
  }
  // Asks for a set of "brightness" and waits for its echo: every request asked for before has been
  // carried out then.
  void Settle()
  {
    // The number changes from call to call, so the echo of the previous marker cannot end this
    // wait. The first is "brightness=1"; the hundredth is "brightness=0", after which the numbers
    // repeat.
    const std::string echo = "brightness=" + std::to_string(++fMarkers % 100);
    Bed.RequestSet("deck-1", "brightness", TParameterValue(int64_t(fMarkers % 100)));
    // Each round searches a fresh copy and then waits for one state more than the copy held. An
    // echo that arrives between the two steps is therefore not missed.
    for (;;) {
      const std::vector<TParameterStateChangeMessage> states = Bed.Recorder.States();
      if (std::any_of(states.begin(), states.end(), [&](const TParameterStateChangeMessage& iState) {
            return iState.Parameter + "=" + iState.State.CurrentValue.ToCaption() == echo;
          }))
        return;
      ASSERT_TRUE(Bed.Recorder.WaitForStates(states.size() + 1)) << "no " << echo;
    }
  }
  Strings States()
  {
    Strings states;
    // Left out because Settle adds a brightness echo with each call, which would mix with the
    // states a test compares.
    for (const TParameterStateChangeMessage& message : Bed.Recorder.States())
      if (message.Parameter != "brightness")
        states.push_back(message.Parameter + "=" + message.State.CurrentValue.ToCaption());
    return states;
  }
};

}  // namespace

TEST(StreamDeckHIDConnectionConfigDataTest, IsRegisteredAndTheModelGivesTheKeysParameters)
{
  RegisterBuiltinConnectionTypes();
  const TConnectionTypeInfo type = TConnectionTypeRegistry::GetConnectionTypeInfo("StreamDeckHID");
  EXPECT_EQ(type.Category, "USB");
  EXPECT_EQ(type.Description, "Elgato Stream Deck HID");

  struct TCase {
    int32_t VendorID, ProductID;
    size_t Parameters;
  };
  // One parameter for the brightness and five for each key: 15 keys give 76, 6 keys 31 and 32 keys
  // 161. The last two cases have an unknown product and a foreign vendor, and neither yields even
  // the brightness.
  for (const TCase& c : {TCase{0x0FD9, 0x0060, 76}, TCase{0x0FD9, 0x006D, 76}, TCase{0x0FD9, 0x0063, 31},
                         TCase{0x0FD9, 0x006C, 161}, TCase{0x0FD9, 0x1500, 0}, TCase{0x07C0, 0x0060, 0}}) {
    TStreamDeckHIDConnectionConfigData config;
    config.VendorID = c.VendorID;
    config.ProductID = c.ProductID;
    EXPECT_EQ(config.EnumerateParameters().size(), c.Parameters) << c.ProductID;
  }

  TStreamDeckHIDConnectionConfigData config;
  config.VendorID = 0x0FD9;
  config.ProductID = 0x0060;
  const std::vector<TParameterInfo> parameters = config.EnumerateParameters();
  Strings rows;
  // Seven rows cover the brightness, the whole block of key 1 and the start of key 2, which fixes
  // the order within a key and from key to key.
  for (size_t n = 0; n < 7; ++n) {
    const TParameterInfo& p = parameters[n];
    rows.push_back(p.ID + " | " + p.Caption + " | " + std::string(ParameterValueTypeName(p.ValueDefinition.ValueType)) +
                   (p.Flags.Contains(TParameterFlag::tsCanRead) ? " | read" : "") +
                   (p.Flags.Contains(TParameterFlag::tsCanWrite) ? " | write" : ""));
  }
  // The colour path that a later test sets is not among the declared parameters.
  EXPECT_EQ(rows, (Strings{"brightness | Brightness | Integer | write", "key/1/down | Key 1 Down | Boolean | read",
                           "key/1/press | Key 1 Press | Trigger | read",
                           "key/1/state/off | Key 1 Set State Off | Boolean | write",
                           "key/1/state/on | Key 1 Set State On | Boolean | write",
                           "key/1/state/hot | Key 1 Set State Hot | Boolean | write",
                           "key/2/down | Key 2 Down | Boolean | read"}));
  EXPECT_EQ(parameters.back().ID, "key/15/state/hot");
  // No range is declared, although a value outside 0 to 100 is clamped when it is set.
  EXPECT_FALSE(parameters[0].ValueDefinition.IntegerRangeSet);
}

TEST(StreamDeckHIDConnectionTest, StartingSetsFullBrightnessAndDrawsEveryKeyOffWithItsNumberCentred)
{
  struct TCase {
    uint16_t ProductID;
    TBytes Brightness;
    int Tolerance;  // of the colours after encoding
  };
  // The vectors start out filled with zeros, so the comparison covers the padding behind the bytes
  // copied in.
  TBytes gen1(17), gen2(32);
  // The temporary lives until the end of the statement, long enough for the copy. The percentage
  // ends up in byte 5 here and in byte 2 of the other format.
  std::copy_n(TBytes{0x05, 0x55, 0xAA, 0xD1, 0x01, 100}.begin(), 6, gen1.begin());
  std::copy_n(TBytes{0x03, 0x08, 100}.begin(), 3, gen2.begin());
  for (const TCase& c : {TCase{V1, gen1, 0}, TCase{Mini, gen1, 0}, TCase{V2, gen2, 40}, TCase{XL, gen2, 40}}) {
    TStreamDeckBed bed(c.ProductID);
    // Compared as a whole list, so the start may send this one feature report and no other.
    EXPECT_EQ(bed.Device->FeatureReports(), std::vector<TBytes>{c.Brightness}) << c.ProductID;
    const std::vector<TKeyUpload> uploads = bed.Uploads();
    // One upload for each key and, by the loop below, in ascending order without repeats.
    ASSERT_EQ(uploads.size(), static_cast<size_t>(bed.KeyCount())) << c.ProductID;
    for (size_t n = 0; n < uploads.size(); ++n)
      EXPECT_EQ(uploads[n].Key, static_cast<int>(n));

    // The last key has a two-digit number except on the Mini, so long and short texts are both
    // measured.
    for (int key : {1, bed.KeyCount()}) {
      const TKeyImage picture = bed.Picture(key);
      // The text gets 60 more than the background, since strokes may blend into it at their edges.
      // For the same reason a third of the ink in the text colour is enough below.
      const TPictureLook look = Look(picture, Grey, c.Tolerance + 60);
      EXPECT_TRUE(SameColor(look.Background, Black, c.Tolerance)) << c.ProductID << " key " << key;
      EXPECT_GT(look.Inked, 20) << c.ProductID << " key " << key;
      EXPECT_GT(look.TextColored, look.Inked / 3) << c.ProductID << " key " << key;
      EXPECT_NEAR(look.CentreX, picture.Width() / 2.0, 3) << c.ProductID << " key " << key;
      EXPECT_NEAR(look.CentreY, picture.Height() / 2.0, 6) << c.ProductID << " key " << key;
    }
    // Leaves a picture beside the test program for inspection by eye. The product ID in the name
    // is decimal, 96 for 0x0060, and keeps the models from overwriting each other.
    const std::string path = QCoreApplication::applicationDirPath().toStdString() + "/StreamDeckKey-" +
                             std::to_string(c.ProductID) + ".png";
    EXPECT_TRUE(SaveAsPNG(bed.Picture(bed.KeyCount()), path));
    std::cout << "Stream Deck key picture: " << path << std::endl;
  }
}

TEST(StreamDeckHIDConnectionTest, AStateSetDrawsTheKeyInItsColoursAndIsEchoed)
{
  struct TStep {
    const char* Path;
    bool Value;
    uint32_t Background, Text;
  };
  // The order matters, as each step starts from the picture the one before left. The fourth goes
  // straight from on to hot, and the fifth sets on to false while hot is showing, which still
  // turns the key off.
  const TStep steps[] = {
    {"key/3/state/hot", true, Red, Black},
    {"key/3/state/hot", false, Black, Grey},
    {"key/3/state/on", true, Green, Black},
    {"key/3/state/hot", true, Red, Black},
    // Any state set to false turns the key off, whatever it showed.
    {"key/3/state/on", false, Black, Grey},
    {"key/3/state/off", true, Black, Grey},
  };
  for (uint16_t productID : {V1, XL}) {
    TStreamDeckBed bed(productID);
    const int tolerance = productID == XL ? 40 : 0;
    Strings echoes;
    for (const TStep& step : steps) {
      bed.Bed.RequestSet("deck-1", step.Path, TParameterValue(step.Value));
      // Without this, Picture could still find the drawing of the step before.
      bed.Settle();
      echoes.push_back(std::string(step.Path) + "=" + (step.Value ? "true" : "false"));
      const TPictureLook look = Look(bed.Picture(3), step.Text, tolerance + 60);
      EXPECT_TRUE(SameColor(look.Background, step.Background, tolerance)) << step.Path << " " << step.Value;
      EXPECT_GT(look.TextColored, look.Inked / 3) << step.Path << " " << step.Value;
    }
    // An echo repeats the path and value asked for: setting on to false comes back as that, with
    // no additional message for off.
    EXPECT_EQ(bed.States(), echoes);
    // Only key 3 was drawn again, once a request.
    const std::vector<TKeyUpload> uploads = bed.Uploads();
    // That is 15 + 6 uploads for V1 and 32 + 6 for the XL. The sixth step counts as well, although
    // the key is already off when it comes.
    ASSERT_EQ(uploads.size(), bed.KeyCount() + std::size(steps));
    for (size_t n = bed.KeyCount(); n < uploads.size(); ++n)
      EXPECT_EQ(uploads[n].Key, 2);
  }
}

TEST(StreamDeckHIDConnectionTest, AColourIsKeptAndEchoedInUpperCaseWhileThePictureKeepsTheStateColours)
{
  TStreamDeckBed bed(V1);
  // Turned on first, so that the picture to be kept differs from the one drawn at the start.
  bed.Bed.RequestSet("deck-1", "key/3/state/on", TParameterValue(true));
  bed.Settle();
  // The encoded bytes are kept, so the comparison at the end is exact and needs no colour
  // tolerance.
  const TBytes before = bed.Uploads().back().File;

  bed.Bed.RequestSet("deck-1", "key/3/color", TParameterValue("#a0b1c2"));
  bed.Settle();
  EXPECT_EQ(bed.States(), (Strings{"key/3/state/on=true", "key/3/color=#A0B1C2"}));
  const std::vector<TKeyUpload> uploads = bed.Uploads();
  EXPECT_EQ(uploads.back().Key, 2);
  // Looks at the last upload alone, so it holds whether the colour request drew the same picture
  // again or drew nothing.
  EXPECT_EQ(uploads.back().File, before);
}

TEST(StreamDeckHIDConnectionTest, RequestsForKeysTheModelLacksOrUnknownStatesAreIgnored)
{
  struct TCase {
    const char* Path;
    TParameterValue Value;
    const char* Failure;  // logged, or empty: silently not handled
  };
  // Key 16 is one past the 15 keys of the V2, and "On" shows that state names are case sensitive.
  // A colour without its # is passed over, while "#zz0000" has the # but no valid digits and is
  // logged as an error. The same happens to a key number too large for 32 bits.
  const TCase cases[] = {
    {"key/0/state/on", TParameterValue(true), ""},
    {"key/99/state/on", TParameterValue(true), ""},
    {"key/16/state/on", TParameterValue(true), ""},
    {"key/3/state/On", TParameterValue(true), ""},
    {"key/3/state/warm", TParameterValue(true), ""},
    {"key/3/color", TParameterValue("a0b1c2"), ""},
    {"key/0/color", TParameterValue("#a0b1c2"), ""},
    {"key/3/colour", TParameterValue("#a0b1c2"), ""},
    {"key/3/color", TParameterValue("#zz0000"), "Error setting key/3/color: "},
    {"key/99999999999/state/on", TParameterValue(true), "Error setting key/99999999999/state/on: "},
  };
  TStreamDeckBed bed(V2);
  // Taken after the start has drawn the keys. The markers sent by Settle go out as feature reports
  // and do not raise this count.
  const size_t drawn = bed.Device->Writes().size();
  for (const TCase& c : cases) {
    bed.Bed.RequestSet("deck-1", c.Path, c.Value);
    // Returning from here also shows that the connection still serves requests after one that
    // failed.
    bed.Settle();
    if (*c.Failure) {
      EXPECT_TRUE(bed.Bed.Recorder.WaitForLogStartingWith(c.Failure)) << c.Path;
    }
  }
  EXPECT_EQ(bed.Device->Writes().size(), drawn);
  EXPECT_EQ(bed.States(), Strings{});
}

TEST(StreamDeckHIDConnectionTest, BrightnessIsClampedToAPercentageAndEchoed)
{
  struct TCase {
    TParameterValue Value;
    uint8_t Sent;
  };
  TStreamDeckBed bed(Mini);
  // The last case passes the number as text, which is converted before it is sent.
  for (const TCase& c : {TCase{TParameterValue(int64_t(-5)), 0}, TCase{TParameterValue(int64_t(250)), 100},
                         TCase{TParameterValue(int64_t(40)), 40}, TCase{TParameterValue("77"), 77}}) {
    // The number of reports so far is also the index of the next one. The start sent one, so the
    // first case reads index 1, and the report of Settle's marker lies behind it.
    const size_t reports = bed.Device->FeatureReports().size();
    bed.Bed.RequestSet("deck-1", "brightness", c.Value);
    bed.Settle();
    const std::vector<TBytes> sent = bed.Device->FeatureReports();
    ASSERT_GT(sent.size(), reports);
    EXPECT_EQ(sent[reports][5], c.Sent) << c.Value.ToString();
    const std::vector<TParameterStateChangeMessage> states = bed.Bed.Recorder.States();
    // The last state is the marker's echo, so the answer to this case is the one before it, and it
    // carries the clamped number: 250 comes back as 100. The markers here are 1 to 4, which no
    // case ends up with, so Settle cannot mistake a case's echo for its own.
    EXPECT_EQ(states[states.size() - 2].State.CurrentValue.ToCaption(), std::to_string(c.Sent));
  }
}

TEST(StreamDeckHIDConnectionTest, KeyChangesArePublishedByTheNumbersTheConnectionGivesTheKeys)
{
  struct TCase {
    uint16_t ProductID;
    std::vector<TBytes> Reports;
    Strings States;
  };
  // Builds an input report of the older format: report number 1, then one byte for each of the 15
  // keys. Index 4 therefore sets byte 5.
  auto gen1 = [](std::initializer_list<int> iDown) {
    TBytes report(16);
    report[0] = 0x01;
    for (int index : iDown)
      report[1 + index] = 1;
    return report;
  };
  // The XL's key bytes begin at byte 4, so its 32 keys take bytes 4 to 35 and the rest of the
  // report stays 0.
  auto xl = [](std::initializer_list<int> iDown) {
    TBytes report(512);
    report[0] = 0x01;
    for (int index : iDown)
      report[4 + index] = 1;
    return report;
  };
  // On V1, index 4 ends the first row and is published as key 1, index 9 ends the second as key 6,
  // and index 0 becomes key 5. The repeated report brings nothing, and a press accompanies only
  // the change to down. For the XL, 35 bytes are one short of the 36 that its keys need; they
  // start with 1, so the length alone rules them out.
  const TCase cases[] = {
    // The original reports the first key of a row in the fifth place of that row.
    {V1, {gen1({4}), gen1({4}), gen1({4, 9}), gen1({}), gen1({0})},
     {"key/1/down=true", "key/1/press=true", "key/6/down=true", "key/6/press=true", "key/1/down=false",
      "key/6/down=false", "key/5/down=true", "key/5/press=true"}},
    // Only report 1 carries keys; a value other than 1 is up; a short report is no key report.
    {V1, {[&] { TBytes r = gen1({4}); r[0] = 0x02; return r; }(), [&] { TBytes r = gen1({}); r[5] = 2; return r; }(),
          TBytes{0x01, 0, 0, 0, 1}},
     {}},
    {XL, {xl({0, 31}), xl({31}), TBytes(35, 1)}, {"key/1/down=true", "key/1/press=true", "key/32/down=true",
      "key/32/press=true", "key/1/down=false"}},
  };
  for (const TCase& c : cases) {
    TStreamDeckBed bed(c.ProductID);
    Strings dumps;
    // A last report that carries no keys: once its dump is logged, everything the reports before it
    // published has arrived.
    std::vector<TBytes> reports = c.Reports;
    // Does not begin with 1, and its dump "03 EE" matches none of the cases' own, so the wait
    // below cannot end early.
    reports.push_back({0x03, 0xEE});
    for (const TBytes& report : reports) {
      bed.Device->QueueReport(report);
      dumps.push_back(Dump(report));
    }
    // Every report is dumped at debug level, though the connection's debug log is off.
    ASSERT_TRUE(bed.Bed.Recorder.WaitForLog(dumps.back()));
    Strings logged;
    for (const TLogMessage& message : bed.Bed.Recorder.Logs())
      if (message.Level == TLogLevel::llDebug)
        logged.push_back(message.Text);
    // Reports that published nothing are expected in the log as well, in the order they were
    // queued.
    EXPECT_EQ(logged, dumps) << c.ProductID;
    EXPECT_EQ(bed.States(), c.States) << c.ProductID;
  }
}

TEST(StreamDeckHIDConnectionTest, StoppingResetsTheKeypadBeforeItIsClosed)
{
  struct TCase {
    uint16_t ProductID;
    TBytes Reset;
  };
  // The bytes after the first two stay 0 and are part of the comparison.
  TBytes gen1(17), gen2(32);
  gen1[0] = 0x0B, gen1[1] = 0x63, gen2[0] = 0x03, gen2[1] = 0x02;
  for (const TCase& c : {TCase{V1, gen1}, TCase{XL, gen2}}) {
    TStreamDeckBed bed(c.ProductID);
    bed.Connection->Stop();
    EXPECT_FALSE(bed.Device->IsOpen());
    // The fake takes reports only while the device is open.
    EXPECT_EQ(bed.Device->FeatureReports().back(), c.Reset) << c.ProductID;
  }
}

TEST(StreamDeckHIDConnectionTest, IDsOfNoKnownModelFailTheStartWithoutOpeningADevice)
{
  FakeHIDLibrary library;
  // Attached, and named by its path in the configuration, so only the check of the model stands
  // between the start and an open.
  const auto device = library.AddDevice(HIDDeviceInfo("/dev/hidraw7", StreamDeckVendorID, 0x0080));
  TConnectionTestBed bed;
  TStreamDeckHIDConnectionConfigData config;
  config.ID = "deck-1";
  config.VendorID = StreamDeckVendorID;
  config.ProductID = 0x0080;
  config.Path = "/dev/hidraw7";
  // Built without the keypad bed, whose constructor starts the connection and would let the
  // exception escape.
  TStreamDeckHIDConnection connection(bed.Context(), config);
  try {
    connection.Start();
    ADD_FAILURE() << "started";
  } catch (const EConnectionError& e) {
    EXPECT_STREQ(e.what(), "Unable to determine Stream Deck model from VID/PID");
  }
  // Stopping after a failed start has to be harmless: with no device open, no reset may be sent,
  // as the two checks below confirm.
  connection.Stop();
  EXPECT_EQ(device->OpenCount(), 0);
  EXPECT_TRUE(device->FeatureReports().empty());
}
