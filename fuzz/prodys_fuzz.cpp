// Feeds arbitrary codec bytes through the Prodys frame reader and hands every frame to the reply
// handlers of both protocols (ProntoNet's status and information replies, IkusNet's line reply):
// every published path must be one of the line's, every text valid UTF-8. Each frame read must
// frame again into the same bytes.
#include "Classes/ByteSpanReader.h"
#include "Classes/TextEncoding.h"
#include "Protocols/Prodys/IkusNetProtocol.h"
#include "Protocols/Prodys/ProdysPacket.h"
#include "Protocols/Prodys/ProntoNetControlProtocol.h"

#include <array>
#include <cstdlib>
#include <string>

namespace {

void Check(bool iCondition)
{
  if (!iCondition)
    std::abort();
}

// Accepts what a handler publishes under iPrefix only, and only valid UTF-8 texts.
auto CheckedPublish(const std::string& iPrefix)
{
  return [iPrefix](const std::string& iParameter, const TParameterValue& iValue) {
    Check(iParameter.starts_with(iPrefix));
    if (iValue.ValueType == TParameterValueType::pvtString)
      Check(IsValidUtf8(iValue.AsString()));
  };
}

void CheckFramesAgain(const TReceivedPacket& iPacket)
{
  const std::vector<uint8_t> wire = iPacket.ToBytes();
  TByteSpanReader again(wire);
  const TReceivedPacket packet = ReadReceivedPacket(again);
  Check(again.Remaining() == 0 && packet.Code == iPacket.Code && packet.Data == iPacket.Data);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* iData, size_t iSize)
{
  std::array<TProntoNetControlLineInfo, 2> prontoNetLines;
  std::array<TIkusNetLineInfo, 2> ikusNetLines;
  TByteSpanReader source({iData, iSize});
  try {
    for (size_t frame = 0;; ++frame) {
      const TReceivedPacket reply = ReadReceivedPacket(source);
      Check(reply.Data.size() == reply.DataSize && reply.DataSize <= ProdysMaxDataSize);
      CheckFramesAgain(reply);
      Check(!reply.ToString().empty());
      reply.IsAckForCommand(reply.Code);
      const bool publishAll = frame % 5 == 0;
      const int line = static_cast<int>(frame % 2) + 1;
      HandleProntoNetStatusReply(reply, line, prontoNetLines[frame % 2], publishAll,
                                 CheckedPublish("line/" + std::to_string(line) + "/"));
      HandleProntoNetInformationReply(reply, line, prontoNetLines[frame % 2], publishAll,
                                      CheckedPublish("line/" + std::to_string(line) + "/"));
      HandleIkusNetLineReply(reply, 2, line, ikusNetLines[frame % 2], publishAll,
                             CheckedPublish("codec/2/line/" + std::to_string(line) + "/"));
    }
  } catch (const EEndOfInput&) {
  } catch (const EProdysFrameError&) {
    // An absurd size: the connection rebuilds its link.
  }
  return 0;
}
