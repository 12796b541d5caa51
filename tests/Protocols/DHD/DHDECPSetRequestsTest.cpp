/*
 * Checks how setting a parameter by path turns into packets and into an answer for the caller.
 * SetParameter parses the path, sends zero or more packets through one callback and fills in
 * Handled, Echo and EchoValue. Echo is set where no report from the console is expected to confirm
 * the value, which depends on the notification settings. Group routes are split into members, and
 * these are published through the second callback instead of being echoed.
 */
#include "Protocols/DHD/DHDECPSetRequests.h"

#include "Protocols/DHD/DHDECPTestBytes.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;
using enum TDHDECPLevelNotification;

// A connection's set requests with what they send and publish recorded.
struct SetRequestBed {
  std::unique_ptr<TDHDECPConnectionConfigData> Config = std::make_unique<TDHDECPConnectionConfigData>();
  std::unique_ptr<TDHDECPRoutingGroups> Groups;
  // Declared after Config and Groups, so it is destroyed before the objects it was built from.
  std::unique_ptr<TDHDECPSetRequests> Requests;
  Strings Sent;
  Strings Published;  // "path=value"

  // Call this after Config is filled in, since the groups are made from its routing and device
  // type. Groups must exist before Requests, which takes it by dereference. Both callbacks capture
  // this bed, so it must not be copied or moved afterwards.
  void Build()
  {
    Groups = std::make_unique<TDHDECPRoutingGroups>(Config->RoutingConfig, Config->DeviceType);
    Requests = std::make_unique<TDHDECPSetRequests>(
        *Config, *Groups, [this](const TDHDECPPacketBytes& iPacket) { Sent.push_back(PacketToHex(iPacket)); },
        [this](const std::string& iPath, const TParameterValue& iValue) {
          Published.push_back(iPath + "=" + iValue.ToCaption());
        });
  }

  TSetParameterInfo Set(const std::string& iPath, const TParameterValue& iValue)
  {
    TSetParameterInfo info;
    info.Parameter = iPath;
    info.Value = iValue;
    // Starts out as the set value, so a differing EchoValue afterwards shows that SetParameter
    // changed it, as when a level is clamped.
    info.EchoValue = iValue;
    Requests->SetParameter(info);
    return info;
  }
};

// Expands the short notation to a whole packet, so it can be compared with the text recorded in
// Sent.
std::string Hex(std::string_view iBytes)
{
  return PacketToHex(PacketFromHex(iBytes));
}

}  // namespace

