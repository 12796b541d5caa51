#include "Protocols/DHD/DHD2200FrameHandler.h"

#include "Fixtures/FakeDHD2200Console.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

// A handler whose publishes are recorded as "path=value".
struct HandlerBed {
  Strings Published;
  TDHD2200FrameHandler Handler{[this](const std::string& iPath, const TParameterValue& iValue) {
    Published.push_back(iPath + "=" + iValue.ToCaption());
  }};

  Strings Handle(std::string_view iDataHex)
  {
    const std::string bytes = BytesFromHex(iDataHex);
    TDHD2200Frame frame;
    frame.Length = static_cast<uint8_t>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), frame.Data.begin());
    Published.clear();
    Handler.HandleFrame(frame);
    return Published;
  }
};

// Every LED and status bit of fader 2 as its first state frame publishes them.
Strings FirstStateOfFader2()
{
  Strings expected;
  const char* leds[] = {"inputlevel", "inputerror", "cfout", "gain", "panbal", "program1", "program2", "eq",
                        "dyn", "aux1", "aux2", "select", "cue", "onbutton", "channelon"};
  for (int bit = 0; bit < 15; ++bit) {
    const std::string on = bit == 0 || bit == 14 ? "true" : "false";
    expected.push_back(std::string("fader/2/led/") + leds[bit] + "=" + on);
    if (bit == 12)
      expected.push_back("fader/2/cue=false");
    if (bit == 14)
      expected.push_back("fader/2/on=true");
  }
  for (const char* status : {"inputmute=false", "timer=true", "faderstart=false", "loadsetup=true"})
    expected.push_back(std::string("fader/2/status/") + status);
  return expected;
}

}  // namespace

TEST(DHD2200FrameHandler, PublishesAFadersWholeStateFirstThenOnlyWhatChanged)
{
  HandlerBed bed;
  // LEDs 0 and 14 on, status bits 1 and 3; bit 15 of either word names nothing.
  EXPECT_EQ(bed.Handle("C9 02 C0 01 80 0A"), FirstStateOfFader2());
  EXPECT_EQ(bed.Handle("C9 02 C0 01 80 0A"), Strings{});
  EXPECT_EQ(bed.Handle("C9 02 D0 01 80 0A"), (Strings{"fader/2/led/cue=true", "fader/2/cue=true"}));
  EXPECT_EQ(bed.Handle("C9 02 D0 01 00 02"), (Strings{"fader/2/status/loadsetup=false"}));
  EXPECT_EQ(bed.Handle("C9 02 D0 00 00 02"), (Strings{"fader/2/led/inputlevel=false"}));
  EXPECT_EQ(bed.Handle("C9 02 90 00 00 02"), (Strings{"fader/2/led/channelon=false", "fader/2/on=false"}));
  EXPECT_EQ(bed.Handle("C9 02 10 00 00 02"), Strings{});  // only bit 15, which names no LED
  // Another fader has a memory of its own.
  EXPECT_EQ(bed.Handle("C9 10 00 00 00 00").size(), 21u);

  // After a new link every fader's next state frame publishes everything again.
  bed.Handler.ForgetFaderStatus();
  EXPECT_EQ(bed.Handle("C9 02 10 00 00 02").size(), 21u);
  EXPECT_EQ(bed.Handle("C9 10 00 00 00 00").size(), 21u);
}

TEST(DHD2200FrameHandler, PublishesButtonsSourcesAndLCDLinesAndDropsWhatNamesNothing)
{
  const struct {
    const char* data;
    Strings published;
  } cases[] = {
      // Main panel buttons: group 8, key 1..32; only state 1 is pressed.
      {"47 08 01 01", {"main/button/default=true"}},
      {"47 08 20 00", {"main/button/talk2=false"}},
      {"47 08 1C 02", {"main/button/monselector=false"}},
      {"47 08 00 01", {}},
      {"47 08 21 01", {}},
      // Fader buttons: groups 0..3, key (fader - 1) * 10 + button.
      {"47 02 2B 01", {"fader/5/button/select=true"}},
      {"47 00 01 01", {"fader/1/button/program1=true"}},
      {"47 03 9B 01", {"fader/16/button/on=true"}},
      {"47 02 2F 01", {}},  // button 7
      {"47 01 28 01", {}},  // button 0
      {"47 00 A1 01", {}},  // fader 17
      {"47 04 01 01", {}},  // no such group
      {"47 08 01", {}},     // too short
      {"47 08 01 01 00", {}},
      // Sources: unsigned 16 bits.
      {"CB 10 FF FF", {"fader/16/source=65535"}},
      {"CB 03 01 2C", {"fader/3/source=300"}},
      {"CB 00 00 01", {}},
      {"CB 11 00 01", {}},
      {"CB 03 01", {}},
      // Fader states out of range or of the wrong length.
      {"C9 00 00 00 00 00", {}},
      {"C9 11 00 00 00 00", {}},
      {"C9 01 00 00 00", {}},
      // LCD lines: at most as many characters as the frame holds, in Windows-1252.
      {"4B 01 05 48 65 6C 6C 6F", {"main/lcd/1=Hello"}},
      {"4B 02 14 30 31 32 33 34 35 36 37 38 39", {"main/lcd/2=0123456789"}},
      {"4B 01 02 4F 4E 20 41 49 52", {"main/lcd/1=ON"}},
      {"4B 02 00", {"main/lcd/2="}},
      {"4B 01 03 80 E4 FC", {"main/lcd/1=\xE2\x82\xAC\xC3\xA4\xC3\xBC"}},
      {"4B 03 01 41", {}},
      {"4B 00 01 41", {}},
      {"4B 01", {}},
      // Codes nobody sends this way, and the connection's own requests.
      {"48 01 02 03", {}},
      {"4A 01 01", {}},
      {"C9 01", {}},
  };
  for (const auto& c : cases) {
    HandlerBed bed;
    EXPECT_EQ(bed.Handle(c.data), c.published) << c.data;
  }
}
