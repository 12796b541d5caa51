#pragma once

#include "Protocols/DHD/DHDECPPacket.h"
#include "Protocols/DHD/DHDECPTypes.h"
#include "Protocols/DHD/DHDECPValues.h"

#include <variant>

// The reports the console sends, decoded from untrusted packets. A report names whatever element
// its bytes give, also one outside the parameter table (logic 0..65535, channel 0..255, mixer and
// fader 1..256): the packet's fields bound the numbers, so a console can name only so many.

struct TDHDECPLogicReport {
  int Logic = 0;
  bool State = false;
};

// A channel or mixer fader as a report's index and number bytes give it: index 16 is channel mode
// with the channel number as it is, any other index is mixer index + 1 with fader number + 1.
struct TDHDECPReportedElement {
  uint8_t Index = 0;
  uint8_t Number = 0;

  bool IsChannel() const { return Index == TDHDECPAddress::ChannelIndex; }
  int ChannelNumber() const { return Number; }
  int MixerNumber() const { return Index + 1; }
  int FaderNumber() const { return Number + 1; }
};

struct TDHDECPFaderStartReport {
  TDHDECPReportedElement Element;  // never a channel: the console's channel start reports are dropped
  bool State = false;
};

struct TDHDECPLevelReport {
  TDHDECPReportedElement Element;
  double Level = 0;  // dB
};

// Both AudioIDs with their signal-type bits cleared.
struct TDHDECPCrosspointReport {
  TDHDAudioID Output = 0;
  TDHDAudioID Input = 0;
};

struct TDHDECPNotUnderstood {
  const char* Reason = "";  // for the connection's debug log
};

using TDHDECPReport = std::variant<TDHDECPNotUnderstood, TDHDECPLogicReport, TDHDECPFaderStartReport,
                                   TDHDECPLevelReport, TDHDECPCrosspointReport>;

TDHDECPReport DecodeDHDECPReport(const TDHDECPPacket& iPacket, TDHDECPDeviceType iDeviceType);
