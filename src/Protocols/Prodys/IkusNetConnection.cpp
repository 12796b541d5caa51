#include "Protocols/Prodys/IkusNetConnection.h"

#include "Classes/Tools.h"
#include "Protocols/Prodys/IkusNetAPI.h"
#include "Protocols/Prodys/ProdysEnums.h"

#include <optional>
#include <string>

TIkusNetConnection::TIkusNetConnection(const TConnectionContext& iContext, TBaseConnectionConfigData& iConfigData,
                                       const TProdysTimings& iTimings)
  : TBaseProdysConnection(iContext, iConfigData, iTimings),
    fIkusNetConfigData(dynamic_cast<const TIkusNetConnectionConfigData&>(iConfigData)),
    fCodecCount(IkusNetCodecCount(fIkusNetConfigData.CodecCount)),
    fLineCount(IkusNetLineCount(fIkusNetConfigData.LineCount))
{
}

void TIkusNetConnection::ClientNewConnection(TBaseSimpleTCPClient& iSender)
{
  TBaseProdysConnection::ClientNewConnection(iSender);
  SendAndReceive(IkusNetGreeting());
}

void TIkusNetConnection::Poll()
{
  const TIkusNetPublish publish = [this](const std::string& iParameter, const TParameterValue& iValue) {
    UpdateParameter(iParameter, iValue, false);
  };
  for (int codec = 1; codec <= fCodecCount; ++codec)
    for (int line = 1; line <= fLineCount; ++line)
      HandleIkusNetLineReply(
          SendAndReceive(ProdysIndexPacket(IkusNetCodeLineQuery, IkusNetLineIdentifier(codec, line))), codec, line,
          fCodecInfo[static_cast<size_t>(codec - 1)].LineInfo[static_cast<size_t>(line - 1)], fFirstPoll, publish);
}

void TIkusNetConnection::DoSetParameter(TSetParameterInfo& ioInfo)
{
  TBaseProdysConnection::DoSetParameter(ioInfo);
  TRegexMatch match;
  if (!ioInfo.Matches(R"(codec/(\d+)/(.*))", match))
    return;
  const std::optional<int> codec = TryStrToInt(match.Group(1));
  if (!codec || *codec < 1 || *codec > fCodecCount)
    return;
  const auto index = static_cast<uint32_t>(*codec - 1);
  TIkusNetCodecInfo& info = fCodecInfo[index];
  const std::string_view action = match.Group(2);
  const auto command = [&](const TReceivedPacket& iCommand) {
    ioInfo.Echo = SendCommand(iCommand);
    ioInfo.Handled = true;
  };

  if (action == "outgoing/address") {
    info.OutgoingCallAddress = ioInfo.Value.ToString();
    ioInfo.Handled = ioInfo.Echo = true;
  } else if (action == "outgoing/calltype") {
    ioInfo.Handled = ioInfo.Echo =
        TryStoreEnumID<IkusNetAPI::_eIkusNetIPCallType>(ioInfo.Value.ToString(), info.OutgoingCallType);
  } else if (action == "outgoing/callcontent") {
    ioInfo.Handled = ioInfo.Echo =
        TryStoreEnumID<IkusNetAPI::_eIkusNetCallContent>(ioInfo.Value.ToString(), info.OutgoingCallContent);
  } else if (action == "action/call") {
    if (!info.OutgoingCallAddress.empty())
      command(IkusNetCallCommand(index, info.OutgoingCallContent, info.OutgoingCallType, info.OutgoingCallAddress));
  } else if (action == "action/callfrombook") {
    command(IkusNetCallFromBookCommand(index, static_cast<int32_t>(ioInfo.Value.ToInteger())));
  } else if (action == "action/answer") {
    command(ProdysIndexPacket(IkusNetCodeAnswer, index));
  } else if (action == "action/hangup") {
    command(ProdysIndexPacket(IkusNetCodeHangup, index));
  }
}
