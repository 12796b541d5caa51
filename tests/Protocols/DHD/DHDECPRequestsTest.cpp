/*
 * Checks the exact bytes of each request the client can build, and which arguments are refused.
 * Elements travel as a 16-bit address or number, levels as signed 16-bit hundredths, and both put
 * the high byte first. Channel and fader addresses are range-checked when the address is made,
 * whereas logic and potentiometer numbers are checked by the packet builders themselves.
 */
#include "Protocols/DHD/DHDECPRequests.h"

#include "Protocols/DHD/DHDECPTestBytes.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// value() throws if the address cannot be formed, so a wrong number in the table below stops the
// test instead of building a packet.
TDHDECPAddress Channel(int iChannel)
{
  return TDHDECPAddress::ForChannel(iChannel).value();
}

TDHDECPAddress Fader(int iMixer, int iFader)
{
  return TDHDECPAddress::ForFader(iMixer, iFader).value();
}

}  // namespace

// Keep-alive numbers are not range-checked but cut to 16 bits: 70000 is 0x11170 and goes out as 11
// 70, and -1 as FF FF. A channel address is 0x1000 plus the channel, so 250 gives 10 FA. A fader
// address counts mixer and fader from 0, so 4/48 gives 03 2F. A fade time of 5000 is sent as 07
// D0, which is 2000.
TEST(DHDECPRequests, BuildsThePacketOfEveryRequest)
{
  const struct {
    const char* what;
    TDHDECPPacketBytes packet;
    const char* bytes;
  } cases[] = {
      {"logic request", DHDECPLogicRequestPacket(5), "02 00 11 0E 00 00 00 05"},
      {"logic request 4095", DHDECPLogicRequestPacket(4095), "02 00 11 0E 00 00 0F FF"},
      {"keep-alive 7", DHDECPKeepaliveRequestPacket(7), "02 00 11 0E 00 00 00 07"},
      {"keep-alive 4096", DHDECPKeepaliveRequestPacket(4096), "02 00 11 0E 00 00 10 00"},
      {"keep-alive 70000", DHDECPKeepaliveRequestPacket(70000), "02 00 11 0E 00 00 11 70"},
      {"keep-alive -1", DHDECPKeepaliveRequestPacket(-1), "02 00 11 0E 00 00 FF FF"},
      {"logic set on", DHDECPLogicSetPacket(300, true), "03 00 11 0E 00 00 01 2C 01"},
      {"logic set off", DHDECPLogicSetPacket(1, false), "03 00 11 0E 00 00 00 01 00"},
      {"fader start channel", DHDECPFaderStartSetPacket(Channel(250), true), "03 00 11 02 00 00 10 FA 01"},
      {"fader start fader", DHDECPFaderStartSetPacket(Fader(4, 48), false), "03 00 11 02 00 00 03 2F 00"},
      {"level mode channel", *DHDECPLevelNotificationModePacket(TDHDECPLevelNotification::lnChannel),
       "01 00 11 03 00 00 02"},
      {"level mode fader", *DHDECPLevelNotificationModePacket(TDHDECPLevelNotification::lnFader),
       "01 00 11 03 00 00 01"},
      {"level set", DHDECPLevelSetPacket(Fader(1, 1), 1000), "04 00 11 03 00 00 00 00 03 E8"},
      {"level set negative", DHDECPLevelSetPacket(Channel(3), -1000), "04 00 11 03 00 00 10 03 FC 18"},
      {"level set lowest", DHDECPLevelSetPacket(Channel(1), -32768), "04 00 11 03 00 00 10 01 80 00"},
      {"timed level", DHDECPTimedLevelSetPacket(Channel(1), -2050, 300, false),
       "07 00 11 03 00 00 10 01 F7 FE 01 2C 00"},
      {"timed level flag", DHDECPTimedLevelSetPacket(Fader(2, 10), 0, 300, true),
       "07 00 11 03 00 00 01 09 00 00 01 2C 01"},
      {"timed level long time", DHDECPTimedLevelSetPacket(Channel(1), 0, 5000, false),
       "07 00 11 03 00 00 10 01 00 00 07 D0 00"},
      {"PFL on", DHDECPPFLSetPacket(Channel(7), true), "03 00 11 16 00 00 10 07 01"},
      {"PFL off", DHDECPPFLSetPacket(Fader(3, 2), false), "03 00 11 16 00 00 02 01 00"},
      {"potentiometer", DHDECPPotentiometerSetPacket(120, -600), "04 00 11 10 00 00 00 78 FD A8"},
      {"crosspoint notification", DHDECPCrosspointNotificationOnPacket(), "01 00 01 F5 00 00 01"},
      {"crosspoint request", DHDECPCrosspointRequestPacket(0x00008001), "05 00 01 F5 00 00 00 00 80 01 00"},
      {"crosspoint set", DHDECPCrosspointSetPacket(0x00008001, 0x00000102),
       "08 00 01 F5 00 00 00 00 80 01 00 00 01 02"},
  };
  // The table leaves out trailing zeros. Passing the expected text through PacketFromHex brings it
  // to full packet size before the comparison.
  for (const auto& c : cases)
    EXPECT_EQ(PacketToHex(c.packet), PacketToHex(PacketFromHex(c.bytes))) << c.what;
}

// There is no packet that means "off", so callers must test the optional before they send.
TEST(DHDECPRequests, SendsNoLevelModeWhenLevelsAreOff)
{
  EXPECT_EQ(DHDECPLevelNotificationModePacket(TDHDECPLevelNotification::lnNone), std::nullopt);
}

TEST(DHDECPRequests, RefusesElementsOutsideTheirRange)
{
  EXPECT_THROW(DHDECPLogicRequestPacket(0), std::out_of_range);
  EXPECT_THROW(DHDECPLogicSetPacket(4096, true), std::out_of_range);
  // 65541 cut to 16 bits would be the valid logic 5, so the range has to be checked before the
  // number is narrowed.
  EXPECT_THROW(DHDECPLogicSetPacket(65536 + 5, true), std::out_of_range);
  EXPECT_THROW(DHDECPPotentiometerSetPacket(121, 0), std::out_of_range);
  EXPECT_THROW(DHDECPPotentiometerSetPacket(0, 0), std::out_of_range);
}
