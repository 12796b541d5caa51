#include "Protocols/Prodys/ProntoNetControlProtocol.h"

#include "Classes/Format.h"
#include "Protocols/Prodys/ProdysEnums.h"
#include "Protocols/Prodys/ProntoNetAPI.h"

namespace {

bool IsProntoNetLineConnected(uint32_t iStatus)
{
  return iStatus == ProntoNetAPI::LineStatus_Connected_Called || iStatus == ProntoNetAPI::LineStatus_Connected_Received;
}

}  // namespace

TReceivedPacket ProntoNetGreeting()
{
  return ProdysGreetingPacket("ProntoNet External");
}

TReceivedPacket ProntoNetCallCommand(uint32_t iLine, std::string_view iNumber, uint32_t iCallType)
{
  return TPacketDataWriter()
      .UInt32(iLine)
      .Text(iNumber, ProntoNetNumberSize, ProntoNetNumberSize)
      .UInt32(iCallType)
      .Packet(ProntoNetCodeCall);
}

TReceivedPacket ProntoNetCallFromBookCommand(uint32_t iLine, int32_t iEntry)
{
  return TPacketDataWriter().UInt32(iLine).UInt32(static_cast<uint32_t>(iEntry)).Packet(ProntoNetCodeCallFromBook);
}

void HandleProntoNetStatusReply(const TReceivedPacket& iReply, int iLineNumber, TProntoNetControlLineInfo& ioInfo,
                                bool iPublishAll, const TProntoNetPublish& iPublish)
{
  if (!iReply.IsReply(ProntoNetCodeLineStatus, ProntoNetStatusReplySize))
    return;
  const uint32_t status = iReply.UInt32At(0);
  if (!iPublishAll && status == ioInfo.LastStatus)
    return;
  ioInfo.LastStatus = status;
  const std::string prefix = Format("line/%d/", iLineNumber);
  iPublish(prefix + "status", ProdysEnumText<ProntoNetAPI::_eLineStatus>(status));
  iPublish(prefix + "connected", IsProntoNetLineConnected(status));
}

void HandleProntoNetInformationReply(const TReceivedPacket& iReply, int iLineNumber,
                                     TProntoNetControlLineInfo& ioInfo, bool iPublishAll,
                                     const TProntoNetPublish& iPublish)
{
  if (!iReply.IsReply(ProntoNetCodeLineInformation, ProntoNetInformationReplySize))
    return;
  const std::string prefix = Format("line/%d/", iLineNumber);
  std::string number = iReply.TextAt(0, ProntoNetNumberSize);
  if (iPublishAll || number != ioInfo.LastNumber) {
    ioInfo.LastNumber = std::move(number);
    iPublish(prefix + "number", ioInfo.LastNumber);
  }
  const auto disconnectionCode = static_cast<int32_t>(iReply.UInt32At(32));
  if (iPublishAll || disconnectionCode != ioInfo.LastDisconnectionCode) {
    ioInfo.LastDisconnectionCode = disconnectionCode;
    iPublish(prefix + "disconnectioncode", disconnectionCode);
  }
  const uint32_t callType = iReply.UInt32At(36);
  if (iPublishAll || callType != ioInfo.LastCallType) {
    ioInfo.LastCallType = callType;
    iPublish(prefix + "calltype", ProdysEnumText<ProntoNetAPI::_eIPCallType>(callType));
  }
}
