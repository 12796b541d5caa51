#include "Protocols/Prodys/ProntoNetControlConnection.h"

#include "Classes/Tools.h"
#include "Protocols/Prodys/ProdysEnums.h"
#include "Protocols/Prodys/ProntoNetAPI.h"

#include <string>

namespace {

size_t CheckedLineCount(int iLineCount)
{
  if (iLineCount < 0 || iLineCount > ProntoNetMaxLineCount)
    throw EConnectionError(Format("Line count %d out of range 0..%d", iLineCount, ProntoNetMaxLineCount));
  return static_cast<size_t>(iLineCount);
}

}  // namespace

TProntoNetControlConnection::TProntoNetControlConnection(const TConnectionContext& iContext,
                                                         TBaseConnectionConfigData& iConfigData,
                                                         const TProdysTimings& iTimings)
  : TBaseProdysConnection(iContext, iConfigData, iTimings),
    fProntoNetConfig(dynamic_cast<const TProntoNetControlConnectionConfigData&>(iConfigData)),
    fLineInfo(CheckedLineCount(fProntoNetConfig.LineCount))
{
}

void TProntoNetControlConnection::ClientNewConnection(TBaseSimpleTCPClient& iSender)
{
  TBaseProdysConnection::ClientNewConnection(iSender);
  SendCommand(ProntoNetGreeting());
}

void TProntoNetControlConnection::Poll()
{
  const TProntoNetPublish publish = [this](const std::string& iParameter, const TParameterValue& iValue) {
    UpdateParameter(iParameter, iValue, false);
  };
  for (size_t index = 0; index < fLineInfo.size(); ++index) {
    const auto line = static_cast<uint32_t>(index);
    const int lineNumber = static_cast<int>(index) + 1;
    HandleProntoNetStatusReply(SendAndReceive(ProdysIndexPacket(ProntoNetCodeLineStatus, line)), lineNumber,
                               fLineInfo[index], fFirstPoll, publish);
    HandleProntoNetInformationReply(SendAndReceive(ProdysIndexPacket(ProntoNetCodeLineInformation, line)),
                                    lineNumber, fLineInfo[index], fFirstPoll, publish);
  }
}

void TProntoNetControlConnection::DoSetParameter(TSetParameterInfo& ioInfo)
{
  TBaseProdysConnection::DoSetParameter(ioInfo);
  TRegexMatch match;
  if (!ioInfo.Matches(R"(line/(\d+)/(.*))", match))
    return;
  const std::optional<int> lineNumber = TryStrToInt(match.Group(1));
  if (!lineNumber || *lineNumber < 1 || static_cast<size_t>(*lineNumber) > fLineInfo.size())
    return;
  const auto line = static_cast<uint32_t>(*lineNumber - 1);
  TProntoNetControlLineInfo& info = fLineInfo[line];
  const std::string_view action = match.Group(2);
  const auto command = [&](const TReceivedPacket& iCommand) {
    ioInfo.Echo = SendCommand(iCommand);
    ioInfo.Handled = true;
  };

  if (action == "outgoing/number") {
    info.OutgoingCallNumber = ioInfo.Value.ToString();
    ioInfo.Handled = ioInfo.Echo = true;
  } else if (action == "outgoing/calltype") {
    ioInfo.Handled = ioInfo.Echo =
        TryStoreEnumID<ProntoNetAPI::_eIPCallType>(ioInfo.Value.ToString(), info.OutgoingCallType);
  } else if (action == "action/call") {
    if (!info.OutgoingCallNumber.empty())
      command(ProntoNetCallCommand(line, info.OutgoingCallNumber, info.OutgoingCallType));
  } else if (action == "action/callfrombook") {
    command(ProntoNetCallFromBookCommand(line, static_cast<int32_t>(ioInfo.Value.ToInteger())));
  } else if (action == "action/answer") {
    command(ProdysIndexPacket(ProntoNetCodeAnswer, line));
  } else if (action == "action/hangup") {
    command(ProdysIndexPacket(ProntoNetCodeHangup, line));
  }
}
