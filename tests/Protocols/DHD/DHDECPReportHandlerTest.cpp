#include "Protocols/DHD/DHDECPReportHandler.h"

#include "Classes/Format.h"
#include "Protocols/DHD/DHDECPTestBytes.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

// The reports of a console with a stereo and a 5.1 output, a mono output and configured inputs.
struct ReportBed {
  TDHDECPRoutingGroups Groups{{
                                  {0x00008020, "Mono out", "", 0, false},
                                  {0x00408001, "Stereo out", "", 0, false},
                                  {0x00808010, "5.1 out", "", 0, false},
                                  {0x00400101, "Stereo in", "", 0, false},
                                  {0x00000201, "Mono in", "", 0, false},
                              },
                              TDHDECPDeviceType::dtSeries52};
  Strings Published;  // "path=value"
  Strings Dropped;
  TDHDECPReportHandler Handler{
      Groups, TDHDECPDeviceType::dtSeries52,
      [this](const std::string& iPath, const TParameterValue& iValue) {
        Published.push_back(iPath + "=" + iValue.ToCaption());
      },
      [this](const TDHDECPPacket&, const char* iReason) { Dropped.push_back(iReason); }};

  std::optional<int> Handle(std::string_view iHex) { return Handler.HandlePacket(ReadDHDECPPacket(PacketFromHex(iHex))); }
};

}  // namespace

TEST(DHDECPReportHandler, PublishesEveryReportAsItsBytesNameIt)
{
  const struct {
    const char* packet;
    Strings published;
  } cases[] = {
      {"03 00 11 0E 00 00 00 0C 01", {"logic/12=true"}},
      {"03 00 11 0E 00 00 0F FF 02", {"logic/4095=false"}},
      {"03 00 11 02 00 00 00 04 01", {"mixer/1/fader/5/start=true"}},
      {"04 00 11 03 00 00 10 03 FC 18", {"channel/3/level=-10"}},
      {"04 00 11 03 00 00 01 00 00 64", {"mixer/2/fader/1/level=1"}},
      {"04 00 11 03 00 00 03 2F 80 00", {"mixer/4/fader/48/level=-327.68"}},
      {"08 00 01 F5 00 00 00 00 80 20 00 00 02 01", {"routing/00008020=00000201"}},
      // Further bits in the ID and the signal-type bits of the AudioIDs do not count.
      {"08 00 FF FF 00 00 00 40 80 20 00 40 02 01", {"routing/00008020=00000201"}},
      // Elements outside the parameter table, and an output that is not configured.
      {"03 00 11 0E 00 00 00 00 01", {"logic/0=true"}},
      {"03 00 11 0E 00 00 10 00 01", {"logic/4096=true"}},
      {"04 00 11 03 00 00 10 00 00 00", {"channel/0/level=0"}},
      {"04 00 11 03 00 00 10 FB 00 00", {"channel/251/level=0"}},
      {"04 00 11 03 00 00 04 00 00 00", {"mixer/5/fader/1/level=0"}},
      {"04 00 11 03 00 00 00 30 00 00", {"mixer/1/fader/49/level=0"}},
      {"03 00 11 02 00 00 05 00 01", {"mixer/6/fader/1/start=true"}},
      {"08 00 01 F5 00 00 00 00 80 30 00 00 02 01", {"routing/00008030=00000201"}},
      // Not reports: the console's channel starts, unknown IDs and lengths.
      {"03 00 11 02 00 00 10 04 01", {}},
      {"02 00 11 0E 00 00 00 0C", {}},
      {"03 00 31 0E 00 00 00 0C 01", {}},
      {"FF 00 11 03 00 00 10 03 FC 18", {}},
      {"00 00 00 00 00 00", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.packet);
    ReportBed bed;
    bed.Handle(c.packet);
    EXPECT_EQ(bed.Published, c.published);
    EXPECT_EQ(bed.Dropped.size(), c.published.empty() ? 1u : 0u);
  }
}

TEST(DHDECPReportHandler, NamesTheLogicOfALogicReport)
{
  ReportBed bed;
  EXPECT_EQ(bed.Handle("03 00 11 0E 00 00 00 0C 01"), 12);
  EXPECT_EQ(bed.Handle("04 00 11 03 00 00 10 03 FC 18"), std::nullopt);
}

TEST(DHDECPReportHandler, PublishesAGroupOnceEveryMemberIsKnown)
{
  ReportBed bed;
  // The second member first: only the member path.
  bed.Handle("08 00 01 F5 00 00 00 00 80 02 00 00 01 02");
  EXPECT_EQ(bed.Published, (Strings{"routing/00008002=00000102"}));

  // The members of a configured stereo input give that input.
  bed.Handle("08 00 01 F5 00 00 00 00 80 01 00 00 01 01");
  EXPECT_EQ(bed.Published, (Strings{"routing/00008002=00000102", "routing/00008001=00000101",
                                    "routing/00408001=00400101"}));

  // Unrelated inputs are joined by "+", a mono input on both members as well.
  bed.Published.clear();
  bed.Handle("08 00 01 F5 00 00 00 00 80 02 00 00 02 01");
  bed.Handle("08 00 01 F5 00 00 00 00 80 01 00 00 02 01");
  EXPECT_EQ(bed.Published, (Strings{"routing/00008002=00000201", "routing/00408001=00000101+00000201",
                                    "routing/00008001=00000201", "routing/00408001=00000201+00000201"}));

  // A 5.1 group waits for all six members.
  bed.Published.clear();
  for (int member = 0; member < 6; ++member)
    bed.Handle(Format("08 00 01 F5 00 00 00 00 80 %.2x 00 00 01 %.2x", 0x10 + member, member + 1));
  ASSERT_EQ(bed.Published.size(), 7u);
  EXPECT_EQ(bed.Published.back(), "routing/00808010=00000101+00000102+00000103+00000104+00000105+00000106");
}

TEST(DHDECPRoutingGroups, TwoGroupsWithOneAudioIDCannotBeBuilt)
{
  EXPECT_THROW(TDHDECPRoutingGroups({{0x00408001, "A", "", 0, false}, {0x00408001, "B", "", 0, false}},
                                    TDHDECPDeviceType::dtSeries52),
               std::runtime_error);
}
