#pragma once

#include "Classes/ParameterValue.h"
#include "Protocols/Prodys/ProdysPacket.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// The codes of the ProntoNet control protocol. A line is the codec's line index counted from 0.
constexpr uint32_t ProntoNetCodeCall = 102;            // line, number (32 bytes), call type
constexpr uint32_t ProntoNetCodeHangup = 103;          // line
constexpr uint32_t ProntoNetCodeLineStatus = 104;      // query: line; reply: status
constexpr uint32_t ProntoNetCodeLineInformation = 117;  // query: line; reply: number, code, call type
constexpr uint32_t ProntoNetCodeAnswer = 118;          // line
constexpr uint32_t ProntoNetCodeCallFromBook = 126;    // line, phonebook entry

constexpr size_t ProntoNetStatusReplySize = 4;
constexpr size_t ProntoNetInformationReplySize = 40;
constexpr size_t ProntoNetNumberSize = 32;

TReceivedPacket ProntoNetGreeting();
// The number goes out in code page 1252, cut to 32 bytes and zero-filled.
TReceivedPacket ProntoNetCallCommand(uint32_t iLine, std::string_view iNumber, uint32_t iCallType);
TReceivedPacket ProntoNetCallFromBookCommand(uint32_t iLine, int32_t iEntry);

// The last values published for one line, and what the operator set for its next call. The first
// four belong to the poll thread, the last two to the set-request thread. Statuses and call types
// keep the codec's number, known to the enumeration or not.
struct TProntoNetControlLineInfo {
  uint32_t LastStatus = 0;
  std::string LastNumber;
  int32_t LastDisconnectionCode = 0;
  uint32_t LastCallType = 0;
  std::string OutgoingCallNumber;
  uint32_t OutgoingCallType = 0;
};

using TProntoNetPublish = std::function<void(const std::string& iParameter, const TParameterValue& iValue)>;

// Publishes under "line/<iLineNumber>/" what a status reply says, when iPublishAll or when it
// differs from what ioInfo holds, and keeps it there. A reply of another code or size is ignored.
// An unknown status publishes its number as text, and connected false.
void HandleProntoNetStatusReply(const TReceivedPacket& iReply, int iLineNumber, TProntoNetControlLineInfo& ioInfo,
                                bool iPublishAll, const TProntoNetPublish& iPublish);
// The same for a line information reply: number, disconnection code and call type.
void HandleProntoNetInformationReply(const TReceivedPacket& iReply, int iLineNumber,
                                     TProntoNetControlLineInfo& ioInfo, bool iPublishAll,
                                     const TProntoNetPublish& iPublish);