// A level of 12.0 is clamped to 10.0, sent as 03 E8 and echoed as 10.0, but a potentiometer set to
// 11.0 sends the same bytes and echoes 11.0. The level -0.005 is sent as 0 and echoed unchanged. A
// routing path needs eight hex digits, while the value may be shorter: "ABC" is echoed as
// 00000abc. Fader starts are not echoed, channel starts are, because the report decoder drops the
// latter.
TEST(DHDECPSetRequests, SendsEachRequestAndEchoesWhatTheConsoleDoesNotReport)
{
  // A trigger on a logic sends two packets, on and then off, so the logic does not stay set.
  const TParameterValue trigger = TParameterValue::NewTrigger();
  const struct {
    const char* path;
    TParameterValue value;
    TDHDECPLevelNotification levels;
    bool crosspoints;
    Strings packets;
    bool handled;
    // Empty means that Echo must be false, either because a report will confirm the value or
    // because the path or value was not handled.
    std::optional<TParameterValue> echo;
  } cases[] = {
      {"logic/1", true, lnChannel, false, {"03 00 11 0E 00 00 00 01 01"}, true, {}},
      {"logic/4095", false, lnChannel, false, {"03 00 11 0E 00 00 0F FF 00"}, true, {}},
      {"logic/12", trigger, lnChannel, false, {"03 00 11 0E 00 00 00 0C 01", "03 00 11 0E 00 00 00 0C 00"}, true, {}},
      {"logic/0", true, lnChannel, false, {}, false, {}},
      {"logic/4096", true, lnChannel, false, {}, false, {}},
      {"channel/250/start", true, lnChannel, false, {"03 00 11 02 00 00 10 FA 01"}, true, true},
      {"channel/1/start", false, lnChannel, false, {"03 00 11 02 00 00 10 01 00"}, true, false},
      {"channel/251/start", true, lnChannel, false, {}, false, {}},
      {"channel/0/pfl", true, lnChannel, false, {}, false, {}},
      {"mixer/1/fader/1/start", true, lnChannel, false, {"03 00 11 02 00 00 00 00 01"}, true, {}},
      {"mixer/4/fader/48/pfl", false, lnChannel, false, {"03 00 11 16 00 00 03 2F 00"}, true, false},
      {"channel/7/pfl", true, lnChannel, false, {"03 00 11 16 00 00 10 07 01"}, true, true},
      {"mixer/5/fader/1/level", 0.0, lnChannel, false, {}, false, {}},
      {"mixer/1/fader/49/level", 0.0, lnChannel, false, {}, false, {}},
      {"mixer/0/fader/1/start", true, lnChannel, false, {}, false, {}},
      // Levels are kept within range; the console's own level reports stand in for the echo.
      {"mixer/1/fader/1/level", 12.0, lnChannel, false, {"04 00 11 03 00 00 00 00 03 E8"}, true, 10.0},
      {"mixer/1/fader/1/level", 12.0, lnFader, false, {"04 00 11 03 00 00 00 00 03 E8"}, true, {}},
      {"channel/3/level", -10.0, lnChannel, false, {"04 00 11 03 00 00 10 03 FC 18"}, true, {}},
      {"channel/3/level", -400.0, lnFader, false, {"04 00 11 03 00 00 10 03 80 00"}, true, -327.68},
      {"channel/3/level", -0.005, lnNone, false, {"04 00 11 03 00 00 10 03 00 00"}, true, -0.005},
      {"channel/1/timedlevel", "-20.5,300", lnChannel, false, {"07 00 11 03 00 00 10 01 F7 FE 01 2C 00"}, true,
       "-20.5,300"},
      {"mixer/2/fader/10/timedlevel", "-20.5,300,1", lnChannel, false, {"07 00 11 03 00 00 01 09 F7 FE 01 2C 01"},
       true, "-20.5,300,1"},
      {"channel/1/timedlevel", "20,5000", lnChannel, false, {"07 00 11 03 00 00 10 01 03 E8 07 D0 00"}, true,
       "20,5000"},
      {"channel/1/timedlevel", "-20.5", lnChannel, false, {}, false, {}},
      {"channel/1/timedlevel", "-20.5,300,2", lnChannel, false, {}, false, {}},
      {"channel/1/Level", 0.0, lnChannel, false, {}, false, {}},
      {"channel/1/fader", true, lnChannel, false, {}, false, {}},
      {"potentiometer/120", 5.5, lnChannel, false, {"04 00 11 10 00 00 00 78 02 26"}, true, 5.5},
      {"potentiometer/1", 11.0, lnChannel, false, {"04 00 11 10 00 00 00 01 03 E8"}, true, 11.0},
      {"potentiometer/121", 0.0, lnChannel, false, {}, false, {}},
      {"potentiometer/0", 0.0, lnChannel, false, {}, false, {}},
      {"routing/00008001", "00000102", lnChannel, false, {"08 00 01 F5 00 00 00 00 80 01 00 00 01 02"}, true,
       "00000102"},
      {"routing/0000800a", "ABC", lnChannel, false, {"08 00 01 F5 00 00 00 00 80 0A 00 00 0A BC"}, true, "00000abc"},
      {"routing/00008001", "00000102", lnChannel, true, {"08 00 01 F5 00 00 00 00 80 01 00 00 01 02"}, true, {}},
      {"routing/00008001", "xyz", lnChannel, false, {}, false, {}},
      {"routing/0000800g", "00000102", lnChannel, false, {}, false, {}},
      {"routing/8001", "00000102", lnChannel, false, {}, false, {}},
      {"unknown/1", true, lnChannel, false, {}, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " = " + c.value.ToCaption());
    SetRequestBed bed;
    // Both notification settings are written before Build, so the requests are constructed with
    // the case's final configuration.
    bed.Config->LevelNotification = c.levels;
    bed.Config->CrosspointNotification = c.crosspoints;
    bed.Build();
    const TSetParameterInfo info = bed.Set(c.path, c.value);
    Strings expected;
    for (const std::string& packet : c.packets)
      expected.push_back(Hex(packet));
    EXPECT_EQ(bed.Sent, expected);
    EXPECT_EQ(info.Handled, c.handled);
    EXPECT_EQ(info.Echo, c.echo.has_value());
    // EchoValue counts only when an echo is expected. Its type is checked as well as its value, so
    // a level has to come back as a number and a route as text.
    if (c.echo) {
      EXPECT_EQ(info.EchoValue.ValueType, c.echo->ValueType);
      EXPECT_TRUE(info.EchoValue.Equals(*c.echo)) << info.EchoValue.ToCaption();
    }
    // Even the single routes in this table publish nothing; only group routes do that.
    EXPECT_TRUE(bed.Published.empty());
  }
}

