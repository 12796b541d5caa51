/*
 * Checks how a received packet is decoded into a report variant: logic, fader start, level,
 * crosspoint or not understood. The block ID and the length byte together select the kind, and the
 * data bytes then give the element and its value. Decoding does not check elements against the
 * parameter table, so numbers outside it come through unchanged. Each test writes packets as hex,
 * decodes them through the shared helper and takes out the expected alternative.
 */
#include "Protocols/DHD/DHDECPReports.h"

#include "Protocols/DHD/DHDECPTestBytes.h"

#include <gtest/gtest.h>

namespace {

constexpr auto Series52 = TDHDECPDeviceType::dtSeries52;

TDHDECPReport Decode(const char* iBytes, TDHDECPDeviceType iDeviceType = Series52)
{
  return DecodeDHDECPReport(ReadDHDECPPacket(PacketFromHex(iBytes)), iDeviceType);
}

// Holds for the variant's "not understood" alternative, which is a normal result here and not an
// exception.
bool NotUnderstood(const char* iBytes)
{
  return std::holds_alternative<TDHDECPNotUnderstood>(Decode(iBytes));
}

}  // namespace

// The first two data bytes are the logic number, high byte first: 0F FF is 4095. The third is the
// state.
TEST(DHDECPReports, DecodesLogicReports)
{
  const struct {
    const char* bytes;
    int logic;
    bool state;
  } cases[] = {
      {"03 00 11 0E 00 00 00 0C 01", 12, true},
      {"03 00 11 0E 00 00 00 0C 00", 12, false},
      {"03 00 11 0E 00 00 00 0C 02", 12, false},  // only 1 means on
      {"03 00 11 0E 00 00 0F FF FF", 4095, false},
      {"03 00 11 0E 00 00 00 01 01", 1, true},
      // Numbers outside the logic range are reported as they are.
      {"03 00 11 0E 00 00 00 00 01", 0, true},
      {"03 00 11 0E 00 00 10 00 01", 4096, true},
      {"03 00 11 0E 00 00 FF FF 01", 65535, true},
  };
  for (const auto& c : cases) {
    // std::get throws if the packet was decoded as another kind, so a wrong kind fails the test
    // before any field is compared.
    const auto report = std::get<TDHDECPLogicReport>(Decode(c.bytes));
    EXPECT_EQ(report.Logic, c.logic) << c.bytes;
    EXPECT_EQ(report.State, c.state) << c.bytes;
  }
}

// The high address byte is the mixer and the low byte the fader, both counted from 0: 03 2F is
// mixer 4, fader 48. FF FF therefore gives 256 and 256.
TEST(DHDECPReports, DecodesFaderStartReportsOfMixerFadersOnly)
{
  const struct {
    const char* bytes;
    int mixer;
    int fader;
    bool state;
  } cases[] = {
      {"03 00 11 02 00 00 00 04 01", 1, 5, true},
      {"03 00 11 02 00 00 03 2F 00", 4, 48, false},
      // Faders outside the table are reported as the bytes name them.
      {"03 00 11 02 00 00 04 00 01", 5, 1, true},
      {"03 00 11 02 00 00 00 30 01", 1, 49, true},
      {"03 00 11 02 00 00 FF FF 01", 256, 256, true},
  };
  for (const auto& c : cases) {
    const auto report = std::get<TDHDECPFaderStartReport>(Decode(c.bytes));
    EXPECT_EQ(report.Element.MixerNumber(), c.mixer) << c.bytes;
    EXPECT_EQ(report.Element.FaderNumber(), c.fader) << c.bytes;
    EXPECT_EQ(report.State, c.state) << c.bytes;
  }
  // High byte 10 makes this address a channel, which a fader start report may not name.
  EXPECT_TRUE(NotUnderstood("03 00 11 02 00 00 10 04 01"));  // channel start reports are dropped
}

