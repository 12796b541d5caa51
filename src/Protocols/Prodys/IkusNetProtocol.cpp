#include "Protocols/Prodys/IkusNetProtocol.h"

#include "Classes/Format.h"
#include "Protocols/Prodys/IkusNetAPI.h"
#include "Protocols/Prodys/ProdysEnums.h"

namespace {

constexpr size_t StatusOffset = 256;
constexpr size_t DisconnectionCodeOffset = 260;
constexpr size_t CallTypeOffset = 264;
constexpr uint32_t SecondCodecLineBase = 99;

bool IsIkusNetLineConnected(uint32_t iStatus)
{
  using namespace IkusNetAPI;
  switch (iStatus) {
  case IkusNetLineStatus_Connected_Called:
  case IkusNetLineStatus_Connected_Received:
  case IkusNetLineStatus_Connected_TestingLine:
  case IkusNetLineStatus_Connected_UploadingFile:
  case IkusNetLineStatus_Connected_DownloadingFile:
    return true;
  default:
    return false;
  }
}

}  // namespace

TReceivedPacket IkusNetGreeting()
{
  return ProdysGreetingPacket("IkusNet External");
}

uint32_t IkusNetLineIdentifier(int iCodec, int iLine)
{
  return static_cast<uint32_t>(iLine) + (iCodec == 1 ? 0 : SecondCodecLineBase);
}

TReceivedPacket IkusNetCallCommand(uint32_t iCodec, uint32_t iCallContent, uint32_t iCallType,
                                   std::string_view iAddress)
{
  return TPacketDataWriter()
      .UInt32(iCodec)
      .UInt32(iCallContent)
      .UInt32(iCallType)
      .Zeros(IkusNetAddressFieldSize)
      .Text(iAddress, IkusNetAddressFieldSize, IkusNetCallAddressBytes)
      .Packet(IkusNetCodeCall);
}

TReceivedPacket IkusNetCallFromBookCommand(uint32_t iCodec, int32_t iEntry)
{
  return TPacketDataWriter().UInt32(iCodec).UInt32(static_cast<uint32_t>(iEntry)).Packet(IkusNetCodeCallFromBook);
}

void HandleIkusNetLineReply(const TReceivedPacket& iReply, int iCodec, int iLine, TIkusNetLineInfo& ioInfo,
                            bool iPublishAll, const TIkusNetPublish& iPublish)
{
  if (!iReply.IsReply(IkusNetCodeLineQuery, IkusNetLineReplySize))
    return;
  const std::string prefix = Format("codec/%d/line/%d/", iCodec, iLine);
  const uint32_t status = iReply.UInt32At(StatusOffset);
  if (iPublishAll || status != ioInfo.LastStatus) {
    ioInfo.LastStatus = status;
    iPublish(prefix + "status", ProdysEnumText<IkusNetAPI::_eIkusNetLineStatus>(status));
    iPublish(prefix + "connected", IsIkusNetLineConnected(status));
  }
  std::string address = iReply.TextAt(0, IkusNetAddressFieldSize);
  if (iPublishAll || address != ioInfo.LastAddress) {
    ioInfo.LastAddress = std::move(address);
    iPublish(prefix + "address", ioInfo.LastAddress);
  }
  const uint32_t disconnectionCode = iReply.UInt32At(DisconnectionCodeOffset);
  if (iPublishAll || disconnectionCode != ioInfo.LastDisconnectionCode) {
    ioInfo.LastDisconnectionCode = disconnectionCode;
    iPublish(prefix + "disconnectioncode", static_cast<int64_t>(disconnectionCode & 0xFFFF));
  }
  const uint32_t callType = iReply.UInt32At(CallTypeOffset);
  if (iPublishAll || callType != ioInfo.LastCallType) {
    ioInfo.LastCallType = callType;
    iPublish(prefix + "calltype", ProdysEnumText<IkusNetAPI::_eIkusNetIPCallType>(callType));
  }
}
