#pragma once

#include <cstdint>
#include <optional>

// The numbers carried inside DHD ECP packets: element ranges, fader and channel addresses,
// levels and fade times.

constexpr int DHDECPDefaultPort = 2008;  // the console's TCP port

constexpr int DHDECPLogicCount = 4095;
constexpr int DHDECPChannelCount = 250;
constexpr int DHDECPMixerCount = 4;
constexpr int DHDECPFadersPerMixer = 48;
constexpr int DHDECPPotentiometerCount = 120;

constexpr double DHDECPMinLevel = -327.68;  // dB
constexpr double DHDECPMaxLevel = 10.0;     // dB
constexpr int DHDECPMaxLevelTime = 2000;    // ms

constexpr bool IsDHDECPLogic(int64_t iLogic)
{
  return iLogic >= 1 && iLogic <= DHDECPLogicCount;
}

constexpr bool IsDHDECPPotentiometer(int64_t iPotentiometer)
{
  return iPotentiometer >= 1 && iPotentiometer <= DHDECPPotentiometerCount;
}

// Faders and channels travel as an index byte and a number byte: index 0..3 is mixer 1..4 with
// the fader number minus 1 (0..47), index 16 is channel mode with the channel number as it is
// (1..250). Only these combinations can be built, so every address names an element that exists.
class TDHDECPAddress {
public:
  static std::optional<TDHDECPAddress> ForChannel(int64_t iChannel);
  static std::optional<TDHDECPAddress> ForFader(int64_t iMixer, int64_t iFader);
  // Checks the bytes of a received packet.
  static std::optional<TDHDECPAddress> FromBytes(uint8_t iIndex, uint8_t iNumber);

  uint8_t Index() const { return fIndex; }
  uint8_t Number() const { return fNumber; }
  bool IsChannel() const { return fIndex == ChannelIndex; }
  int ChannelNumber() const { return fNumber; }      // 1..250 when IsChannel
  int MixerNumber() const { return fIndex + 1; }     // 1..4 when not IsChannel
  int FaderNumber() const { return fNumber + 1; }    // 1..48 when not IsChannel

  friend bool operator==(const TDHDECPAddress&, const TDHDECPAddress&) = default;

  static constexpr uint8_t ChannelIndex = 16;

private:
  TDHDECPAddress(uint8_t iIndex, uint8_t iNumber) : fIndex(iIndex), fNumber(iNumber) {}

  uint8_t fIndex;
  uint8_t fNumber;
};

// A level in dB kept within -327.68..10.0 (NaN stays NaN).
double KeepDHDECPLevel(double iLevel);
// Signed hundredths of a dB: kept within range, then truncated toward zero (10.0 gives 1000,
// -327.68 gives -32768). Nothing for NaN, which names no level.
std::optional<int16_t> EncodeDHDECPLevel(double iLevel);
double DecodeDHDECPLevel(int16_t iLevel);
// A fade time in ms kept within 0..2000.
uint16_t KeepDHDECPLevelTime(int64_t iTime);
