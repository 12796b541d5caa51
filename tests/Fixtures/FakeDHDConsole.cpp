/*
 * Plays the console's side of a protocol with packets of one fixed size. ReadPacket takes a packet
 * off the link, records it and passes its decoded form to Answer, which tells requests from sets
 * by the data length and works on the stored logics and crosspoints. The report methods lay out
 * their data bytes and send them through SendPacket.
 */
#include "Fixtures/FakeDHDConsole.h"

#include <algorithm>
#include <initializer_list>
#include <string>

namespace {

uint8_t High(unsigned iValue)
{
  return static_cast<uint8_t>(iValue >> 8);
}

uint8_t Low(unsigned iValue)
{
  return static_cast<uint8_t>(iValue);
}

// The span points into the list's temporary array, which lives until the end of the full
// expression. Use the result directly as an argument and never store it.
std::span<const uint8_t> Bytes(std::initializer_list<uint8_t> iData)
{
  return {iData.begin(), iData.size()};
}

}  // namespace

std::unique_ptr<TDHDECPConnectionConfigData> FakeDHDConsole::ConnectionConfig(const std::string& iID) const
{
  auto config = std::make_unique<TDHDECPConnectionConfigData>();
  config->ID = iID;
  config->Host = "127.0.0.1";
  config->Port = Port();
  return config;
}

void FakeDHDConsole::Accept(Duration iTimeout)
{
  fDevice.Accept(iTimeout);
  // Reset only once a link was accepted: the client has to switch notification on again after each
  // reconnect.
  fCrosspointNotification = false;
}

TDHDECPPacketBytes FakeDHDConsole::ReadPacket(Duration iTimeout)
{
  // TCP keeps no packet boundaries, so exactly one packet's worth of bytes is taken and the rest
  // stays buffered for the next call.
  const std::string bytes = fDevice.ReadBytes(DHDECPPacketSize, iTimeout);
  TDHDECPPacketBytes packet;
  std::copy(bytes.begin(), bytes.end(), packet.begin());
  fPackets.push_back(packet);
  Answer(ReadDHDECPPacket(packet));
  return packet;
}

bool FakeDHDConsole::Logic(int iLogic) const
{
  const auto found = fLogics.find(iLogic);
  // A logic that was never set reads as off.
  return found != fLogics.end() && found->second;
}

void FakeDHDConsole::Answer(const TDHDECPPacket& iPacket)
{
  const auto& data = iPacket.Data;
  // High byte first: 01 2C is logic 300.
  const int logic = data[0] * 256 + data[1];
  const auto audioID = [&](size_t iOffset) { return AudioIDFromBytes(std::span(data).subspan(iOffset).first<4>()); };
  switch (iPacket.BlockID) {
    case DHDECPBlockLogic:
      if (iPacket.Length == 3)
        SetLogic(logic, data[2] == 1);
      // A set is stored first, so the report carries the new state. SetUnanswered silences
      // requests only; a set of the same logic is still reported.
      if ((iPacket.Length == 2 && !fUnanswered.contains(logic)) || iPacket.Length == 3)
        SendLogicReport(logic, Logic(logic));
      break;
    case DHDECPBlockCrosspoint:
      if (iPacket.Length == 1) {
        fCrosspointNotification = data[0] == 1;
      } else if (iPacket.Length == 5) {
        // An output without a stored input gets a default entry here, and that value is reported.
        SendCrosspointReport(audioID(0), fCrosspoints[audioID(0)]);
      } else if (iPacket.Length == 8) {
        // The crosspoint is taken whether or not notification is on; the flag decides only about
        // the report.
        SetCrosspoint(audioID(0), audioID(4));
        if (fCrosspointNotification)
          SendCrosspointReport(audioID(0), audioID(4));
      }
      break;
    default:
      break;
  }
}

void FakeDHDConsole::SendPacket(uint32_t iBlockID, std::span<const uint8_t> iData)
{
  const TDHDECPPacketBytes packet = BuildDHDECPPacket(iBlockID, iData);
  fDevice.Send(std::string_view(reinterpret_cast<const char*>(packet.data()), packet.size()));
}

void FakeDHDConsole::SendLogicReport(int iLogic, bool iState)
{
  // Both arms are uint8_t because a braced list of bytes rejects the narrowing from a non-constant
  // int.
  SendPacket(DHDECPBlockLogic, Bytes({High(iLogic), Low(iLogic), iState ? uint8_t{1} : uint8_t{0}}));
}

void FakeDHDConsole::SendFaderStartReport(uint8_t iIndex, uint8_t iNumber, bool iState)
{
  SendPacket(DHDECPBlockFaderStart, Bytes({iIndex, iNumber, iState ? uint8_t{1} : uint8_t{0}}));
}

void FakeDHDConsole::SendLevelReport(uint8_t iIndex, uint8_t iNumber, int16_t iLevel)
{
  // The level travels as its two's complement bits, high byte first: -1000 is 0xFC18 and goes out
  // as FC 18.
  const auto level = static_cast<uint16_t>(iLevel);
  SendPacket(DHDECPBlockLevel, Bytes({iIndex, iNumber, High(level), Low(level)}));
}

void FakeDHDConsole::SendCrosspointReport(TDHDAudioID iOutput, TDHDAudioID iInput)
{
  const auto output = AudioIDToBytes(iOutput);
  const auto input = AudioIDToBytes(iInput);
  SendPacket(DHDECPBlockCrosspoint,
             Bytes({output[0], output[1], output[2], output[3], input[0], input[1], input[2], input[3]}));
}
