#pragma once

#include "Protocols/DHD/DHDECPPacket.h"
#include "Protocols/DHD/DHDECPTypes.h"
#include "Protocols/DHD/DHDECPValues.h"

#include <variant>

// The reports the console sends, decoded from untrusted packets: every element a report names
// exists (logic 1..4095, channel 1..250, mixer 1..4 fader 1..48); anything else is NotUnderstood.

struct TDHDECPLogicReport {
  int Logic = 0;
  bool State = false;
};

struct TDHDECPFaderStartReport {
  TDHDECPAddress Address;  // always a mixer fader: the console's channel start reports are dropped
  bool State = false;
};

struct TDHDECPLevelReport {
  TDHDECPAddress Address;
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
