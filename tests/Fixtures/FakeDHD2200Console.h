#pragma once

#include "Fixtures/FakeDevice.h"
#include "Protocols/DHD/DHD2200ConnectionConfigData.h"

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// A DHD RM2200D console on 127.0.0.1 that speaks the panel protocol, driven from the test's own
// thread like FakeDevice (not thread-safe; every wait has a time-out). It frames and unframes
// bytes itself, so the connection's codec is checked against a second one.
//
// ReadFrame reads the next frame the connection sent, records its data bytes and answers it as the
// console does for the faders the test gave a state or a source: a fader state request with the
// fader's state frame, the request for every source with a source frame per fader, a source set by
// taking the source and reporting it. Channel-on and cue sets are recorded only.
//
//   FakeDHD2200Console console;
//   auto config = console.ConnectionConfig("rm-1");
//   ... start a connection with it ...
//   console.Accept();
//   EXPECT_EQ(console.ReadFrame(), "FD 02 C9 01");  // the frame's bytes on the wire
//   console.SendFaderState(1, 0x4000, 0x0001);
class FakeDHD2200Console {
public:
  using Duration = FakeDevice::Duration;

  int Port() const { return fDevice.Port(); }
  // A fresh connection configuration with this ID that reaches this console.
  std::unique_ptr<TDHD2200ConnectionConfigData> ConnectionConfig(const std::string& iID) const;
  FakeDevice& Device() { return fDevice; }

  void Accept(Duration iTimeout = FakeDevice::DefaultTimeout) { fDevice.Accept(iTimeout); }
  // The next frame's bytes on the wire in upper-case hexadecimal ("FD 02 C9 01"). Anything but a
  // start byte where a frame should begin fails: the connection sends whole frames only.
  std::string ReadFrame(Duration iTimeout = FakeDevice::DefaultTimeout);
  // The data bytes of every frame read so far, over all links.
  const std::vector<std::vector<uint8_t>>& Frames() const { return fFrames; }

  void SetFaderState(int iFader, uint16_t iLEDs, uint16_t iStatus) { fFaderStates[iFader] = {iLEDs, iStatus}; }
  void SetSource(int iFader, uint16_t iSource) { fSources[iFader] = iSource; }

  // Frames these data bytes (code first).
  void SendFrame(std::span<const uint8_t> iData);
  void SendButton(uint8_t iGroup, uint8_t iKey, uint8_t iState);
  void SendFaderState(int iFader, uint16_t iLEDs, uint16_t iStatus);
  void SendSource(int iFader, uint16_t iSource);
  // An LCD line frame announcing iCount characters and holding iText.
  void SendLCD(uint8_t iLine, uint8_t iCount, std::string_view iText);
  // Bytes as they are, for split or malformed frames.
  void Send(std::string_view iBytes) { fDevice.Send(iBytes); }

private:
  struct TFaderState {
    uint16_t LEDs;
    uint16_t Status;
  };

  uint8_t ReadUnescaped(std::string& ioWire, Duration iTimeout);
  void Answer(const std::vector<uint8_t>& iData);

  FakeDevice fDevice;
  std::vector<std::vector<uint8_t>> fFrames;
  std::map<int, TFaderState> fFaderStates;
  std::map<int, uint16_t> fSources;
};

// Bytes written in hexadecimal, two digits each, separated by spaces ("FD 04 CB 03 01 2C").
std::string BytesFromHex(std::string_view iHex);
std::string HexFromBytes(std::string_view iBytes);
