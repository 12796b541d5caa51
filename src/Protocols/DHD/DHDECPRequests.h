#pragma once

#include "Protocols/DHD/DHDECPPacket.h"
#include "Protocols/DHD/DHDECPTypes.h"
#include "Protocols/DHD/DHDECPValues.h"

#include <optional>

// The packets sent to the console. Element numbers are checked by the caller (a request for an
// element outside its range is dropped there); the builders throw std::out_of_range if one slips
// through rather than cut it to a byte and address another element.

TDHDECPPacketBytes DHDECPLogicRequestPacket(int64_t iLogic);
// The keep-alive's logic request carries the two low bytes of the number the operator configured,
// whatever it is: a request changes nothing on the console.
TDHDECPPacketBytes DHDECPKeepaliveRequestPacket(int iKeepaliveLogic);
TDHDECPPacketBytes DHDECPLogicSetPacket(int64_t iLogic, bool iState);
TDHDECPPacketBytes DHDECPFaderStartSetPacket(TDHDECPAddress iAddress, bool iState);
TDHDECPPacketBytes DHDECPPFLSetPacket(TDHDECPAddress iAddress, bool iState);
// Nothing for lnNone: the console keeps its default.
std::optional<TDHDECPPacketBytes> DHDECPLevelNotificationModePacket(TDHDECPLevelNotification iMode);
// iLevel in the encoding of EncodeDHDECPLevel; iTime is kept within 0..2000 ms.
TDHDECPPacketBytes DHDECPLevelSetPacket(TDHDECPAddress iAddress, int16_t iLevel);
TDHDECPPacketBytes DHDECPTimedLevelSetPacket(TDHDECPAddress iAddress, int16_t iLevel, int64_t iTime, bool iFlag);
TDHDECPPacketBytes DHDECPPotentiometerSetPacket(int64_t iPotentiometer, int16_t iLevel);
TDHDECPPacketBytes DHDECPCrosspointNotificationOnPacket();
TDHDECPPacketBytes DHDECPCrosspointRequestPacket(TDHDAudioID iOutput);
TDHDECPPacketBytes DHDECPCrosspointSetPacket(TDHDAudioID iOutput, TDHDAudioID iInput);
