/*
 * Checks which lines a set request turns into and whether it is marked as handled. Send passes one
 * path and value on and collects the lines given to the callback, and Check runs a table of such
 * requests against one configuration. Config allows two GPIs and two GPOs, so higher numbers probe
 * the configured bounds; a test that needs other pin settings changes its copy first. Refused text
 * goes through Send directly, because there an exception is expected instead of lines.
 */
#include "Protocols/Axia/LWRPSetRequests.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

// Lines is compared in order and in full; an empty list means that nothing may be sent.
struct TRequest {
  const char* Path;
  TParameterValue Value;
  Strings Lines;
  bool Handled;
};

// The lines a request sends, and whether it was marked handled; never echoed.
Strings Send(const TLWRPConnectionConfigData& iConfig, const char* iPath, const TParameterValue& iValue,
             bool& oHandled)
{
  TSetParameterInfo info;
  info.Parameter = iPath;
  info.Value = iValue;
  Strings lines;
  SetLWRPParameter(iConfig, info, [&](const std::string& iLine) { lines.push_back(iLine); });
  oHandled = info.Handled;
  EXPECT_FALSE(info.Echo) << iPath;
  return lines;
}

void Check(const TLWRPConnectionConfigData& iConfig, std::initializer_list<TRequest> iRequests)
{
  for (const TRequest& request : iRequests) {
    bool handled = false;
    // Send fills handled, so this comparison has to come before the one below.
    EXPECT_EQ(Send(iConfig, request.Path, request.Value, handled), request.Lines) << request.Path;
    EXPECT_EQ(handled, request.Handled) << request.Path;
  }
}

TLWRPConnectionConfigData Config()
{
  TLWRPConnectionConfigData config;
  config.GPICount = 2;
  config.GPOCount = 2;
  return config;
}

}  // namespace

TEST(LWRPSetRequests, SendsTheCommandOfEachSettablePath)
{
  const TParameterValue trigger = TParameterValue::NewTrigger();
  // A trigger sends a pulse of two lines, a boolean just one, with x for the pins left alone.
  // Logic is inverted here, so true on pin 3 gives xxLxx. Gains go out in tenths, 1.5 as 15 and
  // -2.55 as -25. Mixer requests send their line but stay unhandled.
  Check(Config(), {
      {"gpo/2/pin/3", trigger, {"GPO 2 xxLxx", "GPO 2 xxHxx"}, true},
      {"gpo/2/pin/3", true, {"GPO 2 xxLxx"}, true},
      {"gpo/1/pin/5", false, {"GPO 1 xxxxH"}, true},
      {"gpo/1/message", "go \"now\"", {R"(GPO 1 CMD:"go \"now\"")"}, true},
      {"gpi/1/message", "x", {R"(GPI 1 CMD:"x")"}, true},
      {"destination/4/name", R"(Air "1")", {R"(DST 4 NAME:"Air \"1\"")"}, true},
      {"destination/4/address", "239.192.0.4", {R"(DST 4 ADDR:"239.192.0.4")"}, true},
      {"destination/4/channels", 2, {"DST 4 NCHN:2"}, true},
      {"destination/4/gain", -2.55, {"DST 4 OUGN:-25"}, true},
      {"source/1/name", "Mic", {R"(SRC 1 PSNM:"Mic")"}, true},
      {"source/1/address", "239.192.0.1", {R"(SRC 1 RTPA:"239.192.0.1")"}, true},
      {"source/1/gain", 1.5, {"SRC 1 INGN:15"}, true},
      {"source/1/enabled", true, {"SRC 1 RTPE:1"}, true},
      {"source/1/enabled", false, {"SRC 1 RTPE:0"}, true},
      {"mixer/1/2", -1000, {"MIX 1 2"}, false},
      {"mixer/1/2", -2000, {"MIX 1 2"}, false},
      {"mixer/1/2", 0, {"MIX 1 2:0"}, false},
      {"mixer/9/12", -150, {"MIX 9 12:-150"}, false},
      // Unsettable or unknown paths, and numbers beyond the configured GPIO counts.
      {"source/1/channels", 2, {}, false},
      {"source/1/sendaddress", "x", {}, false},
      {"destination/1/up", true, {}, false},
      {"destination/1/receiveaddress", "x", {}, false},
      {"gpi/1/pin/1", true, {}, false},
      {"gpo/3/pin/1", true, {}, false},
      {"gpo/1/pin/6", true, {}, false},
      {"gpo/0/pin/1", true, {}, false},
      {"gpo/3/message", "x", {}, false},
      {"device/name", "x", {}, false},
      {"mixer/99999999999/1", 0, {}, false},
  });
}

TEST(LWRPSetRequests, SetsGPIPinsOnlyWhenTheyAreWriteableAndHighPinsWithoutInvertedLogic)
{
  TLWRPConnectionConfigData config = Config();
  // Writeable GPIs are still bound by GPICount, so GPI 3 is refused below although pins may now be
  // set.
  config.WriteableGPIs = true;
  // With this off, true is sent as H and false as L, the reverse of the table above.
  config.InvertLogic = false;
  Check(config, {
      {"gpi/2/pin/1", TParameterValue::NewTrigger(), {"GPI 2 Hxxxx", "GPI 2 Lxxxx"}, true},
      {"gpi/2/pin/1", true, {"GPI 2 Hxxxx"}, true},
      {"gpo/1/pin/2", false, {"GPO 1 xLxxx"}, true},
      {"gpi/3/pin/1", true, {}, false},
  });
}

TEST(LWRPSetRequests, RefusesATextWithAControlCharacterBeforeSendingAnything)
{
  for (const char* path : {"destination/1/name", "destination/1/address", "source/1/name", "source/1/address",
                           "gpo/1/message", "gpi/1/message"}) {
    bool handled = false;
    // Passed on as it is, the CR LF would end the first line and the rest would arrive as a second
    // command.
    EXPECT_THROW(Send(Config(), path, "Air\r\nDST 1 ADDR:\"0.0.0.0\"", handled), std::invalid_argument) << path;
    EXPECT_FALSE(handled) << path;
  }
}
