#pragma once

#include "Classes/ParameterValue.h"
#include "Protocols/Prodys/ProdysPacket.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// The codes of the IkusNet protocol. A command's codec is the codec index counted from 0.
constexpr uint32_t IkusNetCodeCall = 110;          // codec, content, call type, 256 zeros, address
constexpr uint32_t IkusNetCodeHangup = 111;        // codec
constexpr uint32_t IkusNetCodeLineQuery = 115;     // query: line identifier; reply: address, status...
constexpr uint32_t IkusNetCodeAnswer = 152;        // codec
constexpr uint32_t IkusNetCodeCallFromBook = 158;  // codec, phonebook entry

constexpr size_t IkusNetLineReplySize = 268;
constexpr size_t IkusNetAddressFieldSize = 256;
// An address to call goes out with at most this many bytes in its 256-byte field.
constexpr size_t IkusNetCallAddressBytes = 32;

TReceivedPacket IkusNetGreeting();
// The codec's line identifier: line 1..10 of codec 1 is 1..10, of codec 2 100..109.
uint32_t IkusNetLineIdentifier(int iCodec, int iLine);
// The address goes out in code page 1252, cut to 32 bytes, in a zero-filled 256-byte field.
TReceivedPacket IkusNetCallCommand(uint32_t iCodec, uint32_t iCallContent, uint32_t iCallType,
                                   std::string_view iAddress);
TReceivedPacket IkusNetCallFromBookCommand(uint32_t iCodec, int32_t iEntry);

// The last values published for one line. Statuses and call types keep the codec's number, known to
// the enumeration or not.
struct TIkusNetLineInfo {
  uint32_t LastStatus = 0;
  std::string LastAddress;
  uint32_t LastDisconnectionCode = 0;
  uint32_t LastCallType = 0;
};

// One codec: what the operator set for its next call (set-request thread), and its lines' last
// published values (poll thread).
struct TIkusNetCodecInfo {
  std::string OutgoingCallAddress;
  uint32_t OutgoingCallContent = 0;
  uint32_t OutgoingCallType = 0;
  std::array<TIkusNetLineInfo, 10> LineInfo;
};

using TIkusNetPublish = std::function<void(const std::string& iParameter, const TParameterValue& iValue)>;

// Publishes under "codec/<iCodec>/line/<iLine>/" what a line reply says, when iPublishAll or when it
// differs from what ioInfo holds, and keeps it there; the disconnection code as its low 16 bits. A
// reply of another code or size is ignored. An unknown status or call type publishes its number as
// text (an unknown status counts as not connected).
void HandleIkusNetLineReply(const TReceivedPacket& iReply, int iCodec, int iLine, TIkusNetLineInfo& ioInfo,
                            bool iPublishAll, const TIkusNetPublish& iPublish);