// A number that is merely out of range, such as logic/4096, is reported as not handled. One too
// large for an integer raises an error instead, and it must do so before a packet goes out.
TEST(DHDECPSetRequests, ANumberThatFitsNoIntegerFailsAndSendsNothing)
{
  SetRequestBed bed;
  bed.Build();
  for (const char* path : {"logic/99999999999", "mixer/1/fader/99999999999/level"}) {
    SCOPED_TRACE(path);
    // Written out instead of EXPECT_THROW because the message is checked too, not just the
    // exception type.
    try {
      bed.Set(path, true);
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find("is not a valid integer value"), std::string::npos) << e.what();
    }
  }
  // The same rule applies to a number inside the value, here the fade time.
  EXPECT_THROW(bed.Set("channel/1/timedlevel", "0,99999999999"), std::runtime_error);
  EXPECT_TRUE(bed.Sent.empty());
}

// A mono input set on a group goes to each member, so 00408001 sends two packets, for 00008001 and
// 00008002. The loop shows that the packets are the same with and without crosspoint notification,
// and that only the publishing differs.
TEST(DHDECPSetRequests, RoutesAGroupMemberByMember)
{
  for (bool notification : {false, true}) {
    SCOPED_TRACE(notification);
    SetRequestBed bed;
    bed.Config->CrosspointNotification = notification;
    bed.Config->RoutingConfig = {{0x00408001, "Stereo out", "", 0, false}, {0x00808010, "5.1 out", "", 0, false}};
    bed.Build();

    TSetParameterInfo info = bed.Set("routing/00408001", "00000102");
    EXPECT_TRUE(info.Handled);
    EXPECT_FALSE(info.Echo);  // the members stand for the group
    EXPECT_EQ(bed.Sent, (Strings{Hex("08 00 01 F5 00 00 00 00 80 01 00 00 01 02"),
                                 Hex("08 00 01 F5 00 00 00 00 80 02 00 00 01 02")}));
    // With notification on, the console reports the new crosspoints, so publishing here would give
    // each value twice. With it off, the member values are published right away.
    const Strings published = notification ? Strings{}
                                           : Strings{"routing/00008001=00000102", "routing/00008002=00000102"};
    EXPECT_EQ(bed.Published, published);

    // A stereo input on a 5.1 group: left and right, the other four members to input 0.
    bed.Sent.clear();
    EXPECT_TRUE(bed.Set("routing/00808010", "00400201").Handled);
    ASSERT_EQ(bed.Sent.size(), 6u);
    // Members follow the order of their IDs: 8010 gets 0201 and 8011 gets 0202, the two halves of
    // the stereo input. 8012 to 8015 get input 0.
    EXPECT_EQ(bed.Sent[1], Hex("08 00 01 F5 00 00 00 00 80 11 00 00 02 02"));
    EXPECT_EQ(bed.Sent[5], Hex("08 00 01 F5 00 00 00 00 80 15 00 00 00 00"));

    // Parts of the wrong count are not handled.
    bed.Sent.clear();
    // Inputs joined by "+" are matched to the members one by one. Three parts for two members are
    // refused as a whole, with no packet sent for the first two.
    EXPECT_FALSE(bed.Set("routing/00408001", "1+2+3").Handled);
    EXPECT_TRUE(bed.Sent.empty());
  }
}
