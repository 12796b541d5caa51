#pragma once

#include "Fixtures/FakeDevice.h"
#include "Protocols/DHD/DHDECPConnectionConfigData.h"
#include "Protocols/DHD/DHDECPPacket.h"
#include "Protocols/DHD/DHDECPTypes.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// A DHD console on 127.0.0.1 that speaks the External Control Protocol, driven from the test's own
// thread like FakeDevice (not thread-safe; every wait has a time-out).
//
// ReadPacket records each packet the connection sent and answers it as a console does: a logic
// request with the logic's state (unless the logic is set unanswered), a logic set by taking the
// state and reporting it, a crosspoint request with the output's input, a crosspoint set by taking
// it and, once crosspoint notification was switched on, reporting it.
//
//   FakeDHDConsole console;
//   auto config = console.ConnectionConfig("dhd-1");
//   ... start a connection with it ...
//   console.Accept();
//   EXPECT_EQ(console.ReadPacket(), PacketFromHex("01 00 11 03 00 00 02"));
//   console.SendLevelReport(16, 3, -1000);      // channel 3 at -10 dB
class FakeDHDConsole {
public:
  using Duration = FakeDevice::Duration;

  int Port() const { return fDevice.Port(); }
  // A fresh connection configuration with this ID that reaches this console.
  std::unique_ptr<TDHDECPConnectionConfigData> ConnectionConfig(const std::string& iID) const;
  FakeDevice& Device() { return fDevice; }

  // The connection's next link; the console's state stays, its crosspoint notification is off.
  void Accept(Duration iTimeout = FakeDevice::DefaultTimeout);
  TDHDECPPacketBytes ReadPacket(Duration iTimeout = FakeDevice::DefaultTimeout);
  // Every packet read so far, over all links.
  const std::vector<TDHDECPPacketBytes>& Packets() const { return fPackets; }

  void SetLogic(int iLogic, bool iState) { fLogics[iLogic] = iState; }
  bool Logic(int iLogic) const;
  // Requests for this logic get no answer, as for a logic the console does not know.
  void SetUnanswered(int iLogic) { fUnanswered.insert(iLogic); }
  void SetCrosspoint(TDHDAudioID iOutput, TDHDAudioID iInput) { fCrosspoints[iOutput] = iInput; }
  bool CrosspointNotification() const { return fCrosspointNotification; }

  void SendPacket(uint32_t iBlockID, std::span<const uint8_t> iData);
  void SendLogicReport(int iLogic, bool iState);
  void SendFaderStartReport(uint8_t iIndex, uint8_t iNumber, bool iState);
  // iLevel in hundredths of a dB.
  void SendLevelReport(uint8_t iIndex, uint8_t iNumber, int16_t iLevel);
  void SendCrosspointReport(TDHDAudioID iOutput, TDHDAudioID iInput);
  // Bytes as they are, for split or malformed packets.
  void Send(std::string_view iBytes) { fDevice.Send(iBytes); }

private:
  void Answer(const TDHDECPPacket& iPacket);

  FakeDevice fDevice;
  std::vector<TDHDECPPacketBytes> fPackets;
  std::map<int, bool> fLogics;
  std::set<int> fUnanswered;
  std::map<TDHDAudioID, TDHDAudioID> fCrosspoints;
  bool fCrosspointNotification = false;
};