// Levels are signed 16-bit hundredths, high byte first: FC 18 is -1000, so -10.0. A high address
// byte of 10 means a channel, whose low byte counts from 1, unlike the fader numbers.
TEST(DHDECPReports, DecodesLevelReports)
{
  const struct {
    const char* bytes;
    bool channel;
    int number;  // the channel, or mixer * 100 + fader
    double level;
  } cases[] = {
      {"04 00 11 03 00 00 10 03 FC 18", true, 3, -10.0},
      {"04 00 11 03 00 00 01 00 00 64", false, 201, 1.0},
      {"04 00 11 03 00 00 10 FA 80 00", true, 250, -327.68},
      {"04 00 11 03 00 00 10 FA 7F FF", true, 250, 327.67},
      // Elements outside the table are reported as the bytes name them.
      {"04 00 11 03 00 00 10 00 00 00", true, 0, 0.0},
      {"04 00 11 03 00 00 10 FF 00 00", true, 255, 0.0},
      {"04 00 11 03 00 00 04 00 00 00", false, 501, 0.0},
      {"04 00 11 03 00 00 FF FF 00 00", false, 25856, 0.0},
  };
  for (const auto& c : cases) {
    const auto report = std::get<TDHDECPLevelReport>(Decode(c.bytes));
    const auto& element = report.Element;
    EXPECT_EQ(element.IsChannel(), c.channel) << c.bytes;
    // Folds mixer and fader into one number for the table: mixer 2, fader 1 gives 201, and FF FF
    // gives 256 * 100 + 256 = 25856.
    EXPECT_EQ(element.IsChannel() ? element.ChannelNumber() : element.MixerNumber() * 100 + element.FaderNumber(),
              c.number)
        << c.bytes;
    EXPECT_EQ(report.Level, c.level) << c.bytes;
  }
}

// Output and input are four bytes each. Their signal-type bits are removed, so 00408001 is
// reported as 00008001. For dtRM4200D bit 0x1000 goes as well: 1401 becomes 0401 and 1002 becomes
// 0002.
TEST(DHDECPReports, DecodesCrosspointReportsWithBaseAudioIDs)
{
  const struct {
    const char* bytes;
    TDHDECPDeviceType deviceType;
    TDHDAudioID output;
    TDHDAudioID input;
  } cases[] = {
      {"08 00 01 F5 00 00 00 00 80 01 00 00 01 02", Series52, 0x00008001, 0x00000102},
      {"08 00 01 F5 00 00 00 40 80 01 00 80 01 02", Series52, 0x00008001, 0x00000102},
      {"08 00 01 F5 00 00 00 00 14 01 00 00 10 02", TDHDECPDeviceType::dtRM4200D, 0x00000401, 0x00000002},
      // Further bits in the block ID do not matter for a crosspoint report.
      {"08 00 FF FF FF FF 00 00 80 01 00 00 01 02", Series52, 0x00008001, 0x00000102},
      {"08 00 11 F5 00 01 00 00 80 01 00 00 01 02", Series52, 0x00008001, 0x00000102},
  };
  for (const auto& c : cases) {
    const auto report = std::get<TDHDECPCrosspointReport>(Decode(c.bytes, c.deviceType));
    EXPECT_EQ(report.Output, c.output) << c.bytes;
    EXPECT_EQ(report.Input, c.input) << c.bytes;
  }
}

// The length must match exactly, even when enough bytes follow. Logic and level block IDs are
// compared with their top three bits included, so F10E is not taken for 110E, unlike the tolerant
// match for crosspoints.
TEST(DHDECPReports, DropsWhatItDoesNotUnderstand)
{
  const char* cases[] = {
      // Lengths other than the block needs.
      "02 00 11 0E 00 00 00 0C 01",
      "04 00 11 0E 00 00 00 0C 01",
      "FF 00 11 0E 00 00 00 0C 01",
      "03 00 11 03 00 00 10 03 FC 18",
      "07 00 01 F5 00 00 00 00 80 01 00 00 01 02",
      "00 00 00 00 00 00",
      // Unknown block IDs, or known ones with bits above bit 28.
      "03 00 11 0F 00 00 00 0C 01",
      "03 00 F1 0E 00 00 00 0C 01",
      "04 00 31 03 00 00 10 03 FC 18",
      "03 00 11 16 00 00 10 03 01",  // PFL is never reported
      "04 00 11 10 00 00 00 01 00 00",  // nor a potentiometer
  };
  for (const char* bytes : cases)
    EXPECT_TRUE(NotUnderstood(bytes)) << bytes;
}
